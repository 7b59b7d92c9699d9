#include "media/AudioPlayer.h"

#include <algorithm>

#include "media/AudioPlayerDelegate.h"
#include "platform/AudioTrack.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"

namespace {

std::unique_ptr<platform::AudioTrack> loadTrack(const std::string& name, const std::string& type) {
    const platform::Services& services = platform::current();
    if (!services.bundle || !services.audioTrackFactory)
        return nullptr;
    const auto path = services.bundle->pathForResource(name, type);
    if (!path)
        return nullptr;
    return services.audioTrackFactory->makeTrack(*path);
}

}  // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::initWithFilenameOfTypeDelegate(
    const std::string& name, const std::string& type, std::shared_ptr<AudioPlayerDelegate> delegate) {
    return std::make_shared<AudioPlayer>(name, type, std::move(delegate));
}

AudioPlayer::AudioPlayer(const std::string& name, const std::string& type,
                         std::shared_ptr<AudioPlayerDelegate> delegate)
    : audio_(loadTrack(name, type)), delegate_(std::move(delegate)) {
    if (!audio_)
        return;
    audio_->setMeteringEnabled(true);
    duration_ = audio_->duration();
}

// The timer handles cancel both timers before the track goes, so no step runs on a released player.
AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::audioStartCurrentTimeVolume(bool fadeIn, double startTime, float volume) {
    if (volume == 0)
        return;
    if (audio_ && audio_->isPlaying())
        return;
    currentVolume_ = volume;
    // Without a playback object nothing can ever sound, so neither a fade nor the meter is started: their
    // timers would wake the loop for good without a step to take.
    if (!audio_)
        return;
    if (!fadeIn) {
        audio_->setVolume(volume);
    } else if (!fading_) {
        audio_->setVolume(0);
        startFadeTimer(&AudioPlayer::audioFadein);
    }
    audio_->setCurrentTime(startTime);
    audio_->setNumberOfLoops(kEndlessLoops);
    // The platform's play() returns at once and takes effect at once, so playback starts here on the
    // main thread: a stop that follows this call can never be overtaken by a late start.
    audioPlayThreaded(audio_.get());
    timer_.cancel();
    if (platform::RunLoop* loop = platform::current().runLoop)
        timer_ = {*loop, loop->addTimer(
                             kMeterInterval, [this] { audioSequence(); }, true)};
}

void AudioPlayer::audioStop(bool fadeOut, bool drop) {
    if (!audio_)
        return;
    if (fadeOut) {
        if (!fading_)
            startFadeTimer(&AudioPlayer::audioFadeout);
    } else {
        stopAndRewind();
    }
    if (drop)
        audio_.reset();
}

void AudioPlayer::setVolume(double volume) {
    if (audio_)
        audio_->setVolume(static_cast<float>(volume));
}

void AudioPlayer::audioFadein() {
    if (!audio_ || !audio_->isPlaying())
        return;
    const double volume = audio_->volume();
    if (volume + kFadeStep < currentVolume_) {
        fading_ = true;
        audio_->setVolume(static_cast<float>(volume + kFadeStep));
        if (auto delegate = delegate_)
            delegate->audioFadein(volume);
        return;
    }
    fading_ = false;
    stopFadeTimer();
}

void AudioPlayer::audioFadeout() {
    const double volume = audio_ ? audio_->volume() : 0.0;
    if (volume <= 0) {
        fading_ = false;
        stopFadeTimer();
        if (audio_)
            stopAndRewind();
        return;
    }
    fading_ = true;
    // Float steps of 0.005 rarely land on 0 exactly; the last step stops at 0 instead of going below it.
    audio_->setVolume(static_cast<float>(std::max(0.0, volume - kFadeStep)));
    if (auto delegate = delegate_)
        delegate->audioFadeout(volume);
}

void AudioPlayer::audioSequence() {
    if (!audio_ || !audio_->isPlaying())
        return;
    audio_->updateMeters();
    power_ = audio_->averagePowerForChannel(0);
    if (auto delegate = delegate_)
        delegate->audioSequence(audio_->currentTime());
}

void AudioPlayer::audioPlayThreaded(platform::AudioTrack* audio) {
    if (!audio)
        return;
    audio->prepareToPlay();
    audio->play();
}

void AudioPlayer::startFadeTimer(void (AudioPlayer::*step)()) {
    platform::RunLoop* loop = platform::current().runLoop;
    // A player keeps one fade timer: a new fade replaces a timer that has not taken its first step yet.
    timerFade_.cancel();
    if (loop)
        timerFade_ = {*loop, loop->addTimer(
                                 kFadeInterval, [this, step] { (this->*step)(); }, true)};
}

void AudioPlayer::stopFadeTimer() {
    timerFade_.cancel();
}

void AudioPlayer::stopAndRewind() {
    if (!audio_->isPlaying())
        return;
    audio_->prepareToPlay();
    audio_->stop();
    audio_->setCurrentTime(0);
}

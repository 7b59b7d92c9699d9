/*
 * Plays the opening of the title screen as chained animations, where completion handlers start the
 * next step. The logo fades in and out, the caution notes appear and wait for a touch, and that
 * touch fades them and enters the start branch. A second chain runs from the opening movie to the
 * title image, then to the buttons and music. A movie that cannot be made leads to the same title
 * image as one that has ended.
 */
#include "app/AppDelegate.h"
#include "common/CustomAlert.h"
#include "common/UserDefaultsKeys.h"
#include "media/AudioPlayer.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "title/AppTopViewController.h"
#include "title/AppVersionChecker.h"

using platform::ui::View;

namespace {

constexpr double kLogoFadeInSeconds = 2.0;
constexpr double kLogoFadeOutSeconds = 1.0;
constexpr double kNotesFadeInSeconds = 2.0;
constexpr double kNotesFadeOutSeconds = 0.5;
constexpr double kTitleImageFadeInSeconds = 2.0;
constexpr double kButtonsFadeInSeconds = 1.0;
constexpr float kTitleMusicVolume = 1.0f;
constexpr const char* kMovieViewOutlet = "moviePlayerView";

void setAlpha(View* view, double alpha) {
    if (view)
        view->setAlpha(alpha);
}

// Full volume, unless the player has turned the music off in the menu: the title must not play what the
// sound switch says is off, and the game screen does not start the music again once the title has.
float titleMusicVolume() {
    const auto* defaults = platform::current().userDefaults;
    const std::optional<std::string> stored =
        defaults ? defaults->stringForKey(UserDefaultsKeys::kBgmVolume) : std::nullopt;
    if (!stored)
        return kTitleMusicVolume;
    // The stored value acts as a switch, not a level: one read as 0.4 still gives 1.0, and one
    // read as 0 gives silence.
    return AppVersionChecker::floatValue(stored) == 0 ? 0.0f : kTitleMusicVolume;
}

void storeMoviePlayStatus(const char* status) {
    if (auto* defaults = platform::current().userDefaults)
        defaults->setString(AppTopViewController::kMoviePlayStatusKey, status);
}

}  // namespace

// The recovery check goes out before the logo appears, so its answer can arrive during the intro
// and be used when the title image and buttons are laid out.
void AppTopViewController::startLogoVisibleAnimation() {
    checkRecoveryDataRequest();
    View::animate(
        kLogoFadeInSeconds, [this] { setAlpha(outlets_.logoImageView, 1); },
        guarded([this](bool) { endLogoVisibleAnimation(); }));
}

void AppTopViewController::endLogoVisibleAnimation() {
    startLogoHiddenAnimation();
}

void AppTopViewController::startLogoHiddenAnimation() {
    View::animate(
        kLogoFadeOutSeconds, [this] { setAlpha(outlets_.logoImageView, 0); },
        guarded([this](bool) { startNotesVisibleAnimation(); }));
}

// No completion follows: the sequence rests here until touchesBeganWithEvent accepts a touch on
// the notes.
void AppTopViewController::startNotesVisibleAnimation() {
    View::animate(kNotesFadeInSeconds, [this] { notesVisible(); });
}

void AppTopViewController::endNotesHiddenAnimation() {
    startApplicationBranch();
}

void AppTopViewController::touchesBegan(const platform::ui::Touch& touch) {
    touchesBeganWithEvent(touch);
}

void AppTopViewController::touchesBeganWithEvent(const platform::ui::Touch& touch) {
    if (!touch.view || touch.view->tag() != kNotesTouchTag)
        return;
    const AppVersionChecker* checker = services_.versionChecker;
    // Tested before isNoteTouch and beginFlow, so while a forced update is pending a touch on the
    // notes shows the message, however often it is repeated, and starts no flow.
    if (checker && !checker->latestVersion() && checker->alertType() == AppVersionChecker::kAlertTypeForced) {
        CustomAlert::showAlertMessageTapButtonOtherButtonTitle("", kUpdateRequiredMessage, {}, "OK");
        return;
    }
    if (!recovery_.isNoteTouch)
        return;
    // A second touch during the fade would run the start branch twice.
    if (!beginFlow())
        return;
    fadeOutNotes();
}

void AppTopViewController::fadeOutNotes() {
    View::animate(
        kNotesFadeOutSeconds, [this] { notesViewHidden(); },
        guarded([this](bool) { endNotesHiddenAnimation(); }));
}

void AppTopViewController::settingMoviePlayer() {
    // Replacing the whole struct drops any earlier player and view reference and clears finished,
    // so the end of the new movie is acted on.
    movie_ = Movie{};
    movie_.moviePlayer = makeMoviePlayer(kMovieName);
    if (!movie_.moviePlayer) {
        // Without the movie the player goes on as if it had been watched.
        startAppTopImageVisibleAnimation();
        return;
    }
    const platform::ui::Rect frame = fullScreenFrame(checkDeviceType());
    movie_.moviePlayer->setFrame(frame);
    // The handler and the movie view are both in place before play(), so an end reported at once
    // still finds the view to remove.
    movie_.moviePlayer->setFinishedHandler(
        guarded([this](platform::MoviePlayer::FinishReason reason) { moviePlayBackDidFinish(reason); }));
    auto movieView = std::make_unique<View>(frame);
    movieView->setOutletName(kMovieViewOutlet);
    movieView->setBackgroundColor(platform::ui::Color::black());
    // The parent view takes ownership through add(), so a weak reference is enough here.
    movie_.view = view().add(std::move(movieView)).weakRef();
    storeMoviePlayStatus(kMoviePlaying);
    movie_.moviePlayer->play();
}

// Gives null when a platform service is absent, the resource has no path or the factory makes no
// player; settingMoviePlayer then goes straight to the title image.
std::unique_ptr<platform::MoviePlayer> AppTopViewController::makeMoviePlayer(
    const std::string& resourceName) {
    const platform::Services& services = platform::current();
    if (!services.bundle || !services.moviePlayerFactory)
        return nullptr;
    const std::optional<std::string> path = services.bundle->pathForResource(resourceName, "");
    if (!path)
        return nullptr;
    std::unique_ptr<platform::MoviePlayer> player = services.moviePlayerFactory->makePlayer(*path);
    if (!player)
        return nullptr;
    player->setScalingMode(platform::MoviePlayer::ScalingMode::AspectFit);
    player->setControlStyle(platform::MoviePlayer::ControlStyle::None);
    return player;
}

void AppTopViewController::moviePlayBackDidFinish(platform::MoviePlayer::FinishReason /*reason*/) {
    // Whatever ended the movie, an error included, the title follows: a movie that cannot be played
    // must not leave the player on a black screen. The movie leads on only once.
    if (movie_.finished)
        return;
    movie_.finished = true;
    storeMoviePlayStatus("");
    removeMovieView();
    startAppTopImageVisibleAnimation();
}

// The weak reference gives null if the view is already gone. The player object is not released
// here; it stays in movie_ until settingMoviePlayer replaces it.
void AppTopViewController::removeMovieView() {
    if (View* movieView = movie_.view.get())
        movieView->removeFromSuperview();
    movie_.view = {};
}

void AppTopViewController::startAppTopImageVisibleAnimation() {
    View::animate(
        kTitleImageFadeInSeconds,
        [this] {
            // Laid out again because the recovery answer may have changed since viewWillAppear,
            // and with it the image and the transfer button's frame.
            setTopImage();
            setAlpha(outlets_.appTopImageView, 1);
        },
        guarded([this](bool) { endAppTopImageVisibleAnimation(); }));
}

void AppTopViewController::endAppTopImageVisibleAnimation() {
    startNextButtonVisibleAnimation();
}

void AppTopViewController::startNextButtonVisibleAnimation() {
    View::animate(
        kButtonsFadeInSeconds,
        [this] {
            // bgmPlaying keeps the music from being started again when the buttons reappear, for
            // instance after a cancelled transfer. It is set even when there is no player to
            // start, so the start is not tried again until the flag is cleared.
            if (!session_.bgmPlaying) {
                AppDelegate* delegate = AppDelegate::sharedDelegate();
                if (delegate && delegate->apBaseBgm())
                    delegate->apBaseBgm()->audioStartCurrentTimeVolume(false, 0, titleMusicVolume());
                session_.bgmPlaying = true;
            }
            setAlpha(outlets_.nextButton, 1);
            setAlpha(outlets_.transferButton, 1);
            // In the no-data state the button stays transparent, because setTopImage then shows
            // the picture that has no place for it.
            setAlpha(outlets_.recoveryButton, isNoRecoveryDataState() ? 0 : 1);
        },
        guarded([this](bool) { endNextButtonVisibleAnimation(); }));
}

void AppTopViewController::endNextButtonVisibleAnimation() {}

#include "platform/gtk/GtkAudioTrack.h"

#include <algorithm>
#include <cmath>

#include "platform/gtk/GtkMediaSinks.h"
#include "platform/linux/HeadlessMediaDuration.h"

namespace platform {

// The passes of a loop.
struct GtkAudioTrack::Shared {
    std::string uri;
    // Passes still to come after the one playing; negative for an endless loop.
    std::atomic<int> passesLeft{0};
    // Passes that playbin was given, for the main loop to count.
    std::atomic<int> queued{0};
};

namespace {

// The app reads the meters twice a second; a level every quarter of a second keeps a reading at most that
// old while waking the main loop four times a second, not twenty.
constexpr guint64 kLevelInterval = 250 * GST_MSECOND;
constexpr GstClockTime kPrerollWait = 10 * GST_SECOND;

}  // namespace

GstElement* GtkAudioTrack::makePrerolledPipeline(const std::string& uri, double& duration) {
    GtkMediaSinks::initialize();
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* level = gst_element_factory_make("level", nullptr);
    GstElement* sink = GtkMediaSinks::makeAudioSink();
    if (!playbin || !level || !sink) {
        for (GstElement* element : {playbin, level, sink})
            if (element)
                gst_object_unref(element);
        return nullptr;
    }
    g_object_set(level, "interval", kLevelInterval, "post-messages", TRUE, nullptr);
    // Only the sound is wanted: a video stream in the file is not decoded.
    g_object_set(playbin, "uri", uri.c_str(), "audio-filter", level, "audio-sink", sink, "flags", 0x2,
                 nullptr);
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    GstState state = GST_STATE_NULL;
    const bool ready =
        gst_element_get_state(playbin, &state, nullptr, kPrerollWait) == GST_STATE_CHANGE_SUCCESS;
    if (!ready || state != GST_STATE_PAUSED) {
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
        return nullptr;
    }
    // An MP3 without a header of its length may not tell it yet; its frames do.
    gint64 length = 0;
    if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &length) && length > 0) {
        duration = static_cast<double>(length) / GST_SECOND;
    } else {
        g_autofree char* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
        duration = path ? HeadlessMediaDuration::mp3Seconds(path).value_or(0) : 0;
    }
    return playbin;
}

GtkAudioTrack::GtkAudioTrack(RunLoop& loop, GstElement* pipeline, std::string uri, double duration)
    : loop_(loop), pipeline_(pipeline), duration_(duration), shared_(std::make_shared<Shared>()) {
    shared_->uri = std::move(uri);
    GstBus* bus = gst_element_get_bus(pipeline_);
    busWatch_ = gst_bus_add_watch(bus, onBusMessage, this);
    gst_object_unref(bus);
}

GtkAudioTrack::~GtkAudioTrack() {
    g_source_remove(busWatch_);
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
}

int GtkAudioTrack::passesBegun() const {
    return 1 + shared_->queued.load();
}

bool GtkAudioTrack::prepareToPlay() {
    if (!playing_)
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    return true;
}

bool GtkAudioTrack::play() {
    if (playing_)
        return true;
    if (currentTime() <= 0) {
        shared_->passesLeft = loops_;
        shared_->queued = 0;
    }
    playing_ = gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    return playing_;
}

void GtkAudioTrack::pause() {
    playing_ = false;
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
}

void GtkAudioTrack::stop() {
    pause();
}

double GtkAudioTrack::currentTime() const {
    gint64 position = 0;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &position) || position < 0)
        return 0;
    return std::min(static_cast<double>(position) / GST_SECOND, duration_);
}

void GtkAudioTrack::setCurrentTime(double seconds) {
    const double at = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, duration_);
    gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            static_cast<gint64>(at * GST_SECOND));
}

void GtkAudioTrack::setNumberOfLoops(int loops) {
    loops_ = loops;
    shared_->passesLeft = loops;
}

void GtkAudioTrack::setVolume(float volume) {
    volume_ = volume;
    const double applied = std::isfinite(volume) ? std::clamp(static_cast<double>(volume), 0.0, 1.0) : 0.0;
    g_object_set(pipeline_, "volume", applied, nullptr);
}

void GtkAudioTrack::updateMeters() {
    average_ = liveAverage_;
    peak_ = livePeak_;
}

float GtkAudioTrack::averagePowerForChannel(int channel) const {
    if (!metering_ || channel < 0 || static_cast<std::size_t>(channel) >= average_.size())
        return kSilencePower;
    return average_[static_cast<std::size_t>(channel)];
}

float GtkAudioTrack::peakPowerForChannel(int channel) const {
    if (!metering_ || channel < 0 || static_cast<std::size_t>(channel) >= peak_.size())
        return kSilencePower;
    return peak_[static_cast<std::size_t>(channel)];
}

gboolean GtkAudioTrack::onBusMessage(GstBus*, GstMessage* message, gpointer self) {
    static_cast<GtkAudioTrack*>(self)->busMessage(message);
    return G_SOURCE_CONTINUE;
}

void GtkAudioTrack::busMessage(GstMessage* message) {
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ELEMENT:
            if (const GstStructure* structure = gst_message_get_structure(message);
                structure && gst_structure_has_name(structure, "level"))
                readLevel(structure);
            break;
        case GST_MESSAGE_EOS:
            ended(true);
            break;
        case GST_MESSAGE_ERROR:
            ended(false);
            break;
        default:
            break;
    }
}

void GtkAudioTrack::readLevel(const GstStructure* structure) {
    const auto read = [&](const char* field, std::vector<float>& out) {
        out.clear();
        const GValue* list = gst_structure_get_value(structure, field);
        // The level element still reports its values in a GValueArray.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (!list || !G_VALUE_HOLDS_BOXED(list))
            return;
        GValueArray* values = static_cast<GValueArray*>(g_value_get_boxed(list));
        for (guint i = 0; values && i < values->n_values; ++i) {
            const double db = g_value_get_double(g_value_array_get_nth(values, i));
            out.push_back(
                static_cast<float>(std::isfinite(db) ? std::max(db, double(kSilencePower)) : kSilencePower));
        }
        G_GNUC_END_IGNORE_DEPRECATIONS
    };
    read("rms", liveAverage_);
    read("peak", livePeak_);
}

// A pass that ends while passes are left starts again from the top without leaving PLAYING; the last
// one leaves the track at its start, as on the phone, and reports on a later turn.
void GtkAudioTrack::ended(bool successfully) {
    if (!playing_ && successfully)
        return;
    if (successfully && shared_->passesLeft != 0) {
        if (shared_->passesLeft > 0)
            --shared_->passesLeft;
        ++shared_->queued;
        setCurrentTime(0);
        return;
    }
    playing_ = false;
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    setCurrentTime(0);
    std::fill(liveAverage_.begin(), liveAverage_.end(), kSilencePower);
    std::fill(livePeak_.begin(), livePeak_.end(), kSilencePower);
    loop_.post([this, token = std::weak_ptr<int>(lifetime_), successfully] {
        if (!token.expired() && finished_) {
            auto finished = finished_;
            finished(successfully);
        }
    });
}

}  // namespace platform

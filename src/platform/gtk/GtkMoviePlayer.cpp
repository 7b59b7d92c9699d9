/*
 * Plays one movie through a playbin whose picture is a widget on the window's top layer. build()
 * makes pipeline, sink and widget, and release() drops them; a null widget_ means released, and
 * play() then builds anew. The end or an error arrives on the bus watch and goes through finish(),
 * which hides the picture at once and posts the release and the owner's handler to the run loop.
 * playing_ and finishing_ keep a play from starting twice or ending twice.
 */
#include "platform/gtk/GtkMoviePlayer.h"

#include "platform/gtk/GtkMediaSinks.h"
#include "platform/gtk/GtkMemoryTrim.h"

namespace platform {

GtkMoviePlayer::GtkMoviePlayer(RunLoop& loop, std::string path, GtkTopLayers* layers, ApplicationHost* host)
    : loop_(loop), path_(std::move(path)), layers_(layers) {
    build();
    if (host) {
        // Nothing here resumes the movie: after a return to Active it stays paused until play() is
        // called.
        stateObservation_ = host->observeApplicationState([this](ApplicationState state) {
            if (state != ApplicationState::Active)
                pause();
        });
    }
}

GtkMoviePlayer::~GtkMoviePlayer() {
    release();
}

void GtkMoviePlayer::build() {
    GtkMediaSinks::initialize();
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    videoSink_ = GtkMediaSinks::makeVideoSink();
    // g_object_get hands over a reference, and the drawing area below is sunk to match, so
    // release() can unref either one alike.
    if (videoSink_ && g_object_class_find_property(G_OBJECT_GET_CLASS(videoSink_), "widget"))
        g_object_get(videoSink_, "widget", &widget_, nullptr);
    if (!widget_)
        widget_ = GTK_WIDGET(g_object_ref_sink(gtk_drawing_area_new()));
    if (!pipeline_)
        return;
    g_autofree char* uri = g_filename_to_uri(path_.c_str(), nullptr, nullptr);
    // A path without a URI still gets one that cannot be opened, so the failure is reported as a
    // playback error on play().
    g_object_set(pipeline_, "uri", uri ? uri : "file:///nonexistent", nullptr);
    // The extra reference is the player's own, for setScalingMode() and release(); playbin holds
    // another. The audio sink is left to playbin alone.
    if (videoSink_)
        g_object_set(pipeline_, "video-sink", gst_object_ref(videoSink_), nullptr);
    if (GstElement* audio = GtkMediaSinks::makeAudioSink())
        g_object_set(pipeline_, "audio-sink", audio, nullptr);
    GstBus* bus = gst_element_get_bus(pipeline_);
    busWatch_ = gst_bus_add_watch(bus, onBusMessage, this);
    gst_object_unref(bus);
    setScalingMode(scalingMode_);
}

// The decoders' threads leave the memory of their frames in malloc's arenas of their own, which a trim
// gives back to the system once they are gone.
void GtkMoviePlayer::release() {
    const bool held = pipeline_ != nullptr;
    // The layer needs the widget to remove it, so hiding comes before widget_ is dropped.
    show(false);
    if (pipeline_) {
        g_source_remove(busWatch_);
        busWatch_ = 0;
        // GStreamer requires an element to be in the NULL state before its last reference goes.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
    }
    if (videoSink_) {
        gst_object_unref(videoSink_);
        videoSink_ = nullptr;
    }
    if (widget_) {
        g_object_unref(widget_);
        widget_ = nullptr;
    }
    if (held)
        GtkMemoryTrim::soon();
}

void GtkMoviePlayer::play() {
    if (playing_)
        return;
    // After a pause the widget is still there, so the same pipeline goes on from where it stood;
    // after stop() a new one starts from the beginning.
    if (!widget_)
        build();
    playing_ = true;
    finishing_ = false;
    show(true);
    if (!pipeline_ || gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        finish(FinishReason::PlaybackError);
}

void GtkMoviePlayer::pause() {
    playing_ = false;
    if (pipeline_)
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
}

void GtkMoviePlayer::stop() {
    playing_ = false;
    // With finishing_ set, finish() ignores a later end or error, so stopping reports nothing by
    // itself.
    finishing_ = true;
    release();
}

void GtkMoviePlayer::setFrame(const ui::Rect& frame) {
    frame_ = frame;
    if (shown_ && layers_ && layers_->place)
        layers_->place(widget_, frame_);
}

void GtkMoviePlayer::setScalingMode(ScalingMode mode) {
    // The mode is kept even without a sink, and build() applies it to the next one. Fill turns
    // force-aspect-ratio off, so the picture stretches to the frame.
    scalingMode_ = mode;
    if (videoSink_ && g_object_class_find_property(G_OBJECT_GET_CLASS(videoSink_), "force-aspect-ratio"))
        g_object_set(videoSink_, "force-aspect-ratio", mode != ScalingMode::Fill, nullptr);
}

void GtkMoviePlayer::show(bool shown) {
    if (shown == shown_ || !layers_ || !widget_)
        return;
    shown_ = shown;
    if (shown && layers_->place)
        layers_->place(widget_, frame_);
    else if (!shown && layers_->remove)
        layers_->remove(widget_);
}

gboolean GtkMoviePlayer::onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<GtkMoviePlayer*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
        self->finish(FinishReason::PlaybackEnded);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        self->finish(FinishReason::PlaybackError);
    // The watch stays until release() removes it by its id; ending it here would leave busWatch_
    // naming a source that is gone.
    return G_SOURCE_CONTINUE;
}

// One finish per play, on a later turn; the owner may release the player inside the handler. The
// pipeline goes on that turn too, outside the bus watch that reports the end.
void GtkMoviePlayer::finish(FinishReason reason) {
    if (finishing_)
        return;
    finishing_ = true;
    playing_ = false;
    show(false);
    loop_.post([this, token = std::weak_ptr<int>(lifetime_), reason] {
        if (token.expired())
            return;
        // play() may have run between finish() and this turn, and then the pipeline is in use
        // again and stays.
        if (!playing_)
            release();
        if (finished_) {
            // The handler runs from a copy because it may destroy the player, and finished_ with
            // it; no member is touched afterwards.
            auto finished = finished_;
            finished(reason);
        }
    });
}

}  // namespace platform

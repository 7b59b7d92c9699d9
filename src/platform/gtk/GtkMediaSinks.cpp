#include "platform/gtk/GtkMediaSinks.h"

#include <cstdlib>

namespace platform {

namespace {

GstElement* fromSwitch(const char* variable, const char* fallback) {
    const char* named = std::getenv(variable);
    GstElement* sink = gst_element_factory_make(named && *named ? named : fallback, nullptr);
    if (sink && named && *named && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync"))
        g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

}  // namespace

// The music is MP3, which libmpg123 decodes as well as libav does; preferring it keeps libav and the
// many libraries it brings out of the process unless a movie needs them.
void GtkMediaSinks::initialize() {
    if (gst_is_initialized())
        return;
    gst_init(nullptr, nullptr);
    if (GstPluginFeature* decoder = gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec")) {
        gst_plugin_feature_set_rank(decoder, GST_RANK_PRIMARY + 1);
        gst_object_unref(decoder);
    }
}

GstElement* GtkMediaSinks::makeAudioSink() {
    return fromSwitch("QUARLO_AUDIO_SINK", "autoaudiosink");
}

GstElement* GtkMediaSinks::makeVideoSink() {
    return fromSwitch("QUARLO_VIDEO_SINK", "gtksink");
}

}  // namespace platform

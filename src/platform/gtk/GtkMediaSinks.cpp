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

void GtkMediaSinks::initialize() {
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

GstElement* GtkMediaSinks::makeAudioSink() {
    return fromSwitch("QUARLO_AUDIO_SINK", "autoaudiosink");
}

GstElement* GtkMediaSinks::makeVideoSink() {
    return fromSwitch("QUARLO_VIDEO_SINK", "gtksink");
}

}  // namespace platform

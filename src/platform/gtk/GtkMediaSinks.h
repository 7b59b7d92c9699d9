#pragma once

#include <gst/gst.h>

namespace platform {

// The sinks media plays into. QUARLO_AUDIO_SINK and QUARLO_VIDEO_SINK name a GStreamer element in
// their place (tests use "fakesink", which plays at the real pace but makes no sound and needs no
// display); otherwise the system's audio output and a GTK widget.
class GtkMediaSinks {
  public:
    // GStreamer, once, with MP3 decoded by libmpg123 where it is installed.
    static void initialize();
    static GstElement* makeAudioSink();
    // A gtksink unless the switch names another element.
    static GstElement* makeVideoSink();
};

}  // namespace platform

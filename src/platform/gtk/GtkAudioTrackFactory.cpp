/*
 * Turns a path into a track, or gives null when it is no regular file, has no URI or cannot be
 * prerolled.
 */
#include "platform/gtk/GtkAudioTrackFactory.h"

#include <gst/gst.h>

#include "platform/gtk/GtkAudioTrack.h"

namespace platform {

std::unique_ptr<AudioTrack> GtkAudioTrackFactory::makeTrack(const std::string& path) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
        return nullptr;
    // GLib makes URIs from absolute paths only, so a relative path gives null.
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri)
        return nullptr;
    double duration = 0;
    GstElement* pipeline = GtkAudioTrack::makePrerolledPipeline(uri, duration);
    if (!pipeline)
        return nullptr;
    return std::make_unique<GtkAudioTrack>(loop_, pipeline, uri, duration);
}

}  // namespace platform

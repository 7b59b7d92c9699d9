#pragma once

#include <memory>
#include <string>

#include "platform/AudioTrack.h"
#include "platform/RunLoop.h"

namespace platform {

// Makes GStreamer tracks. A file is brought to PAUSED before the track is handed out, which reads its
// length and shows at once whether it can be played at all, as the phone's player does when made.
class GtkAudioTrackFactory : public AudioTrackFactory {
  public:
    explicit GtkAudioTrackFactory(RunLoop& loop) : loop_(loop) {}
    std::unique_ptr<AudioTrack> makeTrack(const std::string& path) override;

  private:
    RunLoop& loop_;
};

}  // namespace platform

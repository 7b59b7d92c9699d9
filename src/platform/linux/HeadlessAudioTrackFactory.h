#pragma once

#include <memory>
#include <string>

#include "platform/AudioTrack.h"
#include "platform/RunLoop.h"

namespace platform {

// Makes silent tracks of the files' real length: an MP3 file's length comes from its frames; a sound
// file of another format (or one whose frames cannot be read) plays for kUnknownDuration.
class HeadlessAudioTrackFactory : public AudioTrackFactory {
  public:
    static constexpr double kUnknownDuration = 1.0;

    explicit HeadlessAudioTrackFactory(RunLoop& loop) : loop_(loop) {}

    // None for a path that is not a non-empty regular file.
    std::unique_ptr<AudioTrack> makeTrack(const std::string& path) override;

  private:
    RunLoop& loop_;
};

}  // namespace platform

#pragma once

#include <memory>
#include <string>

#include "main/headless/EventLog.h"
#include "platform/AudioTrack.h"

namespace headless {

// Makes the inner factory's tracks, each wrapped so that its starts and stops reach the event log.
class RecordingAudioTrackFactory : public platform::AudioTrackFactory {
  public:
    RecordingAudioTrackFactory(platform::AudioTrackFactory& inner, std::shared_ptr<EventLog> log);

    std::unique_ptr<platform::AudioTrack> makeTrack(const std::string& path) override;

  private:
    platform::AudioTrackFactory& inner_;
    std::shared_ptr<EventLog> log_;
};

}  // namespace headless

#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/FakeAudioTrack.h"

namespace platform::fake {

// Makes a fake track for every non-empty path it was not told to refuse, and keeps the records of all
// tracks it made, in the order made.
class FakeAudioTrackFactory : public AudioTrackFactory {
  public:
    static constexpr double kDefaultDuration = 60;

    std::unique_ptr<AudioTrack> makeTrack(const std::string& path) override;

    // A path that then gives no track, as a missing or undecodable file does.
    void refusePath(const std::string& path) { refused_.insert(path); }
    void setDuration(double seconds) { duration_ = seconds; }
    const std::vector<std::shared_ptr<FakeAudioTrack::Record>>& records() const { return records_; }
    // The record of the last track made for the path; none when there is none.
    std::shared_ptr<FakeAudioTrack::Record> lastRecordFor(const std::string& path) const;
    std::size_t refusedCount() const { return refusedCount_; }

    // The track plays to its end: it stops, rewinds and reports success. False when the track is gone
    // or not playing.
    bool finishPlaying(FakeAudioTrack::Record& record);

  private:
    std::set<std::string> refused_;
    std::vector<std::shared_ptr<FakeAudioTrack::Record>> records_;
    double duration_ = kDefaultDuration;
    std::size_t refusedCount_ = 0;
};

}  // namespace platform::fake

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Geometry.h"

namespace platform {

// A movie player of the phone platform: one file, played over the screen in its frame.
class MoviePlayer {
  public:
    // The phone platform's numbers, which the app reads from the end notification.
    enum class FinishReason : int { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };
    enum class ControlStyle : int { None = 0, Embedded = 1, Fullscreen = 2 };
    enum class ScalingMode : int { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };

    virtual ~MoviePlayer() = default;

    // Starts from the beginning, or goes on from where a pause left the movie; nothing while playing.
    // A file that cannot be played finishes with PlaybackError on a later turn, never inside this call.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Ends playback and rewinds, without a finish.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

    virtual ui::Rect frame() const = 0;
    virtual void setFrame(const ui::Rect& frame) = 0;
    virtual ControlStyle controlStyle() const = 0;
    virtual void setControlStyle(ControlStyle style) = 0;
    virtual ScalingMode scalingMode() const = 0;
    virtual void setScalingMode(ScalingMode mode) = 0;

    // Called on the loop when playback ends by itself; the owner may release the player inside the call.
    virtual void setFinishedHandler(std::function<void(FinishReason reason)> finished) = 0;
};

class MoviePlayerFactory {
  public:
    virtual ~MoviePlayerFactory() = default;
    // Always a player, as on the phone: a missing or unreadable file shows only when it is played.
    virtual std::unique_ptr<MoviePlayer> makePlayer(const std::string& path) = 0;
};

}  // namespace platform

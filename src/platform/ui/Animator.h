#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/Subscription.h"
#include "platform/ui/AnimationRecord.h"

namespace platform::ui {

enum class AnimationEvent { Began, Ended };

// Keeps the animations of the process. View::animate is the way in; this class holds what is running,
// marks the animated views, and tells observers when an animation begins and ends.
class Animator {
  public:
    // How many finished animations stay readable for reports.
    static constexpr std::size_t kRecentLimit = 32;

    static Animator& shared();

    // Runs the animations function at once, records what it changed and ends the animation after
    // delay + duration on the run loop's clock; then the completion runs with finished = true. Without
    // an installed run loop the animation ends within this call.
    AnimationId animate(double duration, double delay, const AnimationOptions& options,
                        const std::function<void()>& animations,
                        std::function<void(bool finished)> completion);

    // Called by the setters of animatable properties; records only inside an animations function.
    static bool isRecording();
    void record(View& view, AnimatedProperty property, const AnimatedValue& from, const AnimatedValue& to);

    std::vector<const AnimationRecord*> active() const;
    const std::deque<AnimationRecord>& recent() const { return recent_; }
    Subscription observe(std::function<void(const AnimationRecord&, AnimationEvent)> observer);

    // Forgets every running animation without running its completion, for a fresh platform (a test
    // fixture that replaces the run loop). The views it marked take touches again.
    void reset();

  private:
    struct Running {
        AnimationRecord record;
        std::vector<WeakRef<View>> blockedViews;
        std::function<void(bool)> completion;
    };

    void start(Running running);
    void finish(AnimationId id);
    static std::vector<WeakRef<View>> distinctViews(const AnimationRecord& record);
    static void unblock(const std::vector<WeakRef<View>>& views);

    std::vector<Running> running_;
    std::deque<AnimationRecord> recent_;
    std::vector<AnimationRecord> open_;  // animations whose animations function runs now, innermost last
    AnimationId nextId_ = 1;
    SubscriberList<const AnimationRecord&, AnimationEvent> observers_;
};

}  // namespace platform::ui

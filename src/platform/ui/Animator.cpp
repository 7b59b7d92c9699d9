/*
 * Records what changes while a caller's function runs and tracks that record until its time is up.
 * While the function runs, its record sits on the open_ stack, where property setters add changes
 * through record(). Then start() blocks touches on the changed views if the options ask for it,
 * moves the record into running_ and announces it. A run loop timer, or the same call when there
 * is no loop, leads to finish(), which undoes the block, files the record under recent_ and calls
 * observers before the completion.
 */
#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {
// NaN, infinite and negative times become 0, so the end time stays usable.
double sanitizedSeconds(double seconds) {
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}
}  // namespace

Animator& Animator::shared() {
    static Animator animator;
    return animator;
}

bool Animator::isRecording() {
    return !shared().open_.empty();
}

AnimationId Animator::animate(double duration, double delay, const AnimationOptions& options,
                              const std::function<void()>& animations, std::function<void(bool)> completion) {
    RunLoop* loop = platform::current().runLoop;
    AnimationRecord record;
    record.id = nextId_++;
    record.startTime = loop ? loop->now() : 0;
    record.delay = sanitizedSeconds(delay);
    record.duration = sanitizedSeconds(duration);
    record.options = options;
    // A nested animate() pushes its own record, so each change goes to the innermost call.
    open_.push_back(std::move(record));
    if (animations)
        animations();
    Running running{std::move(open_.back()), {}, std::move(completion)};
    open_.pop_back();
    const AnimationId id = running.record.id;
    const double seconds = running.record.delay + running.record.duration;
    start(std::move(running));
    // The timer holds the id and no pointer. Ids are not reused after reset(), so a timer left
    // from before it finds nothing to finish.
    if (loop)
        loop->addTimer(seconds, [id] { Animator::shared().finish(id); });
    else
        finish(id);
    return id;
}

void Animator::start(Running running) {
    if (!running.record.options.allowUserInteraction) {
        running.blockedViews = distinctViews(running.record);
        // The counter lets animations overlap on one view: the view is notified when it goes from
        // 0 to 1 and again when it returns to 0.
        for (auto& ref : running.blockedViews) {
            View* view = ref.get();
            if (view && ++view->blockingAnimations_ == 1)
                view->changed(ViewChange::Animating);
        }
    }
    // An observer may start another animation and make running_ reallocate, so observers get a
    // copy.
    const AnimationRecord began = running.record;
    running_.push_back(std::move(running));
    observers_.call(began, AnimationEvent::Began);
}

void Animator::record(View& view, AnimatedProperty property, const AnimatedValue& from,
                      const AnimatedValue& to) {
    if (open_.empty())
        return;
    auto& changes = open_.back().changes;
    // Repeated changes of one property merge: alpha set from 1 to 0.5 and then to 0 leaves one
    // change from 1 to 0. The last test keeps a new view from matching a dead one at the same
    // address.
    for (auto& change : changes) {
        if (change.view.address() == &view && change.property == property && change.view) {
            change.to = to;
            return;
        }
    }
    changes.push_back({view.weakRef(), property, from, to});
}

void Animator::finish(AnimationId id) {
    auto it = std::find_if(running_.begin(), running_.end(),
                           [id](const Running& running) { return running.record.id == id; });
    if (it == running_.end())
        return;
    // The entry leaves running_ before anyone is called, because callbacks may start animations
    // and invalidate the iterator.
    Running done = std::move(*it);
    running_.erase(it);
    unblock(done.blockedViews);
    recent_.push_back(done.record);
    while (recent_.size() > kRecentLimit)
        recent_.pop_front();
    observers_.call(done.record, AnimationEvent::Ended);
    if (done.completion)
        done.completion(true);
}

// The pointers reach into running_, so they hold until the next animation starts or ends, or until
// reset().
std::vector<const AnimationRecord*> Animator::active() const {
    std::vector<const AnimationRecord*> records;
    for (const auto& running : running_)
        records.push_back(&running.record);
    return records;
}

Subscription Animator::observe(std::function<void(const AnimationRecord&, AnimationEvent)> observer) {
    return observers_.subscribe(std::move(observer));
}

void Animator::reset() {
    // The list is emptied before views are notified. Recordings in open_, observers and the id
    // counter stay as they are.
    auto running = std::move(running_);
    running_.clear();
    for (auto& entry : running)
        unblock(entry.blockedViews);
    recent_.clear();
}

std::vector<WeakRef<View>> Animator::distinctViews(const AnimationRecord& record) {
    std::vector<WeakRef<View>> views;
    for (const auto& change : record.changes) {
        if (!change.view)
            continue;
        const bool seen = std::any_of(views.begin(), views.end(), [&](const WeakRef<View>& ref) {
            return ref.address() == change.view.address();
        });
        if (!seen)
            views.push_back(change.view);
    }
    return views;
}

void Animator::unblock(const std::vector<WeakRef<View>>& views) {
    for (const auto& ref : views) {
        View* view = ref.get();
        if (view && --view->blockingAnimations_ == 0)
            view->changed(ViewChange::Animating);
    }
}

}  // namespace platform::ui

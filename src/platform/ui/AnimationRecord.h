#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/WeakRef.h"

namespace platform::ui {

class View;

using AnimationId = std::uint64_t;

enum class AnimatedProperty { Frame, Alpha, Transform, BackgroundColor };
enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
    AnimationCurve curve = AnimationCurve::EaseInOut;
    // Without it the animated views take no touches until the animation ends.
    bool allowUserInteraction = false;
};

// The kind of value held by a property: Rect for frames, double for alpha, Transform, Color.
using AnimatedValue = std::variant<Rect, double, Transform, Color>;

// One property of one view, moved from its value before the animation to the value the animation set.
struct AnimatedChange {
    WeakRef<View> view;
    AnimatedProperty property = AnimatedProperty::Alpha;
    AnimatedValue from;
    AnimatedValue to;
};

// One call of View::animate. The model already holds the end values; the record lets the desktop shell
// show the movement and the driver report it. Times are on the run loop's clock.
struct AnimationRecord {
    AnimationId id = 0;
    double startTime = 0;
    double delay = 0;
    double duration = 0;
    AnimationOptions options;
    std::vector<AnimatedChange> changes;

    double endTime() const { return startTime + delay + duration; }
};

}  // namespace platform::ui

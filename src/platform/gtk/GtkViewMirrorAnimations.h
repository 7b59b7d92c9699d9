#pragma once

#include <map>
#include <utility>

#include "platform/Subscription.h"
#include "platform/ui/AnimationRecord.h"
#include "platform/ui/View.h"

namespace platform {

// What the mirror shows of a view's animatable properties while the view model's animations run. The
// model holds the end values at once; from the Animator's records this class interpolates between the
// value before and the value after, on the run loop's clock and with the animation's curve. During an
// animation's delay the value before shows; when several animations move one property, the newest wins.
class GtkViewMirrorAnimations {
  public:
    GtkViewMirrorAnimations();
    GtkViewMirrorAnimations(const GtkViewMirrorAnimations&) = delete;
    GtkViewMirrorAnimations& operator=(const GtkViewMirrorAnimations&) = delete;

    ui::Rect frame(const ui::View& view, double now) const;
    double alpha(const ui::View& view, double now) const;
    ui::Transform transform(const ui::View& view, double now) const;
    ui::Color backgroundColor(const ui::View& view, double now) const;
    // Whether the view's background moves now, so that its face is drawn again every frame.
    bool movesBackground(const ui::View& view, double now) const;

    // Whether any movement is left to show.
    bool running() const { return !tracks_.empty(); }

    // The curve's progress for a share of the duration (0..1).
    static double ease(ui::AnimationCurve curve, double share);
    static ui::AnimatedValue interpolate(const ui::AnimatedValue& from, const ui::AnimatedValue& to,
                                         double t);

  private:
    struct Track {
        ui::AnimationId id = 0;
        ui::WeakRef<ui::View> view;
        double begin = 0;
        double end = 0;
        ui::AnimationCurve curve = ui::AnimationCurve::EaseInOut;
        ui::AnimatedValue from;
        ui::AnimatedValue to;
    };
    using Key = std::pair<const ui::View*, ui::AnimatedProperty>;

    void began(const ui::AnimationRecord& record);
    void ended(const ui::AnimationRecord& record);
    const Track* track(const ui::View& view, ui::AnimatedProperty property) const;
    template <typename T>
    T shown(const ui::View& view, ui::AnimatedProperty property, double now, T model) const;

    std::map<Key, Track> tracks_;
    Subscription observer_;
};

}  // namespace platform

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Subscription.h"
#include "platform/ui/AnimationRecord.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"
#include "platform/ui/WeakGuard.h"
#include "platform/ui/WeakRef.h"

namespace platform::ui {

class ViewController;
class Window;

// What changed on a view, for the desktop shell that mirrors the model.
enum class ViewChange {
    Frame,
    Alpha,
    Hidden,
    BackgroundColor,
    CornerRadius,
    Transform,
    Tag,
    UserInteraction,
    Subviews,
    Content,    // a subclass's own state: image, text, title, progress, ...
    Animating,  // the view started or stopped taking part in an animation
    StatusBar,  // on the window only
};

// How a view follows a change of its superview's size, in the phone platform's bit values.
enum Autoresizing : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1,
    AutoresizingFlexibleWidth = 2,
    AutoresizingFlexibleRightMargin = 4,
    AutoresizingFlexibleTopMargin = 8,
    AutoresizingFlexibleHeight = 16,
    AutoresizingFlexibleBottomMargin = 32,
};

// A rectangle of the portable view model. A superview owns its subviews, in z-order with the last one in
// front. The root view of a view controller belongs to its controller: a superview holds it only while
// it is there, and removing it hands it back to the controller.
class View {
  public:
    // Below this alpha a view is too transparent to show or to take a touch.
    static constexpr double kMinimumTouchAlpha = 0.01;

    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual std::string className() const { return "View"; }

    // Geometry. The frame is in the superview's coordinates and does not include the transform, which
    // scales the view about its centre.
    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame);
    Size boundsSize() const { return frame_.size(); }
    Rect bounds() const;
    const Transform& transform() const { return transform_; }
    void setTransform(const Transform& transform);
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }

    // Appearance.
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);  // clamped to 0..1
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);

    // Identity.
    int tag() const { return tag_; }
    void setTag(int tag);
    const std::string& outletName() const { return outletName_; }
    void setOutletName(std::string name) { outletName_ = std::move(name); }

    // Hierarchy.
    View* superview() const { return superview_; }
    const std::vector<std::unique_ptr<View>>& subviews() const { return subviews_; }
    View& addSubview(std::unique_ptr<View> view);
    template <typename T>
    T& add(std::unique_ptr<T> view) {
        T& added = *view;
        addSubview(std::move(view));
        return added;
    }
    // Adds the root view of a controller in front; the controller keeps owning it. A controller view
    // that enters a window gets viewWillAppear/viewDidAppear, one that leaves it the disappear calls.
    void addSubview(ViewController& controller);
    View& insertSubviewAtIndex(std::unique_ptr<View> view, std::size_t index);
    // A sibling that is not a subview of this view places the view in front.
    View& insertSubviewBelow(std::unique_ptr<View> view, const View& sibling);
    View& insertSubviewAbove(std::unique_ptr<View> view, const View& sibling);
    // Gives ownership back to the caller; for a controller's root view the controller keeps it and the
    // result is empty. Without a superview nothing happens.
    std::unique_ptr<View> removeFromSuperview();
    void bringSubviewToFront(const View& subview);
    void sendSubviewToBack(const View& subview);
    // This view or the first descendant with the tag, depth first.
    View* viewWithTag(int tag);
    // This view or the first descendant with the outlet name, depth first.
    View* findByOutlet(const std::string& name);
    bool isDescendantOf(const View& ancestor) const;
    // The window at the top of the hierarchy, if any.
    Window* window() const;
    // The controller whose root view this is.
    ViewController* viewController() const { return controller_; }
    // The controller of the nearest view up the hierarchy that is a controller's root view.
    ViewController* owningController() const;

    // Coordinates. A view scaled to nothing has no inverse: the conversions from the window give none.
    Point convertPointToWindow(Point local) const;
    Rect convertRectToWindow(const Rect& local) const;
    std::optional<Point> convertPointFromWindow(Point inWindow) const;
    std::optional<Rect> convertRectFromWindow(const Rect& inWindow) const;
    std::optional<Point> convertPointFromSuperview(Point inSuperview) const;

    // Touches. hitTest takes a point in this view's coordinates and gives the front-most view that takes
    // it: hidden, transparent (alpha < 0.01), non-interactive and animating views take no touch, and
    // neither do their subviews; a point outside a view's bounds reaches none of its subviews.
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled);
    bool pointInside(Point local) const;
    bool takesTouches() const;
    virtual View* hitTest(Point local);
    // Without an onTap callback the touch goes on to the next responder: the controller of a root view,
    // else the superview.
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

    // Layout. A size change of the frame, a subview added or removed and setNeedsLayout mark the view; the
    // window runs the pass on a later turn of the run loop, or at once through layoutIfNeeded. A pass runs
    // viewWillLayoutSubviews, layoutSubviews and viewDidLayoutSubviews for each marked view, top down.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}

    // Animations (see Animator): the animations function runs at once; the views it changes are marked
    // animating until delay + duration have passed on the run loop's clock; then the completion runs.
    static AnimationId animate(double duration, double delay, const std::function<void()>& animations,
                               std::function<void(bool finished)> completion = {},
                               const AnimationOptions& options = {});
    static AnimationId animate(double duration, const std::function<void()>& animations,
                               std::function<void(bool finished)> completion = {});
    bool isInAnimation() const { return blockingAnimations_ > 0; }

    // Changes of this view; the window also reports the changes of every view in it.
    Subscription observeChanges(std::function<void(View&, ViewChange)> observer);

    WeakRef<View> weakRef() { return {this, guard_.token()}; }
    WeakRef<const View> weakRef() const { return {this, guard_.token()}; }

    // The subclass's own state for dumps (image, text, ...); the base adds nothing.
    virtual void describe(nlohmann::json& out) const {}
    virtual Window* asWindow() { return nullptr; }
    virtual const Window* asWindow() const { return nullptr; }

  protected:
    // Reports a change to the observers of this view and of its window.
    void changed(ViewChange change);
    // Subclasses that scroll shift their content: the origin of their bounds.
    virtual Point boundsOrigin() const { return {}; }
    void recordAnimation(AnimatedProperty property, const AnimatedValue& from, const AnimatedValue& to);

  private:
    friend class Animator;
    friend class ViewController;
    friend class Window;

    struct Insertion {
        std::size_t index = 0;
        bool announceAppearance = true;
    };

    View& insertChild(std::unique_ptr<View> child, Insertion insertion);
    std::unique_ptr<View> detachChild(View& child, bool announceDisappearance);
    std::size_t indexOf(const View& child) const;
    std::vector<WeakRef<ViewController>> controllersInSubtree();
    void applyAutoresizing(const Size& oldSize, const Size& newSize);
    void forwardTouchesBegan(const Touch& touch);
    void forwardTouchesEnded(const Touch& touch);
    View* findByOutletExcludingControllers(const std::string& name, const ViewController* owner);

    Rect frame_;
    Transform transform_;
    unsigned autoresizingMask_ = AutoresizingNone;
    double alpha_ = 1;
    bool hidden_ = false;
    Color backgroundColor_;
    double cornerRadius_ = 0;
    int tag_ = 0;
    std::string outletName_;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = true;
    int blockingAnimations_ = 0;
    std::function<void()> onTap_;

    View* superview_ = nullptr;
    std::vector<std::unique_ptr<View>> subviews_;
    ViewController* controller_ = nullptr;
    std::optional<SubscriberList<View&, ViewChange>> observers_;
    WeakGuard guard_;
};

}  // namespace platform::ui

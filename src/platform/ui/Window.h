#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DeviceProfile.h"
#include "platform/Subscription.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

enum class TouchStatus {
    Delivered,       // a view or controller got touchesBegan and touchesEnded
    ButtonFired,     // an enabled button ran its touch-up-inside actions
    ButtonDisabled,  // the front-most view was a disabled button: no action ran, the touch went on
    NothingHit,      // no view takes a touch there
    OtherViewHit,    // tapView: the hit test found another view
    NotInWindow,     // tapView: the view is not in this window
    Blocked,         // an alert, a transition or another blocker keeps touches from the views
};

struct TouchResult {
    TouchStatus status = TouchStatus::NothingHit;
    WeakRef<View> view;   // the view the hit test found, while it exists
    std::string hitView;  // its class and outlet, for reports
    bool delivered() const { return status == TouchStatus::Delivered || status == TouchStatus::ButtonFired; }
};

// The one window of the app: the root controller and the screens it presents, the screen size of the
// device profile and the status bar. The views of the front-most presented screen are its subviews
// (during a transition the screen beneath too).
class Window : public View {
  public:
    static constexpr const char* kWillChangeStatusBarFrameNotification =
        "UIApplicationWillChangeStatusBarFrameNotification";
    static constexpr const char* kDidChangeStatusBarFrameNotification =
        "UIApplicationDidChangeStatusBarFrameNotification";

    // The device profile installed in the platform.
    Window();
    explicit Window(const DeviceProfile& profile);
    ~Window() override;

    std::string className() const override { return "Window"; }
    Window* asWindow() override { return this; }
    const Window* asWindow() const override { return this; }

    // The window made key last, while it exists.
    static Window* keyWindow();

    // Replaces the root controller (a shown one disappears and is released on a later turn).
    void setRootViewController(std::unique_ptr<ViewController> controller);
    ViewController* rootViewController() const { return root_.get(); }
    // Shows the window and its root controller's view: viewDidLoad, viewWillAppear, layout, viewDidAppear.
    void makeKeyAndVisible();
    bool isVisible() const { return visible_; }
    // The front-most presented controller (the root when nothing is presented).
    ViewController* topViewController() const;
    // The root and the controllers presented on it, front-most last.
    std::vector<ViewController*> presentationChain() const;

    const DeviceProfile& deviceProfile() const { return profile_; }
    Size screenSize() const { return profile_.screenSize; }
    // The screen less the status bar while it shows.
    Rect applicationFrame() const;
    // The frame presented views fill: the whole screen from system version 7 on, where the status bar
    // lies over the views, and the application frame before.
    Rect contentFrame() const;

    // Hiding or showing the status bar posts kWillChangeStatusBarFrameNotification (before the frames
    // change) and kDidChangeStatusBarFrameNotification on the installed notification centre, and lays the
    // shown screens out again. Becoming active (ApplicationHost::kDidBecomeActiveNotification) lays them
    // out again too: screens that wait for the app to be in front go on in that pass.
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden);
    bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
    void setNetworkActivityIndicatorVisible(bool visible);
    // Applies the front-most controller's prefersStatusBarHidden, when it has a wish.
    void updateStatusBarAppearance();
    // The front-most controller's preferredStatusBarStyle.
    StatusBarStyle statusBarStyle() const;

    // A touch at a point in window coordinates: the hit test, then an enabled button fires its
    // touch-up-inside actions; any other view (a disabled button too) gets touchesBegan and touchesEnded,
    // which go on to the superviews and the owning controller unless a view handles them (onTap).
    TouchResult touchAt(Point point);
    // A touch at the centre of the view, delivered only when the hit test finds that very view.
    TouchResult tapView(View& view);
    // Touches are refused while the function answers true (a modal overlay). Alerts of the installed
    // alert centre and transitions refuse them too.
    Subscription blockTouches(std::function<bool()> blocks);
    bool touchesBlocked() const;

    bool isTransitioning() const { return transitions_ > 0; }
    // Changes of every view in the window, the window's status bar included.
    Subscription observeTreeChanges(std::function<void(View&, ViewChange)> observer);

  private:
    friend class View;
    friend class ViewController;

    void scheduleLayout();
    // Marks the root view of every shown screen of the presentation chain for the next layout pass.
    void relayoutScreens();
    void showView(ViewController& controller, std::size_t index);
    void hideView(ViewController& controller);
    void retire(std::unique_ptr<ViewController> controller);
    void resizeContent();
    void postNotification(const char* name);
    TouchResult deliver(View& hit, Point point);

    DeviceProfile profile_;
    std::unique_ptr<ViewController> root_;
    bool visible_ = false;
    bool statusBarHidden_ = false;
    bool networkActivityIndicatorVisible_ = false;
    bool layoutScheduled_ = false;
    int transitions_ = 0;
    std::vector<std::unique_ptr<ViewController>> retired_;
    SubscriberList<View&, ViewChange> treeObservers_;
    std::shared_ptr<std::vector<std::pair<std::uint64_t, std::function<bool()>>>> blockers_;
    std::uint64_t nextBlockerId_ = 1;
    Subscription becameActive_;
};

}  // namespace platform::ui

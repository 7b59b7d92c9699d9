#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/WeakGuard.h"
#include "platform/ui/WeakRef.h"

namespace platform::ui {

class Window;

// The phone platform's numbers.
enum class StatusBarStyle : int { Default = 0, LightContent = 1 };

// A screen: a root view, loaded on first use from the interface file named by nibName() (or built by
// loadView), the usual life cycle, and modal presentation. The window owns its root controller; a
// presenter owns the controller it presents until it dismisses it.
//
// Presentation order (also for dismissal, with the roles swapped): the presented view loads
// (viewDidLoad), the presenter gets viewWillDisappear, the presented controller viewWillAppear, its view
// is laid out, the presenter gets viewDidDisappear and the presented controller viewDidAppear. Without
// animation all of it happens within the call; with animation the did-calls follow after
// kTransitionDuration. The completion always runs on a later turn of the run loop.
class ViewController {
  public:
    // The length of an animated presentation or dismissal, in seconds.
    static constexpr double kTransitionDuration = 0.3;

    explicit ViewController(std::string nibName = "");
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The controller's class name, as dumps and view paths show it.
    virtual std::string className() const { return "ViewController"; }
    // The interface file the view is loaded from ("" builds an empty view).
    const std::string& nibName() const { return nibName_; }

    // The root view, loaded on first access.
    View& view();
    bool isViewLoaded() const { return viewPointer_ != nullptr; }
    // The error of loading the interface file, if it failed; the view is then an empty one.
    const std::optional<std::string>& viewLoadError() const { return viewLoadError_; }
    // A view of this controller's own tree by outlet name, of the given class. Views of other
    // controllers inside the tree are not searched.
    template <typename T = View>
    T* outlet(const std::string& name) {
        return dynamic_cast<T*>(view().findByOutletExcludingControllers(name, this));
    }

    // Life cycle.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    bool isViewVisible() const { return appearance_ == Appearance::Appeared; }

    // Touches that reach the root view; by default they go on to the root view's superview.
    virtual void touchesBegan(const Touch& touch);
    virtual void touchesEnded(const Touch& touch);

    // Modal presentation. A controller can present when it is the window's root or presented itself and
    // presents nothing yet, and no transition runs; otherwise the call gives false and the controller
    // goes. The presented view fills the window's content frame.
    bool presentViewController(std::unique_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the controller this one presents (with everything it presents), or, when it presents
    // nothing, this controller itself. A dismissed controller is released on a later turn of the run loop,
    // so a controller may dismiss itself from its own code. False when there is nothing to dismiss or a
    // transition runs.
    bool dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented_.get(); }
    ViewController* presentingViewController() const { return presenting_; }
    // The window of the presentation chain this controller is part of, else of its view.
    Window* window() const;

    // Status bar wish of a controller; none leaves the status bar as it is. The window asks the front-most
    // controller after each presentation and dismissal and on setNeedsStatusBarAppearanceUpdate.
    virtual std::optional<bool> prefersStatusBarHidden() const { return std::nullopt; }
    // How the status bar's content is drawn over the front-most controller's views from system version 7
    // on, where the bar has no background of its own: dark by default, light over a dark screen.
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    void setNeedsStatusBarAppearanceUpdate();

    // The function a button of the interface file runs for its "action" name. A tap looks the name up on
    // the controllers from the button upwards.
    void bindAction(const std::string& name, std::function<void()> action);
    std::function<void()> boundAction(const std::string& name) const;

    WeakRef<ViewController> weakRef() { return {this, guard_.token()}; }
    // The function, run only while this controller exists: for animation completions, timers and posts.
    template <typename Function>
    auto guarded(Function function) const {
        return guard_.wrap(std::move(function));
    }

  protected:
    // For loadView overrides.
    void setView(std::unique_ptr<View> view);

  private:
    friend class View;
    friend class Window;

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    void loadViewIfNeeded();
    void beginAppearance(bool appearing, bool animated);
    void endAppearance(bool animated);
    void adoptView(std::unique_ptr<View> view) { ownedView_ = std::move(view); }
    ViewController& frontMost();
    void finishPresentation(ViewController& presented, bool animated);
    void finishDismissal(ViewController& front, bool animated);
    bool dismissPresented(bool animated, std::function<void()> completion);

    std::string nibName_;
    std::unique_ptr<View> ownedView_;  // empty while the view sits in a superview
    View* viewPointer_ = nullptr;
    std::optional<std::string> viewLoadError_;
    Appearance appearance_ = Appearance::Disappeared;
    std::unique_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    Window* hostWindow_ = nullptr;  // set while the controller is the window's root or presented
    std::map<std::string, std::function<void()>> actions_;
    WeakGuard guard_;
};

}  // namespace platform::ui

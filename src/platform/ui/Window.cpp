/*
 * Keeps a root controller with the chain of controllers presented on it, puts their views into the
 * window, and tracks the status bar and the key window. A root set before the window is visible is
 * only stored; makeKeyAndVisible then sends it through setRootViewController again to be shown.
 * Replaced controllers wait in retired_ for a later run loop turn, so a controller can be replaced
 * from within its own callback. Layout requests are likewise gathered into one posted pass.
 */
#include "platform/ui/Window.h"

#include "platform/ApplicationHost.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"

namespace platform::ui {

namespace {
Window* keyWindowPointer = nullptr;
}  // namespace

Window::Window() : Window(platform::current().deviceProfile) {}

Window::Window(const DeviceProfile& profile)
    : View(Rect{0, 0, profile.screenSize.width, profile.screenSize.height}),
      profile_(profile),
      blockers_(std::make_shared<std::vector<std::pair<std::uint64_t, std::function<bool()>>>>()) {
    if (NotificationCenter* center = platform::current().notificationCenter) {
        becameActive_ =
            center->addObserver(ApplicationHost::kDidBecomeActiveNotification, [this] { relayoutScreens(); });
    }
}

Window::~Window() {
    if (keyWindowPointer == this)
        keyWindowPointer = nullptr;
    // Controllers are released here, while the window's members still exist, because they point
    // back to it through hostWindow_.
    root_.reset();
    retired_.clear();
}

Window* Window::keyWindow() {
    return keyWindowPointer;
}

void Window::setRootViewController(std::unique_ptr<ViewController> controller) {
    if (root_) {
        // Only the front-most controller gets the disappear calls; those beneath it go with the
        // chain.
        ViewController& front = root_->frontMost();
        front.beginAppearance(false, false);
        hideView(front);
        front.endAppearance(false);
        retire(std::move(root_));
    }
    root_ = std::move(controller);
    if (!root_)
        return;
    root_->hostWindow_ = this;
    if (!visible_)
        return;
    ViewController& root = *root_;
    // The frame is set before the appear calls, so viewWillAppear already sees the final size.
    root.view().setFrame(contentFrame());
    root.beginAppearance(true, false);
    showView(root, subviews().size());
    updateStatusBarAppearance();
    // Laid out at once instead of in the posted pass, so that layout comes before endAppearance.
    layoutIfNeeded();
    root.endAppearance(false);
}

void Window::makeKeyAndVisible() {
    keyWindowPointer = this;
    if (visible_)
        return;
    visible_ = true;
    // Moving root_ into the argument leaves it null, so the call skips the replacing branch and
    // goes straight to showing the controller.
    if (root_)
        setRootViewController(std::move(root_));
}

ViewController* Window::topViewController() const {
    return root_ ? &root_->frontMost() : nullptr;
}

std::vector<ViewController*> Window::presentationChain() const {
    std::vector<ViewController*> chain;
    for (ViewController* controller = root_.get(); controller; controller = controller->presented_.get())
        chain.push_back(controller);
    return chain;
}

Rect Window::applicationFrame() const {
    const Size screen = screenSize();
    if (statusBarHidden_)
        return {0, 0, screen.width, screen.height};
    return {0, DeviceProfile::kStatusBarHeight, screen.width,
            screen.height - DeviceProfile::kStatusBarHeight};
}

// With a screen height of 480 and the bar showing, version 6 gives 480 less kStatusBarHeight,
// starting below the bar, and version 7 gives the full 480 from the top.
Rect Window::contentFrame() const {
    if (profile_.systemVersionValue() >= 7)
        return {0, 0, screenSize().width, screenSize().height};
    return applicationFrame();
}

void Window::setStatusBarHidden(bool hidden) {
    if (hidden == statusBarHidden_)
        return;
    postNotification(kWillChangeStatusBarFrameNotification);
    // Set between the two notifications and before resizeContent, since contentFrame reads it
    // through applicationFrame.
    statusBarHidden_ = hidden;
    resizeContent();
    // From system version 7 on resizeContent changes no frame, so the screens learn of the bar
    // only through this request.
    relayoutScreens();
    changed(ViewChange::StatusBar);
    postNotification(kDidChangeStatusBarFrameNotification);
}

void Window::setNetworkActivityIndicatorVisible(bool visible) {
    if (visible == networkActivityIndicatorVisible_)
        return;
    networkActivityIndicatorVisible_ = visible;
    changed(ViewChange::StatusBar);
}

void Window::updateStatusBarAppearance() {
    ViewController* top = topViewController();
    if (!top)
        return;
    // Without a wish from the controller the bar stays as it is.
    if (const auto hidden = top->prefersStatusBarHidden())
        setStatusBarHidden(*hidden);
}

StatusBarStyle Window::statusBarStyle() const {
    const ViewController* top = topViewController();
    return top ? top->preferredStatusBarStyle() : StatusBarStyle::Default;
}

void Window::resizeContent() {
    // From system version 7 on the views lie under the status bar and keep their frames.
    if (profile_.systemVersionValue() >= 7)
        return;
    for (ViewController* controller : presentationChain()) {
        // Controllers whose view is not loaded or not directly in this window are passed over.
        if (controller->isViewLoaded() && controller->view().superview() == this)
            controller->view().setFrame(contentFrame());
    }
}

void Window::relayoutScreens() {
    for (ViewController* controller : presentationChain()) {
        if (controller->isViewLoaded() && controller->view().superview() == this)
            controller->view().setNeedsLayout();
    }
}

void Window::postNotification(const char* name) {
    if (NotificationCenter* center = platform::current().notificationCenter)
        center->postNotification(name);
}

void Window::scheduleLayout() {
    RunLoop* loop = platform::current().runLoop;
    // While a pass is pending, further requests join it. Without a run loop nothing is posted, and
    // the views keep their flags until layoutIfNeeded is called.
    if (layoutScheduled_ || !loop)
        return;
    layoutScheduled_ = true;
    // The window may be gone when the loop gets to this, hence the weak reference.
    loop->post([self = weakRef()] {
        View* view = self.get();
        if (!view)
            return;
        Window* window = view->asWindow();
        // Reset before the layout runs, so a request made during it posts a new pass.
        window->layoutScheduled_ = false;
        window->layoutIfNeeded();
    });
}

void Window::showView(ViewController& controller, std::size_t index) {
    View& view = controller.view();
    if (view.superview() == this)
        return;
    if (View* superview = view.superview())
        superview->detachChild(view, false);
    if (!controller.ownedView_)
        return;
    insertChild(std::move(controller.ownedView_), {index, false});
}

void Window::hideView(ViewController& controller) {
    // Goes by viewPointer_ instead of view(), so a controller without a view is simply skipped.
    if (controller.viewPointer_ && controller.viewPointer_->superview() == this)
        detachChild(*controller.viewPointer_, false);
}

void Window::retire(std::unique_ptr<ViewController> controller) {
    // The whole presented chain loses its window, as it may live on for a while after leaving it.
    for (ViewController* c = controller.get(); c; c = c->presented_.get())
        c->hostWindow_ = nullptr;
    controller->presenting_ = nullptr;
    // Kept alive because the replaced controller may still be running the code that led here. The
    // posted task empties the entire list, including controllers retired after it was posted.
    retired_.push_back(std::move(controller));
    if (RunLoop* loop = platform::current().runLoop) {
        loop->post([self = weakRef()] {
            if (View* view = self.get())
                view->asWindow()->retired_.clear();
        });
    }
}

Subscription Window::observeTreeChanges(std::function<void(View&, ViewChange)> observer) {
    return treeObservers_.subscribe(std::move(observer));
}

}  // namespace platform::ui

/*
 * Keeps a controller's root view, its appearance state and its bound actions. viewPointer_ names
 * the view from loading on, while ownership moves between ownedView_ and the superview that holds
 * the view at the moment. The first view() call loads the view and then runs viewDidLoad.
 * Appearance changes come in pairs, beginAppearance for the will-call and endAppearance for the
 * did-call, with appearance_ linking the two.
 */
#include "platform/ui/ViewController.h"

#include "platform/Platform.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Window.h"

namespace platform::ui {

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}

ViewController::~ViewController() {
    // The controllers this one presents go first, so their views leave the window before this one's.
    presented_.reset();
    if (!viewPointer_)
        return;
    // The view leaves its superview without life-cycle calls: the controller is half gone already.
    viewPointer_->controller_ = nullptr;
    // The superview's list owns the view here, so the pointer is moved out before the erase; the
    // view then dies with this object's members, no longer linked to either side.
    if (View* superview = viewPointer_->superview_) {
        const std::size_t index = superview->indexOf(*viewPointer_);
        ownedView_ = std::move(superview->subviews_[index]);
        superview->subviews_.erase(superview->subviews_.begin() + static_cast<std::ptrdiff_t>(index));
        ownedView_->superview_ = nullptr;
        superview->setNeedsLayout();
        superview->changed(ViewChange::Subviews);
    }
}

View& ViewController::view() {
    loadViewIfNeeded();
    return *viewPointer_;
}

void ViewController::loadViewIfNeeded() {
    if (viewPointer_)
        return;
    loadView();
    // A loadView override may set no view; the blank one keeps the dereference in view() valid. An
    // override must not call view() before setView, since that would enter loadView again.
    if (!viewPointer_)
        setView(nullptr);
    viewDidLoad();
}

void ViewController::loadView() {
    if (nibName_.empty()) {
        setView(nullptr);
        return;
    }
    auto loaded = InterfaceFile::load(nibName_);
    viewLoadError_ = loaded.error;
    setView(std::move(loaded.root));
}

void ViewController::setView(std::unique_ptr<View> view) {
    if (!view) {
        const Size screen = platform::current().deviceProfile.screenSize;
        view = std::make_unique<View>(Rect{0, 0, screen.width, screen.height});
    }
    // With controller_ cleared first, removeFromSuperview gives the old view to the caller, and it
    // dies with this block. The new view does not take its place in the superview.
    if (viewPointer_) {
        viewPointer_->controller_ = nullptr;
        auto old = viewPointer_->removeFromSuperview();
        ownedView_.reset();
    }
    view->controller_ = this;
    viewPointer_ = view.get();
    ownedView_ = std::move(view);
}

void ViewController::touchesBegan(const Touch& touch) {
    if (viewPointer_ && viewPointer_->superview_)
        viewPointer_->superview_->touchesBegan(touch);
}

void ViewController::touchesEnded(const Touch& touch) {
    if (viewPointer_ && viewPointer_->superview_)
        viewPointer_->superview_->touchesEnded(touch);
}

// The fallback serves a controller whose view sits inside another tree; it does not load the view.
Window* ViewController::window() const {
    if (hostWindow_)
        return hostWindow_;
    return viewPointer_ ? viewPointer_->window() : nullptr;
}

void ViewController::setNeedsStatusBarAppearanceUpdate() {
    if (Window* window = this->window())
        window->updateStatusBarAppearance();
}

void ViewController::bindAction(const std::string& name, std::function<void()> action) {
    actions_[name] = std::move(action);
}

std::function<void()> ViewController::boundAction(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? std::function<void()>{} : it->second;
}

// The state changes before the callback, so a repeated call from inside viewWillAppear does
// nothing. A reversal is allowed: Appearing can go straight to Disappearing, and endAppearance
// then reports only viewDidDisappear.
void ViewController::beginAppearance(bool appearing, bool animated) {
    if (appearing) {
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing)
            return;
        appearance_ = Appearance::Appearing;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing)
            return;
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
}

void ViewController::endAppearance(bool animated) {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(animated);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(animated);
    }
}

ViewController& ViewController::frontMost() {
    ViewController* controller = this;
    while (controller->presented_)
        controller = controller->presented_.get();
    return *controller;
}

}  // namespace platform::ui

/*
 * Runs modal presentation and dismissal as a begin phase, an optional slide and a finish phase.
 * The begin phase sends the will-calls and places the incoming view in the window; the finish
 * phase hides the outgoing view and sends the did-calls. Life-cycle callbacks can destroy either
 * controller, so weak references are checked after them and again when the slide ends. The
 * window's transitions_ count is held for the length of a slide.
 */
#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// Completions come from the run loop, never from inside the call that caused them.
void runLater(std::function<void()> completion) {
    if (!completion)
        return;
    if (RunLoop* loop = platform::current().runLoop)
        loop->post(std::move(completion));
    else
        completion();
}

// Gives null once the window is gone; asWindow turns the View reference back into a Window.
Window* windowOf(const WeakRef<View>& ref) {
    View* view = ref.get();
    return view ? view->asWindow() : nullptr;
}

}  // namespace

bool ViewController::presentViewController(std::unique_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion) {
    Window* window = hostWindow_;
    // A refused call never runs the completion.
    if (!controller || !window || presented_ || window->isTransitioning())
        return false;
    // The links are set before view() loads the view, so viewDidLoad can already use window() and
    // presentingViewController().
    controller->presenting_ = this;
    controller->hostWindow_ = window;
    presented_ = std::move(controller);
    ViewController& presented = *presented_;
    View& presentedView = presented.view();
    const auto self = weakRef();
    const auto target = presented.weakRef();
    beginAppearance(false, animated);
    // Comparing presented_ also catches a controller that was dismissed in viewWillDisappear but
    // is still alive, waiting for its release.
    if (!self || !target || presented_.get() != &presented)
        return true;
    presented.beginAppearance(true, animated);
    const Rect frame = window->contentFrame();
    Rect start = frame;
    // The slide starts one screen height lower: a content frame at y 20 on a screen 480 high
    // starts at y 500.
    if (animated)
        start.y += window->screenSize().height;
    presentedView.setFrame(start);
    window->showView(presented, window->subviews().size());
    window->updateStatusBarAppearance();
    window->layoutIfNeeded();
    if (!animated) {
        finishPresentation(presented, false);
        runLater(std::move(completion));
        return true;
    }
    ++window->transitions_;
    const auto windowRef = window->weakRef();
    // The animations function runs within this call and may capture by reference. The completion
    // runs later, so it holds weak references, and it lowers the count first so that the did-calls
    // and the caller's completion find this transition over.
    View::animate(
        kTransitionDuration, [&] { presentedView.setFrame(frame); },
        [self, target, windowRef, completion = std::move(completion)](bool) {
            if (Window* host = windowOf(windowRef))
                --host->transitions_;
            if (self && target)
                self->finishPresentation(*target.get(), true);
            if (completion)
                completion();
        });
    return true;
}

void ViewController::finishPresentation(ViewController& presented, bool animated) {
    if (hostWindow_)
        hostWindow_->hideView(*this);
    // viewDidDisappear of the presenter may destroy the presented controller, hence the check
    // before its did-call.
    const auto target = presented.weakRef();
    endAppearance(animated);
    if (target)
        target->endAppearance(animated);
}

bool ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (presented_)
        return dismissPresented(animated, std::move(completion));
    if (presenting_)
        return presenting_->dismissPresented(animated, std::move(completion));
    return false;
}

bool ViewController::dismissPresented(bool animated, std::function<void()> completion) {
    Window* window = hostWindow_;
    if (!presented_ || !window || window->isTransitioning())
        return false;
    // Only the front-most controller is on show. If the root presents A and A presents B,
    // dismissing from the root slides B away; A got its disappear calls when B came up.
    ViewController& front = presented_->frontMost();
    const auto self = weakRef();
    const auto frontRef = front.weakRef();
    front.beginAppearance(false, animated);
    if (!self || !frontRef)
        return true;
    beginAppearance(true, animated);
    view().setFrame(window->contentFrame());
    const auto& windowViews = window->subviews();
    // Inserting at the front view's own index puts this view directly beneath it: [X, front]
    // becomes [X, this, front], so the slide uncovers it.
    std::size_t below = 0;
    for (std::size_t i = 0; i < windowViews.size(); ++i) {
        if (windowViews[i].get() == &front.view())
            below = i;
    }
    window->showView(*this, below);
    window->layoutIfNeeded();
    if (!animated) {
        finishDismissal(front, false);
        runLater(std::move(completion));
        return true;
    }
    ++window->transitions_;
    Rect end = front.view().frame();
    end.y += window->screenSize().height;
    const auto windowRef = window->weakRef();
    View::animate(
        kTransitionDuration, [&] { front.view().setFrame(end); },
        [self, frontRef, windowRef, completion = std::move(completion)](bool) {
            if (Window* host = windowOf(windowRef))
                --host->transitions_;
            if (self && frontRef)
                self->finishDismissal(*frontRef.get(), true);
            if (completion)
                completion();
        });
    return true;
}

void ViewController::finishDismissal(ViewController& front, bool animated) {
    Window* window = hostWindow_;
    if (!window || !presented_)
        return;
    window->hideView(front);
    front.endAppearance(animated);
    // presented_ is emptied before viewDidAppear, so that callback can present again, and before
    // the status bar update, which must ask this controller and not the dismissed one.
    std::unique_ptr<ViewController> dismissed = std::move(presented_);
    endAppearance(animated);
    window->updateStatusBarAppearance();
    // The dismissed controller may be the one whose code is running, so the window takes it over
    // instead of letting it die here. Everything it presents goes with it through presented_.
    window->retire(std::move(dismissed));
}

}  // namespace platform::ui

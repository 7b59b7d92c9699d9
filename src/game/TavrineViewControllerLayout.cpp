#include <algorithm>
#include <initializer_list>

#include "game/TavrineViewController.h"
#include "platform/ApplicationHost.h"
#include "platform/Platform.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::View;

namespace {

constexpr const char* kPhoneBarImage = "bar_backImage.png";
constexpr const char* kTabletBarImage = "bar_backImage-1024.png";

// One footer view and the gray image laid on the same frame, with y measured from the footer's reference
// line; the offsets of the screen height and system version then move it.
struct FooterFrame {
    View* view;
    View* gray;
    double x;
    double y;
    double width;
    double height;
};

bool isOneOf(double value, std::initializer_list<double> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

void place(View* view, const Rect& frame) {
    if (view)
        view->setFrame(frame);
}

void placeFooter(std::initializer_list<FooterFrame> frames, double shift) {
    for (const FooterFrame& frame : frames) {
        const Rect rect{frame.x, frame.y + shift, frame.width, frame.height};
        place(frame.view, rect);
        place(frame.gray, rect);
    }
}

}  // namespace

// The two idioms' tables. t is 20 from system version 7.0 on, else 0.
struct TavrineViewController::LayoutSteps {
    static void layoutPhone(TavrineViewController& screen, bool initial, const Size& frame, double t);
    static void layoutTablet(TavrineViewController& screen, bool initial, const Size& frame, double t);
    static void setMenuOutFrames(TavrineViewController& screen, const Size& frame, double t);
};

Size TavrineViewController::applicationFrame() const {
    const platform::ui::Window* window = nullptr;
    if (isViewLoaded())
        window = const_cast<TavrineViewController*>(this)->view().window();
    if (!window)
        window = platform::ui::Window::keyWindow();
    if (window) {
        const Rect frame = window->applicationFrame();
        return {frame.width, frame.height};
    }
    const auto& profile = platform::current().deviceProfile;
    const auto* host = platform::current().applicationHost;
    const bool statusBarShown = !host || !host->statusBarHidden();
    return {profile.screenSize.width,
            profile.screenSize.height - (statusBarShown ? platform::DeviceProfile::kStatusBarHeight : 0)};
}

bool TavrineViewController::isPhone() const {
    return platform::current().deviceProfile.idiom == platform::DeviceIdiom::Phone;
}

// Frames are fixed per device idiom, screen height and system version (20 points lower from 7.0 on, where
// the status bar lies over the screen's views).
void TavrineViewController::LayoutSetting(bool initial) {
    const Size frame = applicationFrame();
    const double t = systemVersionValue() >= 7.0f ? 20 : 0;
    if (initial) {
        if (outlets_.reloadGrayImage)
            outlets_.reloadGrayImage->setAlpha(0);
        if (outlets_.supportGrayImage)
            outlets_.supportGrayImage->setAlpha(0);
    }
    if (View* popupBack = companions_.popupBackView.get())
        popupBack->setFrame({0, t, frame.width, frame.height});
    if (isPhone())
        LayoutSteps::layoutPhone(*this, initial, frame, t);
    else
        LayoutSteps::layoutTablet(*this, initial, frame, t);
}

// The web view is sized only on the screen heights the table knows; on others it keeps its frame.
void TavrineViewController::LayoutSteps::layoutPhone(TavrineViewController& screen, bool initial,
                                                     const Size& frame, double t) {
    const double h = frame.height;
    const double f = isOneOf(h, {548, 568, 528}) ? 0 : 88;
    const double g = (isOneOf(h, {548, 568, 480, 460}) ? 0 : 20) - t;
    if (isOneOf(h, {548, 528, 460, 440})) {
        const double height =
            initial ? (systemVersionValue() >= 7.0f ? 400 : 420) : (isOneOf(h, {548, 460}) ? 488 : 508) - f;
        place(screen.outlets_.webView, {0, t, 320, height});
    }
    const Outlets& o = screen.outlets_;
    if (o.toolBackImage)
        o.toolBackImage->setImage(kPhoneBarImage);
    placeFooter(
        {
            {o.toolBackImage, nullptr, 0, 478, 320, 70},
            {o.reloadButton, o.reloadGrayImage, 0, 495, 46, 53},
            {o.firstButton, o.firstGrayImage, 46, 495, 57, 53},
            {o.secondButton, o.secondGrayImage, 103, 495, 57, 53},
            {o.thirdButton, o.thirdGrayImage, 160, 495, 57, 53},
            {o.fourthButton, o.fourthGrayImage, 217, 495, 57, 53},
            {o.supportButton, o.supportGrayImage, 274, 495, 46, 53},
            {o.barLockView, nullptr, 46, 498, 228, 48},
            {o.indicatorView, nullptr, 141, 505, 37, 37},
        },
        -g - f);
    place(o.supportBlankView, {320, t, 320, h});
}

// The tablet's web view is given its narrow frame only while the view still has its interface file's
// size: the screen's resizing then widens it to the screen. A later pass keeps the widened frame, since
// the narrow one would leave two thirds of the screen without the page.
void TavrineViewController::LayoutSteps::layoutTablet(TavrineViewController& screen, bool initial,
                                                      const Size& frame, double t) {
    const double e = (isOneOf(frame.height, {1004, 1024}) ? 0 : 20) - t;
    const Outlets& o = screen.outlets_;
    if (initial)
        place(o.webView, {0, t, 320, 375 - t});
    if (o.toolBackImage)
        o.toolBackImage->setImage(kTabletBarImage);
    placeFooter(
        {
            {o.toolBackImage, nullptr, 0, 885, 1654, 120},
            {o.reloadButton, o.reloadGrayImage, 102, 915, 87, 90},
            {o.firstButton, o.firstGrayImage, 195, 915, 89, 90},
            {o.secondButton, o.secondGrayImage, 290, 915, 89, 90},
            {o.thirdButton, o.thirdGrayImage, 385, 915, 89, 90},
            {o.fourthButton, o.fourthGrayImage, 480, 915, 89, 90},
            {o.supportButton, o.supportGrayImage, 574, 915, 87, 90},
            {o.barLockView, nullptr, 196, 920, 373, 80},
            {o.indicatorView, nullptr, 358, 931, 56, 56},
        },
        -e);
    place(o.supportBlankView, {768, t, 577, frame.height});
}

// The mark keeps the next layout pass from moving a popup sequence on or applying a menu selection; that
// pass clears it.
void TavrineViewController::statusBarFrameWillChange() {
    setStatusBarChangePending(true);
    LayoutSetting(false);
    const Size frame = applicationFrame();
    const double t = systemVersionValue() >= 7.0f ? 20 : 0;
    LayoutSteps::setMenuOutFrames(*this, frame, t);
}

void TavrineViewController::LayoutSteps::setMenuOutFrames(TavrineViewController& screen, const Size& frame,
                                                          double t) {
    const Outlets& o = screen.outlets_;
    if (screen.isPhone()) {
        place(o.supportBlankView, {320, t, 320, frame.height});
        place(o.menuBackView, {0, t, 320, frame.height});
    } else {
        place(o.supportBlankView, {768, t, 577, frame.height});
        place(o.menuBackView, {0, t, 768, frame.height});
    }
}

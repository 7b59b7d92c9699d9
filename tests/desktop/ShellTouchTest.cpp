// The mouse as the finger: presses become touches of the model where its own hit test says, web pages
// get the presses meant for them, and the status bar strip.

#include "ShellTestSupport.h"
#include "platform/Platform.h"
#include "platform/gtk/GtkViewMirrorWidgetSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/WebView.h"

namespace shelltest {
namespace {

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::View;

// An engine whose page is a plain widget with a window of its own, as WebKit's is, counting the presses
// it gets.
class WidgetPageBackend : public platform::WebViewBackend, public platform::GtkViewMirrorWidgetSource {
  public:
    WidgetPageBackend() : widget_(gtk_event_box_new()) {
        g_object_ref_sink(widget_);
        g_signal_connect(widget_, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, int* count) {
                             ++*count;
                             return TRUE;
                         }),
                         &presses);
        g_signal_connect(widget_, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                             cairo_set_source_rgb(cr, 0, 0, 1);
                             cairo_paint(cr);
                             return FALSE;
                         }),
                         nullptr);
    }
    ~WidgetPageBackend() override {
        gtk_widget_destroy(widget_);
        g_object_unref(widget_);
    }

    GtkWidget* mirrorWidget() override { return widget_; }
    void setDelegate(platform::WebViewBackendDelegate*) override {}
    void loadRequest(const platform::UrlRequest&) override {}
    void loadHTMLString(const std::string&, const std::string&) override {}
    void reload() override {}
    void goBack() override {}
    bool canGoBack() const override { return false; }
    void stopLoading() override {}
    bool isLoading() const override { return false; }
    std::string stringByEvaluatingJavaScript(const std::string&) override { return ""; }
    std::string committedUrl() const override { return ""; }
    void setContentOffset(double, double) override {}
    void setBounces(bool) override {}

    int presses = 0;

  private:
    GtkWidget* widget_;
};

class WidgetPageFactory : public platform::WebViewFactory {
  public:
    std::unique_ptr<platform::WebViewBackend> makeWebView() override {
        auto backend = std::make_unique<WidgetPageBackend>();
        last = backend.get();
        made.push_back(last);
        return backend;
    }
    WidgetPageBackend* last = nullptr;
    std::vector<WidgetPageBackend*> made;
};

class ShellTouchTest : public ShellTest {
  protected:
    platform::ui::Button& button(const Rect& frame, int& taps) {
        auto& added = root().view().add(std::make_unique<platform::ui::Button>(frame));
        added.addTouchUpInside([&taps] { ++taps; });
        return added;
    }

    // A click at a point of the model's window, through the X server.
    void clickModel(double x, double y) {
        ASSERT_TRUE(clickWidget(mirror().container(), static_cast<int>(x), static_cast<int>(y)));
    }
};

TEST_F(ShellTouchTest, ClicksReachTheViewTheModelsHitTestPicks) {
    window().setStatusBarHidden(true);
    int back = 0;
    int front = 0;
    int marker = 0;
    button({20, 100, 200, 100}, back);
    auto& frontButton = button({120, 100, 200, 100}, front);
    // A label takes no touches, so the button under it does.
    root().view().add(std::make_unique<platform::ui::Label>(Rect{0, 120, 320, 20})).setText("over");
    button({0, 400, 50, 50}, marker);
    showShell();

    clickModel(60, 150);
    ASSERT_TRUE(waitUntil([&] { return back == 1; }));
    clickModel(170, 130);
    ASSERT_TRUE(waitUntil([&] { return front == 1; }));
    EXPECT_EQ(back, 1) << "the front-most button takes the touch";

    frontButton.setHidden(true);
    ASSERT_TRUE(waitSettled());
    clickModel(170, 150);
    ASSERT_TRUE(waitUntil([&] { return back == 2; })) << "a hidden view takes no touch";

    frontButton.setHidden(false);
    frontButton.setAlpha(0.005);
    ASSERT_TRUE(waitSettled());
    clickModel(170, 150);
    ASSERT_TRUE(waitUntil([&] { return back == 3; })) << "nor does a transparent one";

    // Nothing is hit here; the marker's touch after it shows the click has been handled.
    clickModel(300, 300);
    clickModel(25, 425);
    ASSERT_TRUE(waitUntil([&] { return marker == 1; }));
    EXPECT_EQ(back + front, 4);
}

TEST_F(ShellTouchTest, ThePressIsLetGoOverTheViewItBeganOn) {
    window().setStatusBarHidden(true);
    int first = 0;
    int second = 0;
    button({0, 100, 100, 100}, first);
    button({200, 100, 100, 100}, second);
    showShell();

    ASSERT_TRUE(dragWidget(mirror().container(), 50, 150, 250, 150));
    clickModel(250, 150);
    ASSERT_TRUE(waitUntil([&] { return second == 1; }));
    EXPECT_EQ(first, 0) << "a press that slides off its button touches nothing";
    EXPECT_EQ(second, 1);
}

TEST_F(ShellTouchTest, PressesOnAPageGoToItsWidgetUnlessAViewLiesOverIt) {
    WidgetPageFactory pages;
    linux().services().webViewFactory = &pages;
    linux().install();
    window().setStatusBarHidden(true);
    auto& page = root().view().add(std::make_unique<platform::ui::WebView>(Rect{0, 100, 320, 200}));
    int pageTaps = 0;
    page.setOnTap([&pageTaps] { ++pageTaps; });
    int overTaps = 0;
    auto& over = button({100, 150, 100, 50}, overTaps);
    over.setBackgroundColor(Color::rgba(1, 0, 0, 1));
    showShell();
    ASSERT_NE(pages.last, nullptr);

    clickModel(20, 120);
    ASSERT_TRUE(waitUntil([&] { return pages.last->presses == 1; }));
    clickModel(150, 175);
    ASSERT_TRUE(waitUntil([&] { return overTaps == 1; }));
    EXPECT_EQ(pages.last->presses, 1) << "the view in front of the page takes the press";
    EXPECT_EQ(pageTaps, 0) << "the page's presses are the page's own";

    const auto shot = screenshot();
    EXPECT_TRUE(shot->at(20, 120).near(0, 0, 255)) << "the page shows: " << shot->at(20, 120);
    EXPECT_TRUE(shot->at(150, 175).near(255, 0, 0))
        << "the view in front of it shows over it: " << shot->at(150, 175);
}

// Three pages on one screen, as a notice popup and its second layer lie over the game page: each shows
// where the model puts it and takes the presses where it is in front; a layer at alpha 0 lets them through.
TEST_F(ShellTouchTest, PagesStackedOnOneScreenTakeThePressesWhereTheyAreInFront) {
    WidgetPageFactory pages;
    linux().services().webViewFactory = &pages;
    linux().install();
    window().setStatusBarHidden(true);
    View& screen = root().view();
    screen.add(std::make_unique<platform::ui::WebView>(Rect{0, 0, 320, 400}));
    screen.add(std::make_unique<platform::ui::WebView>(Rect{26, 100, 267, 304}));
    auto& layer = screen.add(std::make_unique<platform::ui::WebView>(Rect{26, 200, 267, 100}));
    showShell();
    ASSERT_EQ(pages.made.size(), 3u);
    const auto presses = [&] {
        std::vector<int> counts;
        for (const auto* page : pages.made)
            counts.push_back(page->presses);
        return counts;
    };
    clickModel(10, 50);
    ASSERT_TRUE(waitUntil([&] { return presses() == std::vector<int>{1, 0, 0}; }));
    clickModel(40, 120);
    ASSERT_TRUE(waitUntil([&] { return presses() == std::vector<int>{1, 1, 0}; }));
    clickModel(40, 250);
    ASSERT_TRUE(waitUntil([&] { return presses() == std::vector<int>{1, 1, 1}; }));
    layer.setAlpha(0);
    ASSERT_TRUE(waitSettled());
    clickModel(40, 250);
    EXPECT_TRUE(waitUntil([&] { return presses() == std::vector<int>{1, 2, 1}; }));
}

TEST_F(ShellTouchTest, StatusBarIsAStripOverTheScreenThatTakesNoTouches) {
    int taps = 0;
    button({0, 0, 320, 480}, taps).setBackgroundColor(Color::rgba(1, 0, 0, 1));
    showShell();
    ASSERT_FALSE(window().isStatusBarHidden());
    ASSERT_TRUE(waitUntil([&] { return gtk_widget_get_mapped(shell().statusBar()); }));
    const GdkRectangle strip = allocationInToplevel(shell().statusBar());
    EXPECT_EQ(strip.y, 0);
    EXPECT_EQ(strip.width, 320);
    EXPECT_EQ(strip.height, 20);

    clickModel(160, 10);
    clickModel(160, 30);
    ASSERT_TRUE(waitUntil([&] { return taps > 0; }));
    EXPECT_EQ(taps, 1) << "the press in the strip touched nothing";

    window().setStatusBarHidden(true);
    ASSERT_TRUE(waitSettled());
    EXPECT_FALSE(gtk_widget_get_visible(shell().statusBar()));
    clickModel(160, 10);
    ASSERT_TRUE(waitUntil([&] { return taps == 2; }));
}

TEST_F(ShellTouchTest, StatusBarIsOpaqueBeforeSystemVersionSeven) {
    struct Case {
        const char* version;
        bool opaque;
    };
    for (const Case& c : {Case{"6.1", true}, Case{"8.1", false}}) {
        platform::DeviceProfile device = profile();
        device.systemVersion = c.version;
        makeWindow(device);
        root().view().setBackgroundColor(Color::rgba(1, 0, 0, 1));
        showShell();
        const auto shot = screenshot();
        const Pixel corner = shot->at(1, 1);
        EXPECT_EQ(corner.near(0, 0, 0), c.opaque) << c.version << " " << corner;
        EXPECT_EQ(corner.near(255, 0, 0), !c.opaque) << c.version << " " << corner;
    }
}

// From version 7 on the bar has no background: its text takes the front screen's style, so that it shows
// on the screen's own colour.
TEST_F(ShellTouchTest, StatusBarTextTakesTheFrontScreensStyle) {
    class Screen : public platform::ui::ViewController {
      public:
        explicit Screen(platform::ui::StatusBarStyle style) : style_(style) {}
        platform::ui::StatusBarStyle preferredStatusBarStyle() const override { return style_; }

      private:
        platform::ui::StatusBarStyle style_;
    };
    struct Case {
        platform::ui::StatusBarStyle style;
        Color background;
    };
    const Case cases[] = {{platform::ui::StatusBarStyle::LightContent, Color::black()},
                          {platform::ui::StatusBarStyle::Default, Color::white()}};
    for (const Case& c : cases) {
        platform::DeviceProfile device = profile();
        device.systemVersion = "8.1";
        makeWindow(device);
        auto screen = std::make_unique<Screen>(c.style);
        screen->view().setBackgroundColor(c.background);
        ASSERT_TRUE(root().presentViewController(std::move(screen), false));
        showShell();
        const auto shot = screenshot();
        // The clock's text in the middle of the strip stands out from the screen's colour.
        const bool light = c.style == platform::ui::StatusBarStyle::LightContent;
        int standingOut = 0;
        for (int y = 2; y < 18; ++y) {
            for (int x = 120; x < 200; ++x) {
                const Pixel p = shot->at(x, y);
                standingOut += light ? p.near(255, 255, 255, 60) : p.near(0, 0, 0, 60);
            }
        }
        EXPECT_GT(standingOut, 20) << (light ? "light" : "dark") << " text";
    }
}

// At the zoom that fits the monitor the whole screen and the title bar stay within reach: a 1080-line
// monitor shows a 4-inch phone in 1010 pixels, a 1024-line one a tablet in 960.
TEST(ShellWindowZoomTest, TheScreenFitsTheMonitorsWorkArea) {
    using Size = platform::ui::Size;
    struct Case {
        Size screen;
        Size workArea;
        double zoom;
    };
    const Case cases[] = {
        {{320, 568}, {1920, 1050}, (1050.0 - 40) / 568},
        {{768, 1024}, {1280, 1000}, (1000.0 - 40) / 1024},
        {{320, 480}, {1920, 1050}, 2},  // not beyond the phone's own two pixels per point
        {{320, 480}, {100, 700}, 0.4},  // not below the smallest window
        {{768, 1024}, {700, 3000}, 700.0 / 768},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(platform::GtkViewMirrorWindow::zoomFitting(c.screen, c.workArea), c.zoom)
            << c.screen.width << "x" << c.screen.height << " on " << c.workArea.width << "x"
            << c.workArea.height;
    }
}

// The window asks to keep the screen's aspect; where it gets another size all the same (a window manager
// that tiles it, say), the screen is zoomed to fit and centred on black. Either way clicks still reach
// the views they are over.
TEST_F(ShellTouchTest, AResizedWindowZoomsTheScreenToFitAndCentresIt) {
    window().setStatusBarHidden(true);
    int taps = 0;
    auto& target = button({10, 20, 100, 50}, taps);
    target.setBackgroundColor(Color::rgba(1, 0, 0, 1));
    showShell();
    struct Case {
        bool keepAspect;
        int width;
        int height;
        double zoom;
        GdkRectangle shown;  // the window's size as it comes
        GdkRectangle box;    // the button in the window's units
    };
    const Case cases[] = {
        {true, 640, 480, 1, {0, 0, 320, 480}, {10, 20, 100, 50}},  // the width gives way to the aspect
        {true, 640, 960, 2, {0, 0, 640, 960}, {20, 40, 200, 100}},
        {false, 640, 480, 1, {0, 0, 640, 480}, {170, 20, 100, 50}},  // wider: bars left and right
        {false, 160, 400, 0.5, {0, 0, 160, 400}, {5, 90, 50, 25}},   // taller: bars above and below
    };
    for (const Case& c : cases) {
        if (!c.keepAspect)
            gtk_window_set_geometry_hints(shell().window(), nullptr, nullptr, GdkWindowHints(0));
        gtk_window_resize(shell().window(), c.width, c.height);
        ASSERT_TRUE(waitUntil([&] {
            return gtk_widget_get_allocated_width(mirror().container()) == c.shown.width &&
                   gtk_widget_get_allocated_height(mirror().container()) == c.shown.height &&
                   mirror().zoom() == c.zoom && mirror().settled();
        })) << c.width
            << "x" << c.height << ": " << gtk_widget_get_allocated_width(mirror().container()) << "x"
            << gtk_widget_get_allocated_height(mirror().container()) << " zoom " << mirror().zoom();
        const GdkRectangle box = allocationInToplevel(mirror().nodeFor(target)->box());
        EXPECT_EQ(box.x, c.box.x);
        EXPECT_EQ(box.y, c.box.y);
        EXPECT_EQ(box.width, c.box.width);
        EXPECT_EQ(box.height, c.box.height);
        const int before = taps;
        ASSERT_TRUE(clickWidget(mirror().container(), box.x + box.width / 2, box.y + box.height / 2));
        EXPECT_TRUE(waitUntil([&] { return taps == before + 1; })) << c.width << "x" << c.height;
        const auto shot = screenshot();
        EXPECT_TRUE(shot->at(box.x + 2, box.y + 2).near(255, 0, 0));
        if (!c.keepAspect) {
            EXPECT_TRUE(shot->at(1, 1).near(0, 0, 0)) << "the bars are black";
        }
    }
}

}  // namespace
}  // namespace shelltest

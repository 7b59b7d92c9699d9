/*
 * Checks the JSON dump of a window and the look-up of views by path. Both work on one tree built
 * by the fixture: a screen "Top" presented over "Below", with a panel that holds an image view and
 * a hidden label, and next to the panel the view of a child controller "Menu". Two views share the
 * outlet name "logo" at different depths, and the label has a tag but no outlet, which lets the
 * tests see which view wins and what is left out.
 */
#include <nlohmann/json.hpp>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewDump.h"
#include "unit/platform/ui/UiTest.h"

namespace platform::ui::test {
namespace {

using nlohmann::json;

class NamedScreen : public ViewController {
  public:
    explicit NamedScreen(std::string name) : name_(std::move(name)) {}
    std::string className() const override { return name_; }

  private:
    std::string name_;
};

class Dump : public UiTest {
  protected:
    Dump() {
        window.setRootViewController(std::make_unique<NamedScreen>("Below"));
        window.makeKeyAndVisible();
        auto top = std::make_unique<NamedScreen>("Top");
        screen = top.get();
        window.rootViewController()->presentViewController(std::move(top), false);
        // Finishes what the presentation queued, so the tests start from a settled window.
        loop.runUntilIdle();
        panel = &screen->view().add(std::make_unique<View>(Rect{10, 20, 100, 100}));
        panel->setOutletName("panel");
        logo = &panel->add(std::make_unique<ImageView>(Rect{5, 5, 50, 50}));
        logo->setOutletName("logo");
        logo->setImage("no_such_image.png");
        auto& hidden = panel->add(std::make_unique<Label>(Rect{0, 60, 100, 20}));
        hidden.setText("secret");
        hidden.setTag(7);
        hidden.setHidden(true);
        menu.view().setOutletName("menuRoot");
        screen->view().addSubview(menu);
        // This logo lies one level deeper than the panel's. From the screen's view the way is menu
        // view, unnamed view, logo, against panel, logo; a bare "logo" therefore finds the
        // panel's.
        menuLogo = &menu.view().add(std::make_unique<View>()).add(std::make_unique<View>());
        menuLogo->setOutletName("logo");
    }

    Window window;
    NamedScreen* screen = nullptr;
    // Held by the fixture, since adding it to the screen's view does not hand over the controller.
    NamedScreen menu{"Menu"};
    View* panel = nullptr;
    ImageView* logo = nullptr;
    View* menuLogo = nullptr;
};

TEST_F(Dump, ShowsTheScreensAndTheirVisibleViewsInWindowCoordinates) {
    // The clock is not advanced afterwards, so the dump catches the animation while it still runs.
    View::animate(1, [&] { logo->setAlpha(0.5); });
    const json dump = ViewDump::toJson(window);
    EXPECT_EQ(dump["statusBarHidden"], false);
    ASSERT_EQ(dump["screens"].size(), 2u);
    // The comparison is with the whole object: a covered screen is listed by its controller and
    // `onScreen` alone, without a view tree.
    EXPECT_EQ(dump["screens"][0], (json{{"controller", "Below"}, {"onScreen", false}}));
    const json& top = dump["screens"][1];
    EXPECT_EQ(top["controller"], "Top");
    const json& panelJson = top["view"]["subviews"][0];
    EXPECT_EQ(panelJson["outlet"], "panel");
    ASSERT_EQ(panelJson["subviews"].size(), 1u);  // the hidden label is left out
    const json& logoJson = panelJson["subviews"][0];
    // The logo's {5, 5} is relative to a panel at {10, 20}, which gives {15, 25} in the window;
    // the size stays as it is.
    EXPECT_EQ(logoJson["frame"], json::array({15, 25, 50, 50}));
    EXPECT_EQ(logoJson["image"], "no_such_image.png");
    EXPECT_EQ(logoJson["imageMissing"], true);
    EXPECT_EQ(logoJson["animating"], true);
    EXPECT_EQ(top["view"]["subviews"][1]["controller"], "Menu");
    ASSERT_EQ(dump["animations"].size(), 1u);
    EXPECT_EQ(dump["animations"][0]["changes"][0]["view"], "ImageView logo");

    // With `true` as the second argument hidden views are dumped too, so the label turns up at
    // index 1, behind the logo.
    const json everything = ViewDump::toJson(window, true);
    const json& label = everything["screens"][1]["view"]["subviews"][0]["subviews"][1];
    EXPECT_EQ(label["text"], "secret");
    EXPECT_EQ(label["hidden"], true);
    EXPECT_EQ(label["tag"], 7);
}

// Slashes separate the steps of a path, and a step may skip views that have no name:
// "Top/Menu/logo" passes over the unnamed view in between. Hidden views are found as well, as
// "tag:7" shows. A step that matches nothing, or a tag that is not a number, gives nullptr.
TEST_F(Dump, PathsFindViewsByScreenOutletControllerAndTag) {
    struct Case {
        const char* path;
        const View* expected;
    };
    const Case cases[] = {
        {"Top/panel/logo", logo},
        {"panel", panel},
        {"logo", logo},  // shallower than the menu's logo
        {"Top/Menu/logo", menuLogo},
        {"tag:7", panel->subviews()[1].get()},
        {"Below", &window.rootViewController()->view()},
        {"Top/nothing", nullptr},
        {"tag:x", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ViewDump::find(window, c.path), c.expected);
    }
}

TEST_F(Dump, TextThatIsNotUtf8DoesNotBreakTheDump) {
    // The byte 0xff occurs in no valid UTF-8 text, and nlohmann::json by default throws when it
    // serialises such a string. The dump has to come out all the same, with the readable part of
    // the name in it.
    logo->setImage("bad\xff");
    EXPECT_NE(ViewDump::toText(window).find("bad"), std::string::npos);
}

}  // namespace
}  // namespace platform::ui::test

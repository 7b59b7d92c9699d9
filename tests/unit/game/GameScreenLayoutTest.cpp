/*
 * Checks where the game screen puts its views on two phone sizes and a tablet. A table-driven test
 * loads the view without presenting it and compares the frames with one row per device. The other
 * two fixtures present the screen, flip the status bar and check the layout pass which that change
 * triggers. Expected frames are written as absolute numbers, so a change in the layout code needs
 * the matching rows and literals changed too.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"
#include "unit/game/GameScreenFixture.h"

using platform::ui::Rect;

namespace game_test {
namespace {

// One device and the frames expected on it. On the phone rows the buttons end at the bottom of the
// area: with a 20 point status bar and height 548, 515 + 53 = 568 = 20 + 548.
struct LayoutCase {
    const char* name;
    const char* device;
    const char* systemVersion;
    Rect webView;
    double barY;
    double buttonY;
    // Outlets with their own full frame, keyed by outlet name. Each row lists just the ones to
    // check on that device.
    std::map<std::string, Rect> others;
};

const LayoutCase kLayoutCases[] = {
    {"phone 4 inch system 8 height 548",
     "phone-4in",
     "8.1",
     {0, 20, 320, 400},
     498,
     515,
     {{"firstButton", {46, 515, 57, 53}},
      {"fourthGrayImage", {217, 515, 57, 53}},
      {"supportButton", {274, 515, 46, 53}},
      {"barLockView", {46, 518, 228, 48}},
      {"indicatorView", {141, 525, 37, 37}},
      {"supportBlankView", {320, 20, 320, 548}}}},
    {"phone 3.5 inch system 6 height 460",
     "phone",
     "6.1.3",
     {0, 0, 320, 420},
     390,
     407,
     {{"reloadGrayImage", {0, 407, 46, 53}},
      {"secondButton", {103, 407, 57, 53}},
      {"barLockView", {46, 410, 228, 48}},
      {"indicatorView", {141, 417, 37, 37}},
      {"supportBlankView", {320, 0, 320, 460}}}},
    {"tablet system 8 height 1004",
     "tablet",
     "8.1",
     {0, 20, 320, 355},
     905,
     935,
     {{"toolBackImage", {0, 905, 1654, 120}},
      {"reloadButton", {102, 935, 87, 90}},
      {"thirdButton", {385, 935, 89, 90}},
      {"supportGrayImage", {574, 935, 87, 90}},
      {"barLockView", {196, 940, 373, 80}},
      {"indicatorView", {358, 951, 56, 56}},
      {"supportBlankView", {768, 20, 577, 1004}}}},
};

// The device and system version go to the fixture's constructor, because the fake platform is
// built from them before the test body runs.
class GameScreenLayoutTest : public GameScreenFixture, public ::testing::WithParamInterface<LayoutCase> {
  protected:
    GameScreenLayoutTest()
        : GameScreenFixture(
              defaultOptions().withDevice(GetParam().device).withSystemVersion(GetParam().systemVersion)) {}

    // A missing outlet fails the test under its name and yields an empty frame, so the remaining
    // outlets are still checked.
    Rect frameOf(const std::string& outlet) {
        platform::ui::View* view = screen->outlet<platform::ui::View>(outlet);
        EXPECT_NE(view, nullptr) << outlet;
        return view ? view->frame() : Rect{};
    }

    // Owns the screen, which is not handed to a presenter here; the raw pointer below only borrows
    // it.
    std::unique_ptr<TavrineViewController> owned;
    TavrineViewController* screen = nullptr;
};

// The frames as the view load leaves them, before the presentation sizes the screen to the window.
TEST_P(GameScreenLayoutTest, ViewLoadSetsTheTableFrames) {
    const LayoutCase& c = GetParam();
    makeWindow();
    owned = makeScreen();
    screen = owned.get();
    // Called for its side effect: asking for the view loads it, and the load sets the frames.
    screen->view();

    EXPECT_EQ(frameOf("webView"), c.webView);
    EXPECT_EQ(frameOf("toolBackImage").y, c.barY);
    // These slots share one top edge, so only y is compared; the name in the message tells which
    // one is off.
    for (const char* slot : {"reloadButton", "firstButton", "secondButton", "thirdButton", "fourthButton",
                             "supportButton", "reloadGrayImage", "firstGrayImage", "supportGrayImage"})
        EXPECT_EQ(frameOf(slot).y, c.buttonY) << slot;
    for (const auto& [outlet, frame] : c.others)
        EXPECT_EQ(frameOf(outlet), frame) << outlet;
}

INSTANTIATE_TEST_SUITE_P(Devices, GameScreenLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return testName(info.param.name); });

class GameScreenStatusBarTest : public GameScreenFixture {};

// The change is announced while the old frame still holds: the status bar shows, so the height is 548.
TEST_F(GameScreenStatusBarTest, ChangeLaysTheScreenOutAgainAndMarksItPending) {
    show();
    // The flag belongs to the class, not to the screen, so it is cleared first to show that the
    // change below sets it.
    TavrineViewController::setStatusBarChangePending(false);
    ASSERT_EQ(game->outlets().webView->frame(), (Rect{0, 20, 320, 488}));
    // Both frames are spoiled on purpose. Finding them right afterwards proves that a new layout
    // pass ran.
    game->outlets().webView->setFrame({0, 20, 320, 100});
    game->outlets().menuBackView->setFrame({});

    window->setStatusBarHidden(true);

    EXPECT_TRUE(TavrineViewController::statusBarChangePending());
    const auto& o = game->outlets();
    EXPECT_EQ(o.webView->frame(), (Rect{0, 20, 320, 488}));
    EXPECT_EQ(o.toolBackImage->frame(), (Rect{0, 498, 320, 70}));
    EXPECT_EQ(o.supportBlankView->frame(), (Rect{320, 20, 320, 548}));
    EXPECT_EQ(o.menuBackView->frame(), (Rect{0, 20, 320, 548}));
}

// A later pass on the tablet keeps the web view at the width the screen gave it.
class GameScreenTabletStatusBarTest : public GameScreenFixture {
  protected:
    GameScreenTabletStatusBarTest() : GameScreenFixture(defaultOptions().withDevice("tablet")) {}
};

TEST_F(GameScreenTabletStatusBarTest, ChangeKeepsTheWideWebView) {
    show();
    // Presentation has widened the web view from the 320 of the view load to the full 768. A pass
    // that reused the load's table would shrink it again.
    ASSERT_EQ(game->outlets().webView->frame(), (Rect{0, 20, 768, 899}));
    window->setStatusBarHidden(true);
    EXPECT_EQ(game->outlets().webView->frame(), (Rect{0, 20, 768, 899}));
    EXPECT_EQ(game->outlets().menuBackView->frame(), (Rect{0, 20, 768, 1004}));
    EXPECT_EQ(game->outlets().toolBackImage->frame(), (Rect{0, 905, 1654, 120}));
}

}  // namespace
}  // namespace game_test

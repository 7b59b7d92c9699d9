/*
 * Checks which view takes a touch and how points convert between views. Each table case builds a
 * fresh Scene, applies one change to it and compares the outlet name of the hit view with the
 * expected one. A second test adds a scroll view, where clipping and the content offset also
 * count.
 */
#include <functional>

#include "platform/ui/ScrollView.h"
#include "unit/platform/ui/UiTest.h"

namespace platform::ui::test {
namespace {

// Back to front: "back" fills the root, "front" lies over it with "inner" inside, "spill" hangs out of
// front's right edge.
struct Scene {
    // Frames are relative to the parent. In root coordinates inner covers 110 to 130 both ways,
    // and spill covers x 190 to 230 and y 140 to 160, while front ends at x 200.
    View root{Rect{0, 0, 320, 480}};
    View* back = nullptr;
    View* front = nullptr;
    View* inner = nullptr;
    View* spill = nullptr;

    Scene() {
        // The order of adding sets the depth, so back must come before front.
        back = &root.addSubview(named(Rect{0, 0, 320, 480}, "back"));
        front = &root.addSubview(named(Rect{100, 100, 100, 100}, "front"));
        inner = &front->addSubview(named(Rect{10, 10, 20, 20}, "inner"));
        spill = &front->addSubview(named(Rect{90, 40, 40, 20}, "spill"));
    }
    static std::unique_ptr<View> named(const Rect& frame, const char* outlet) {
        auto view = std::make_unique<View>(frame);
        view->setOutletName(outlet);
        return view;
    }
};

class HitTest : public UiTest {};

TEST_F(HitTest, FrontMostViewThatTakesTouchesWins) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        Point point;
        const char* expected;
    };
    // The point (150, 150) lies in front alone, and (115, 115) lies in inner, so the second also
    // shows whether a subtree is skipped with its parent. Both (210, 150) and (195, 150) are
    // inside spill, but only the latter is inside front. Halved about its centre at 150, front
    // covers 125 to 175, which leaves out 110. The point 130 maps back to 150 - 20 / 0.5 = 110,
    // the very corner of inner, so the top left edge counts as inside.
    const Case cases[] = {
        {"plain", [](Scene&) {}, {150, 150}, "front"},
        {"into a subview", [](Scene&) {}, {115, 115}, "inner"},
        {"hidden", [](Scene& s) { s.front->setHidden(true); }, {150, 150}, "back"},
        {"hidden hides the subtree", [](Scene& s) { s.front->setHidden(true); }, {115, 115}, "back"},
        {"nearly transparent", [](Scene& s) { s.front->setAlpha(0.009); }, {115, 115}, "back"},
        {"alpha 0.01 still takes touches", [](Scene& s) { s.front->setAlpha(0.01); }, {150, 150}, "front"},
        {"not interactive", [](Scene& s) { s.front->setUserInteractionEnabled(false); }, {115, 115}, "back"},
        {"a non-interactive subview lets its parent take it",
         [](Scene& s) { s.inner->setUserInteractionEnabled(false); },
         {115, 115},
         "front"},
        {"animating", [](Scene& s) { View::animate(1, [&] { s.front->setAlpha(1); }); }, {115, 115}, "back"},
        {"outside the bounds reaches no subview", [](Scene&) {}, {210, 150}, "back"},
        {"inside the bounds a spilling subview takes it", [](Scene&) {}, {195, 150}, "spill"},
        {"z-order", [](Scene& s) { s.root.bringSubviewToFront(*s.back); }, {150, 150}, "back"},
        {"sent to the back", [](Scene& s) { s.root.sendSubviewToBack(*s.front); }, {150, 150}, "back"},
        {"scaled about the centre, outside",
         [](Scene& s) { s.front->setTransform(Transform::scale(0.5, 0.5)); },
         {110, 110},
         "back"},
        {"scaled about the centre, inside",
         [](Scene& s) { s.front->setTransform(Transform::scale(0.5, 0.5)); },
         {130, 130},
         "inner"},
        {"scaled to nothing",
         [](Scene& s) { s.front->setTransform(Transform::scale(0, 0)); },
         {150, 150},
         "back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case keeps one change from leaking into the next.
        Scene scene;
        c.change(scene);
        View* hit = scene.root.hitTest(c.point);
        // The root fills the whole area and is never changed itself, so some view must be hit.
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->outletName(), c.expected);
    }
}

TEST_F(HitTest, ScrolledContentAndConversionsFollowTheOffset) {
    View root(Rect{0, 0, 320, 480});
    auto& scroll = root.add(std::make_unique<ScrollView>(Rect{0, 100, 320, 200}));
    auto& item = scroll.add(std::make_unique<View>(Rect{0, 300, 100, 50}));
    // Unscrolled, the item would lie at y 100 + 300 = 400 to 450, which contains 420, but the
    // scroll view ends at 300.
    EXPECT_NE(root.hitTest({50, 420}), &item);  // below the scroll view: its content does not show there
    scroll.setContentOffset({0, 250});
    // The offset moves the item up to y 100 + 300 - 250 = 150, so 160 is 10 below its top edge.
    // The two conversions below use the same sum in both directions.
    EXPECT_EQ(root.hitTest({50, 160}), &item);
    EXPECT_EQ(item.convertPointToWindow({0, 0}), (Point{0, 150}));
    EXPECT_EQ(item.convertPointFromWindow({10, 160}), (Point{10, 10}));
}

}  // namespace
}  // namespace platform::ui::test

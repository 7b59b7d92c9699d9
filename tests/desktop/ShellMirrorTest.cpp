// The view mirror: the model's tree as GTK widgets, their geometry, visibility, z-order and look.

#include <gdk/gdkkeysyms.h>

#include <cmath>
#include <functional>

#include "ShellTestSupport.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/gtk/GtkViewMirrorFace.h"
#include "platform/gtk/GtkViewMirrorImages.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewDump.h"

namespace shelltest {
namespace {

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::View;

// The tests build a tree in the model, show the shell and compare the GTK widgets with it. After a
// later change to the model they wait for the mirror before looking at the widgets again, because
// the widgets follow in a pass of their own.
class ShellMirrorTest : public ShellTest {
  protected:
    template <typename T = View>
    T& add(View& parent, const Rect& frame, Color background = Color::clear()) {
        // The parent takes ownership, and the returned reference is good for as long as the view
        // lives. T has to be constructible from a frame alone.
        auto view = std::make_unique<T>(frame);
        view->setBackgroundColor(background);
        return parent.add(std::move(view));
    }

    GtkWidget* boxOf(const View& view) {
        platform::GtkViewMirrorNode* node = mirror().nodeFor(view);
        // A view that the mirror has no node for gives null.
        return node ? node->box() : nullptr;
    }

    // The box's place on screen against the model's own idea of the view's place in the window.
    void expectPlaced(const View& view) {
        GtkWidget* box = boxOf(view);
        ASSERT_NE(box, nullptr) << platform::ui::ViewDump::describe(view);
        const GdkRectangle shown = allocationInToplevel(box);
        // This takes in the frames, scroll offsets and transforms of the superviews: with the
        // screen at the origin, an image at 20, 10 in a panel at 10, 40 is expected at 30, 50.
        const Rect model = view.convertRectToWindow(view.bounds());
        // Allocations are whole pixels, so fractions of the model's values are cut off before the
        // comparison.
        EXPECT_EQ(shown.x, static_cast<int>(model.x)) << platform::ui::ViewDump::describe(view);
        EXPECT_EQ(shown.y, static_cast<int>(model.y)) << platform::ui::ViewDump::describe(view);
        EXPECT_EQ(shown.width, static_cast<int>(model.width)) << platform::ui::ViewDump::describe(view);
        EXPECT_EQ(shown.height, static_cast<int>(model.height)) << platform::ui::ViewDump::describe(view);
    }

    std::vector<GtkWidget*> childBoxes(const View& parent) {
        std::vector<GtkWidget*> boxes;
        GList* children = gtk_container_get_children(GTK_CONTAINER(boxOf(parent)));
        for (GList* item = children; item; item = item->next) {
            // Views have GtkFixed boxes. Other children of the container are left out, so that the
            // counts and orders below are those of subviews.
            if (GTK_IS_FIXED(item->data))
                boxes.push_back(GTK_WIDGET(item->data));
        }
        // Frees the list alone; the widgets still belong to the container.
        g_list_free(children);
        return boxes;
    }
};

TEST_F(ShellMirrorTest, TreeShowsAsWidgetsAtTheModelsFrames) {
    View& screen = root().view();
    View& panel = add(screen, {10, 40, 200, 100}, Color::white());
    View& image = add<platform::ui::ImageView>(panel, {20, 10, 50, 30});
    auto& scroll = add<platform::ui::ScrollView>(screen, {0, 200, 320, 100});
    // The content moves up by 30: the view at 40 inside the scroll view at 200 shows at 200 + 40 -
    // 30 = 210. With the offset back at 0 it shows at 240.
    scroll.setContentOffset({0, 30});
    View& scrolled = add(scroll, {10, 40, 20, 20});
    View& scaled = add(screen, {100, 300, 100, 60});
    scaled.setTransform(platform::ui::Transform::scale(0.5, 0.5));
    // The superview's scale applies to its subtree too: these 50 by 30 points have to show as 25
    // by 15.
    View& insideScaled = add(scaled, {0, 0, 50, 30});
    showShell();

    for (const View* view :
         {&screen, &panel, &image, static_cast<View*>(&scroll), &scrolled, &scaled, &insideScaled})
        expectPlaced(*view);

    // Moving a superview carries its subtree along.
    panel.setFrame({30, 60, 200, 100});
    scroll.setContentOffset({0, 0});
    ASSERT_TRUE(waitSettled());
    expectPlaced(panel);
    expectPlaced(image);
    expectPlaced(scrolled);
}

TEST_F(ShellMirrorTest, HiddenAlphaAndRemovalReachTheWidgets) {
    View& screen = root().view();
    View& faded = add(screen, {0, 0, 50, 50});
    faded.setAlpha(0.25);
    View& hidden = add(screen, {0, 60, 50, 50});
    hidden.setHidden(true);
    View& removed = add(screen, {0, 120, 50, 50});
    showShell();

    // GTK keeps the opacity in 8 bits, so 0.25 comes back as 64/255, about 0.251.
    EXPECT_NEAR(gtk_widget_get_opacity(boxOf(faded)), 0.25, 0.01);
    EXPECT_FALSE(gtk_widget_get_visible(boxOf(hidden)));
    EXPECT_TRUE(gtk_widget_get_visible(boxOf(removed)));
    // The hidden view still has its box and counts among the three; only removal from the tree
    // takes a box away.
    EXPECT_EQ(childBoxes(screen).size(), 3u);

    hidden.setHidden(false);
    removed.removeFromSuperview();
    ASSERT_TRUE(waitSettled());
    EXPECT_TRUE(gtk_widget_get_visible(boxOf(hidden)));
    EXPECT_EQ(childBoxes(screen).size(), 2u);
}

TEST_F(ShellMirrorTest, BoxesFollowTheModelsZOrder) {
    View& screen = root().view();
    View& back = add(screen, {0, 0, 50, 50});
    View& middle = add(screen, {0, 0, 50, 50});
    View& front = add(screen, {0, 0, 50, 50});
    showShell();
    EXPECT_EQ(childBoxes(screen), (std::vector<GtkWidget*>{boxOf(back), boxOf(middle), boxOf(front)}));

    // Bringing back to the front gives middle, front, back. The insertion at index 0 then puts the
    // new view beneath them, and the boxes have to be reordered without waiting for a new showing
    // of the shell.
    screen.bringSubviewToFront(back);
    auto inserted = std::make_unique<View>(Rect{0, 0, 10, 10});
    View& bottom = screen.insertSubviewAtIndex(std::move(inserted), 0);
    ASSERT_TRUE(waitSettled());
    EXPECT_EQ(childBoxes(screen),
              (std::vector<GtkWidget*>{boxOf(bottom), boxOf(middle), boxOf(front), boxOf(back)}));
}

TEST_F(ShellMirrorTest, AnimationsMoveOnTheFrameClock) {
    View& screen = root().view();
    View& moving = add(screen, {0, 100, 40, 40}, Color::black());
    moving.setAlpha(0);
    showShell();

    View::animate(0.6, [&] {
        moving.setAlpha(1);
        moving.setFrame({200, 100, 40, 40});
    });
    EXPECT_EQ(moving.alpha(), 1.0) << "the model holds the end value at once";
    double seenAlpha = 0;
    int seenX = 0;
    // Looks for one moment at which both values are well between start and end, 0 to 1 for alpha
    // and 0 to 200 for x. A jump to the end would never meet this, and neither would moving one
    // value after the other.
    ASSERT_TRUE(waitUntil([&] {
        seenAlpha = gtk_widget_get_opacity(boxOf(moving));
        seenX = allocationInToplevel(boxOf(moving)).x;
        return seenAlpha > 0.05 && seenAlpha < 0.95 && seenX > 5 && seenX < 195;
    }));
    // The end values are compared only when the animation is over and the last pass has been made.
    ASSERT_TRUE(waitUntil([&] { return !mirror().moving() && mirror().settled(); }));
    EXPECT_DOUBLE_EQ(gtk_widget_get_opacity(boxOf(moving)), 1.0);
    expectPlaced(moving);
}

TEST_F(ShellMirrorTest, FacesDrawBackgroundsCornersAndAlpha) {
    View& screen = root().view();
    screen.setBackgroundColor(Color::white());
    View& rounded = add(screen, {50, 100, 100, 100}, Color::rgba(1, 0, 0, 1));
    rounded.setCornerRadius(30);
    View& half = add(screen, {200, 100, 100, 100}, Color::rgba(1, 0, 0, 1));
    half.setAlpha(0.5);
    showShell();

    const auto shot = screenshot();
    ASSERT_TRUE(shot->valid());
    EXPECT_TRUE(shot->at(100, 150).near(255, 0, 0)) << shot->at(100, 150);
    // The rounding's centre is at 80, 130. This point lies about 39.6 from it, outside the radius
    // of 30, so the white screen shows.
    EXPECT_TRUE(shot->at(52, 102).near(255, 255, 255)) << "a rounded corner shows what lies beneath";
    // Red at half alpha over white keeps red at 255 and brings green and blue halfway up, to about
    // 128.
    EXPECT_TRUE(shot->at(250, 150).near(255, 128, 128)) << shot->at(250, 150);
    EXPECT_TRUE(shot->at(10, 300).near(255, 255, 255)) << shot->at(10, 300);
}

TEST_F(ShellMirrorTest, LabelsFollowTheirAlignment) {
    View& screen = root().view();
    screen.setBackgroundColor(Color::white());
    // Three narrow letters fill only a small part of a label 300 wide, so the outer thirds tell
    // the alignments apart: left marks the first, right the last, and centred text neither.
    struct Case {
        platform::ui::TextAlignment alignment;
        bool inLeftThird;
        bool inRightThird;
    };
    const Case cases[] = {{platform::ui::TextAlignment::Left, true, false},
                          {platform::ui::TextAlignment::Center, false, false},
                          {platform::ui::TextAlignment::Right, false, true}};
    std::vector<platform::ui::Label*> labels;
    double y = 40;
    for (const Case& c : cases) {
        auto& label = add<platform::ui::Label>(screen, {0, y, 300, 30});
        label.setText("iii");
        label.setTextAlignment(c.alignment);
        labels.push_back(&label);
        y += 50;
    }
    showShell();

    const auto shot = screenshot();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const int top = static_cast<int>(labels[i]->frame().y);
        EXPECT_EQ(shot->darkPixels(0, top, 100, 30) > 0, cases[i].inLeftThird) << "label " << i;
        EXPECT_EQ(shot->darkPixels(200, top, 100, 30) > 0, cases[i].inRightThird) << "label " << i;
        // Guards the centred case, where a label that drew nothing would pass the two checks
        // above.
        EXPECT_GT(shot->darkPixels(0, top, 300, 30), 0) << "label " << i;
    }
}

TEST_F(ShellMirrorTest, ProgressBarShowsItsTints) {
    auto& bar = add<platform::ui::ProgressView>(root().view(), {20, 100, 200, 10});
    bar.setProgressTintColor(Color::rgba(0, 1, 0, 1));
    bar.setTrackTintColor(Color::rgba(0, 0, 1, 1));
    bar.setProgress(0.5);
    showShell();

    const auto shot = screenshot();
    // The bar runs from 20 to 220 and is half full, so the fill ends at 120: 70 lies in the
    // progress colour, 170 in the track. At full progress 170 changes colour as well.
    EXPECT_TRUE(shot->at(70, 105).near(0, 255, 0)) << shot->at(70, 105);
    EXPECT_TRUE(shot->at(170, 105).near(0, 0, 255)) << shot->at(170, 105);

    bar.setProgress(1);
    ASSERT_TRUE(waitSettled());
    EXPECT_TRUE(screenshot()->at(170, 105).near(0, 255, 0));
}

TEST_F(ShellMirrorTest, ButtonsShowTheImageOfTheirState) {
    root().view().setBackgroundColor(Color::white());
    auto& button = add<platform::ui::Button>(root().view(), {20, 100, 100, 100});
    button.setImage("reloadIcon.png");
    button.setImage("reloadGrayIcon.png", platform::ui::ControlState::Disabled);
    showShell();
    const auto enabled = screenshot();
    // Counts the pixels that are clearly not white. The threshold is far below the button's 10000
    // pixels, as the picture is not stretched to fill it.
    int drawn = 0;
    for (int y = 100; y < 200; ++y) {
        for (int x = 20; x < 120; ++x)
            drawn += enabled->at(x, y).near(255, 255, 255, 8) ? 0 : 1;
    }
    EXPECT_GT(drawn, 500) << "the normal picture shows, centred at its own size";

    button.setEnabled(false);
    ASSERT_TRUE(waitSettled());
    const auto disabled = screenshot();
    // Compared pixel by pixel with the first shot, since two pictures of the same shape would give
    // the same count of drawn pixels.
    int differing = 0;
    for (int y = 100; y < 200; ++y) {
        for (int x = 20; x < 120; ++x) {
            const Pixel a = enabled->at(x, y);
            differing += disabled->at(x, y).near(a.red, a.green, a.blue, 8) ? 0 : 1;
        }
    }
    EXPECT_GT(differing, 100) << "the disabled state's picture replaces the normal one";
}

TEST_F(ShellMirrorTest, SpinnerKeepsTheMirrorDrawingUntilItStops) {
    auto& spinner = add<platform::ui::ActivityIndicatorView>(root().view(), {100, 100, 40, 40});
    showShell();
    spinner.startAnimating();
    // A turning spinner counts as movement, so the mirror cannot settle before stopAnimating.
    ASSERT_TRUE(waitUntil([&] { return mirror().moving(); }));
    spinner.stopAnimating();
    EXPECT_TRUE(waitUntil([&] { return mirror().settled(); }));
    EXPECT_FALSE(gtk_widget_get_visible(boxOf(spinner))) << "a stopped spinner hides";
}

// The run loop's clock in whole spinner steps since its start, as the face counts them.
long spinnerSteps() {
    // One unit of the clock is a full turn of kSpinnerSpokes steps. Rounding down gives moments
    // within the same step the same number.
    return static_cast<long>(
        std::floor(platform::current().runLoop->now() * platform::GtkViewMirrorFace::kSpinnerSpokes));
}

TEST_F(ShellMirrorTest, ATurningSpinnerIsDrawnOnlyWhenItsLeadingSpokeMovesOn) {
    auto& spinner = add<platform::ui::ActivityIndicatorView>(root().view(), {100, 100, 40, 40});
    showShell();
    spinner.startAnimating();
    ASSERT_TRUE(waitUntil([&] { return mirror().moving(); }));
    std::vector<long> drawnAt;
    GtkWidget* face = mirror().nodeFor(spinner)->face();
    // Runs ahead of the face's own drawing and notes the step of each draw. FALSE lets the drawing
    // go on; TRUE would stop it there.
    const gulong handler = g_signal_connect(
        face, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, std::vector<long>* steps) -> gboolean {
            steps->push_back(spinnerSteps());
            return FALSE;
        }),
        &drawnAt);
    // Taken while the spinner is already turning, so that an equal count after six draws shows
    // that only the face was redrawn.
    const std::uint64_t passes = mirror().passes();
    ASSERT_TRUE(waitUntil([&] { return drawnAt.size() >= 6; }));
    g_signal_handler_disconnect(face, handler);
    EXPECT_EQ(mirror().passes(), passes) << "the turn needs no pass of the tree";
    // One draw per step, and the odd draw of the window itself.
    EXPECT_LE(static_cast<long>(drawnAt.size()), drawnAt.back() - drawnAt.front() + 2);
}

TEST_F(ShellMirrorTest, ASpinnerOutOfSightMakesNoFrames) {
    struct Case {
        const char* name;
        // Called with true to take the spinner out of sight and with false to undo it, so the next
        // case starts with the spinner in view.
        std::function<void(View& holder, bool away)> put;
    };
    const Case cases[] = {
        {"a hidden superview", [](View& holder, bool away) { holder.setHidden(away); }},
        {"a transparent superview", [](View& holder, bool away) { holder.setAlpha(away ? 0 : 1); }},
        {"an iconified window", [&](View&, bool away) { iconify(away); }},
    };
    View& holder = add(root().view(), {50, 50, 200, 200});
    auto& spinner = add<platform::ui::ActivityIndicatorView>(holder, {80, 80, 40, 40});
    showShell();
    spinner.startAnimating();
    for (const Case& c : cases) {
        ASSERT_TRUE(waitUntil([&] { return mirror().moving(); })) << c.name;
        c.put(holder, true);
        // The spinner was not stopped, and yet the mirror comes to rest because nothing of it can
        // be seen. Back in sight it turns again without another startAnimating.
        EXPECT_TRUE(waitSettled()) << c.name;
        EXPECT_FALSE(mirror().moving()) << c.name;
        c.put(holder, false);
        EXPECT_TRUE(waitUntil([&] { return mirror().moving(); })) << c.name << ", back in sight";
    }
}

// Needs no shell or window, as placeImage works from the mode and the two sizes alone.
TEST(ShellMirrorFaceTest, ImagesArePlacedByTheirContentMode) {
    using platform::ui::ContentMode;
    struct Case {
        ContentMode mode;
        Rect expected;
    };
    // A 100x50 picture in a 200x200 view.
    const Case cases[] = {
        {ContentMode::ScaleToFill, {0, 0, 200, 200}},
        {ContentMode::ScaleAspectFit, {0, 50, 200, 100}},
        {ContentMode::ScaleAspectFill, {-100, 0, 400, 200}},
        {ContentMode::Center, {50, 75, 100, 50}},
        {ContentMode::TopLeft, {0, 0, 100, 50}},
        {ContentMode::BottomRight, {100, 150, 100, 50}},
    };
    for (const Case& c : cases) {
        // Fit takes the smaller of 200/100 and 200/50, so factor 2 gives 200 by 100, and (200 -
        // 100) / 2 puts it at y 50. Fill takes the larger, so factor 4 gives 400 by 200 and x is
        // (200 - 400) / 2 = -100. The other positions keep the picture's size: bottom right starts
        // at 200 - 100 and 200 - 50.
        EXPECT_EQ(platform::GtkViewMirrorFace::placeImage(static_cast<int>(c.mode), {100, 50}, {200, 200}),
                  c.expected)
            << static_cast<int>(c.mode);
    }
}

TEST_F(ShellMirrorTest, APictureGoesOnceNoViewShowsIt) {
    auto& logo = add<platform::ui::ImageView>(root().view(), {0, 0, 280, 140});
    logo.setImage("quarlo_logo.png");
    showShell();
    const auto shot = screenshot();
    ASSERT_TRUE(shot->valid());
    EXPECT_FALSE(shot->at(140, 70).near(0, 0, 0)) << "the logo is drawn";
    // One view shows one picture, so one is loaded. Once that view has left the tree, the next
    // pass has to let the picture go.
    EXPECT_EQ(mirror().images().loadedCount(), 1u);
    logo.removeFromSuperview();
    ASSERT_TRUE(waitSettled());
    EXPECT_EQ(mirror().images().loadedCount(), 0u);
}

TEST_F(ShellMirrorTest, PicturesComeInTheDevicesScale) {
    for (const double scale : {1.0, 2.0}) {
        // The profile is changed and installed before the images are created, so the pictures are
        // looked up for this scale.
        linux().services().deviceProfile.scale = scale;
        linux().install();
        platform::GtkViewMirrorImages images;
        const platform::GtkViewMirrorPicture* logo = images.picture("quarlo_logo.png");
        ASSERT_NE(logo, nullptr);
        EXPECT_EQ(logo->scale, scale);
        EXPECT_EQ(logo->pointWidth(), 280) << "the same size in points at either scale";
        // An unknown name gives null and no substitute, so callers have to check.
        EXPECT_EQ(images.picture("no-such-picture.png"), nullptr);
    }
}

// The tablet's own art: the tool-bar icons of its larger footer, not the phone's drawn bigger.
TEST_F(ShellMirrorTest, ATabletShowsItsOwnPictures) {
    for (const double scale : {1.0, 2.0}) {
        linux().services().deviceProfile = *platform::DeviceProfile::named("tablet");
        // Set after the profile, because the assignment above replaces the scale along with the
        // rest.
        linux().services().deviceProfile.scale = scale;
        linux().install();
        platform::GtkViewMirrorImages images;
        const platform::GtkViewMirrorPicture* icon = images.picture("mypageIcon.png");
        ASSERT_NE(icon, nullptr);
        // The size in points has to be the same at both scales, so the denser picture makes the
        // icon sharper but not larger.
        EXPECT_EQ(icon->pointWidth(), 89) << "scale " << scale;
        EXPECT_EQ(icon->pointHeight(), 90) << "scale " << scale;
        const platform::GtkViewMirrorPicture* back = images.picture("download_back.png");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->pointWidth(), 768) << "the download background of the tablet's screen";
    }
}

}  // namespace
}  // namespace shelltest

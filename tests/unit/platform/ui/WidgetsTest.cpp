/*
 * Checks a few small controls and the search for image files, partly with tables of cases. The
 * controls are tested without a window or the fixture's services, by setting properties and
 * reading the resulting state. The image look-up runs on a temporary folder whose files matter
 * only by their names; the cases vary the requested name, the scale and the kind of device, and
 * expect a full path or no result.
 */
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageResource.h"
#include "platform/ui/ProgressView.h"
#include "support/TempFolder.h"
#include "unit/platform/ui/UiTest.h"

namespace platform::ui::test {
namespace {

// The three flags are ranked: disabled beats highlighted, and highlighted beats selected. With all
// of enabled, selected and highlighted set the state is Highlighted; with enabled off it is
// Disabled whatever the other two say.
TEST(Button, ShowsTheImageOfItsStateOrElseTheNormalOne) {
    struct Case {
        bool enabled;
        bool selected;
        bool highlighted;
        ControlState state;
        const char* image;
    };
    const Case cases[] = {
        {true, false, false, ControlState::Normal, "icon"},
        {true, false, true, ControlState::Highlighted, "icon_on"},
        {true, true, false, ControlState::Selected, "icon"},  // no selected image: the normal one
        {true, true, true, ControlState::Highlighted, "icon_on"},
        {false, true, true, ControlState::Disabled, "icon_gray"},
    };
    for (const auto& c : cases) {
        // A new button for each case keeps flags from one case out of the next.
        Button button;
        button.setImage("icon");
        button.setImage("icon_on", ControlState::Highlighted);
        button.setImage("icon_gray", ControlState::Disabled);
        button.setEnabled(c.enabled);
        button.setSelected(c.selected);
        button.setHighlighted(c.highlighted);
        EXPECT_EQ(button.state(), c.state);
        EXPECT_EQ(button.currentImage(), c.image);
    }
}

TEST(ActivityIndicatorView, IsHiddenWhileStoppedUnlessToldOtherwise) {
    ActivityIndicatorView spinner;
    EXPECT_TRUE(spinner.isHidden());
    spinner.startAnimating();
    EXPECT_FALSE(spinner.isHidden());
    EXPECT_TRUE(spinner.isAnimating());
    spinner.stopAnimating();
    EXPECT_TRUE(spinner.isHidden());
    // Changing the setting on a stopped spinner takes effect at once and shows it, without a start
    // in between.
    spinner.setHidesWhenStopped(false);
    EXPECT_FALSE(spinner.isHidden());
    spinner.startAnimating();
    spinner.stopAnimating();
    EXPECT_FALSE(spinner.isHidden());
}

// Values outside the range are clamped, 1.5 to 1 and -1 to 0. The animated flag of the call is
// remembered even when its value was clamped.
TEST(ProgressView, KeepsProgressBetweenZeroAndOne) {
    ProgressView bar;
    bar.setProgress(1.5, true);
    EXPECT_EQ(bar.progress(), 1);
    EXPECT_TRUE(bar.lastChangeAnimated());
    bar.setProgress(-1);
    EXPECT_EQ(bar.progress(), 0);
}

TEST(ImageResource, PrefersTheFileOfTheDeviceScale) {
    const testsupport::TempFolder root;
    for (const char* file : {"a.png", "a@2x.png", "b.jpg", "c@2x.png", "d.jpg", "d.png"})
        root.write(std::string("images/") + file, "x");
    const std::string folder = root / "images/";
    struct Case {
        const char* name;
        double scale;
        std::optional<std::string> file;
    };
    // A name without an extension tries png before jpg, so "d" gives "d.png", while "d.jpg" keeps
    // its own. The last name is refused for leading through "..", although that path would come
    // back to an existing file.
    const Case cases[] = {
        {"a", 2, "a@2x.png"},
        {"a", 1, "a.png"},
        {"a.png", 2, "a@2x.png"},
        {"a@2x.png", 1, "a.png"},
        {"b", 2, "b.jpg"},
        {"c.png", 1, "c@2x.png"},
        {"d", 2, "d.png"},
        {"d.jpg", 2, "d.jpg"},
        {"missing", 2, std::nullopt},
        {"../images/a", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = ImageResource::findPath(c.name, root.path(), c.scale);
        EXPECT_EQ(path, c.file ? std::optional<std::string>(folder + *c.file) : std::nullopt);
    }
}

TEST(ImageResource, ATabletPrefersItsOwnFilesInTheOrderOfScales) {
    const testsupport::TempFolder root;
    for (const char* file : {"icon.png", "icon@2x.png", "icon~ipad.png", "icon@2x~ipad.png", "low.png",
                             "low~ipad.png", "phone.png"})
        root.write(std::string("images/") + file, "x");
    const std::string folder = root / "images/";
    struct Case {
        const char* name;
        double scale;
        DeviceIdiom idiom;
        const char* file;
    };
    const Case cases[] = {
        {"icon.png", 2, DeviceIdiom::Tablet, "icon@2x~ipad.png"},
        {"icon.png", 1, DeviceIdiom::Tablet, "icon~ipad.png"},
        {"icon", 2, DeviceIdiom::Phone, "icon@2x.png"},
        {"low.png", 2, DeviceIdiom::Tablet, "low~ipad.png"},
        {"phone.png", 2, DeviceIdiom::Tablet, "phone.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.idiom == DeviceIdiom::Tablet ? " on a tablet" : " on a phone"));
        EXPECT_EQ(ImageResource::findPath(c.name, root.path(), c.scale, c.idiom), folder + c.file);
    }
}

}  // namespace
}  // namespace platform::ui::test

/*
 * Places the views of the title screen from fixed tables with one entry per device type.
 * checkDeviceType measures the device, layoutFor picks the entry, and setTopImage and setNotes
 * apply it to the outlets; fullScreenFrame gives the matching size for the images and the movie.
 * The two recovery answers choose between two title images and two transfer button frames. The
 * status bar has to be hidden before the device is measured, which setTopImage does itself and
 * setNotes leaves to its caller.
 */
#include <array>

#include "platform/Platform.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "title/AppTopViewController.h"

using platform::ui::Label;
using platform::ui::Rect;

namespace {

// Where the title image and the three buttons go on each device. The buttons' captions are drawn in
// the title images, exactly on these frames; the picture without recovery data has a wider, centred
// transfer button and no recovery button, which therefore keeps its frame (and stays transparent).
struct TitleLayout {
    std::int32_t deviceType;
    const char* normalImage;
    const char* noRecoveryDataImage;
    Rect nextButton;
    Rect transferButton;
    Rect recoveryButton;
    Rect transferButtonNoRecoveryData;
};

// Frames are x, y, width, height. On the 568 phone the transfer button spans 56 to 155 and the
// recovery button 163 to 262; without recovery data the single button spans 93 to 232. The 480
// phone uses the same columns 81 points higher, so 461 becomes 380.
constexpr std::array<TitleLayout, 3> kTitleLayouts{{
    {AppTopViewController::DevicePhone568,
     "quarlo_top-568h@2x.jpg",
     "quarlo_top_no_recoverydata-568h@2x.jpg",
     {56, 461, 204, 42},
     {56, 510, 99, 42},
     {163, 510, 99, 42},
     {93, 510, 139, 42}},
    {AppTopViewController::DeviceTablet,
     "quarlo_top-1024@2x.jpg",
     "quarlo_top_no_recoverydata-1024@2x.jpg",
     {136, 790, 491, 97},
     {136, 905, 231, 100},
     {391, 905, 236, 100},
     {219, 905, 338, 100}},
    {AppTopViewController::DevicePhone480,
     "quarlo_top@2x.jpg",
     "quarlo_top_no_recoverydata@2x.jpg",
     {56, 380, 204, 42},
     {56, 429, 99, 42},
     {163, 429, 99, 42},
     {93, 429, 139, 42}},
}};

// The caution notes: the panel image and the nine lines, grouped by the gaps between their rows.
struct NotesLayout {
    std::int32_t deviceType;
    const char* image;
    double x;
    double width;
    double height;
    // One y per label in the order of outlets_.notesLabels: entry 0 places notesLabel2 and entry 8
    // notesLabel10. The lines share x, width and height.
    std::array<double, 9> labelY;
};

constexpr std::array<NotesLayout, 3> kNotesLayouts{{
    {AppTopViewController::DevicePhone568,
     "caution-568h@2x.png",
     9,
     303,
     25,
     {145, 175, 195, 220, 275, 300, 325, 380, 405}},
    {AppTopViewController::DeviceTablet,
     "caution-1024@2x.png",
     9,
     750,
     40,
     {290, 340, 390, 440, 530, 580, 630, 720, 770}},
    {AppTopViewController::DevicePhone480,
     "caution@2x.png",
     9,
     303,
     25,
     {130, 155, 180, 205, 245, 270, 295, 335, 360}},
}};

// An unknown device type gets the last entry, so both tables must keep DevicePhone480 there, in
// step with the default case of fullScreenFrame.
template <typename Layout, std::size_t N>
const Layout& layoutFor(const std::array<Layout, N>& layouts, std::int32_t deviceType) {
    for (const Layout& layout : layouts) {
        if (layout.deviceType == deviceType)
            return layout;
    }
    return layouts.back();
}

constexpr double kPhone568Height = 568;

}  // namespace

std::int32_t AppTopViewController::checkDeviceType() {
    const platform::DeviceProfile& profile = platform::current().deviceProfile;
    if (profile.idiom != platform::DeviceIdiom::Phone)
        return DeviceTablet;
    // isViewLoaded() is asked first so that view() is not called on a screen whose view has not
    // been loaded.
    const platform::ui::Window* window = isViewLoaded() ? view().window() : nullptr;
    if (!window)
        window = platform::ui::Window::keyWindow();
    // Without a window the screen has hidden the status bar, so the application frame is the screen.
    const double height = window ? window->applicationFrame().height : profile.screenSize.height;
    // The match is exact: 568 gives DevicePhone568, and any other phone height, such as 480 or
    // 548, gives DevicePhone480. A frame shortened by a visible status bar would therefore choose
    // the shorter layout.
    return height == kPhone568Height ? DevicePhone568 : DevicePhone480;
}

Rect AppTopViewController::fullScreenFrame(std::int32_t deviceType) {
    switch (deviceType) {
        case DevicePhone568:
            return {0, 0, 320, 568};
        case DeviceTablet:
            return {0, 0, 768, 1024};
        default:
            return {0, 0, 320, 480};
    }
}

// Both answers are needed. A missing value or any other text in either one gives false, which
// selects the normal image and shows the recovery button.
bool AppTopViewController::isNoRecoveryDataState() const {
    return recovery_.checkOldDataStatus == std::string("0") &&
           recovery_.checkOldDataConfirmStatus == std::string("1");
}

void AppTopViewController::setTopImage() {
    // Has to precede checkDeviceType, whose result depends on the height of the application frame.
    hideStatusBar();
    if (outlets_.logoImageView)
        outlets_.logoImageView->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
    const bool noRecoveryData = isNoRecoveryDataState();
    const std::int32_t deviceType = checkDeviceType();
    const TitleLayout& layout = layoutFor(kTitleLayouts, deviceType);
    if (outlets_.appTopImageView) {
        outlets_.appTopImageView->setImage(noRecoveryData ? layout.noRecoveryDataImage : layout.normalImage);
        outlets_.appTopImageView->setFrame(fullScreenFrame(deviceType));
    }
    if (outlets_.nextButton)
        outlets_.nextButton->setFrame(layout.nextButton);
    if (outlets_.transferButton) {
        outlets_.transferButton->setFrame(noRecoveryData ? layout.transferButtonNoRecoveryData
                                                         : layout.transferButton);
    }
    if (outlets_.recoveryButton && !noRecoveryData)
        outlets_.recoveryButton->setFrame(layout.recoveryButton);
}

// Sets frames and the panel image but no alpha, so it can run while the notes are hidden.
void AppTopViewController::setNotes() {
    const std::int32_t deviceType = checkDeviceType();
    const NotesLayout& layout = layoutFor(kNotesLayouts, deviceType);
    if (outlets_.notesImageView) {
        outlets_.notesImageView->setFrame(fullScreenFrame(deviceType));
        outlets_.notesImageView->setImage(layout.image);
    }
    for (int index = 0; index < kNotesLabelCount; ++index) {
        if (Label* label = outlets_.notesLabels[index])
            label->setFrame({layout.x, layout.labelY[index], layout.width, layout.height});
    }
}

// Changes alpha alone, so it serves both as an immediate reset in viewWillAppear and as the body
// of the fade in fadeOutNotes.
void AppTopViewController::notesViewHidden() {
    if (outlets_.notesImageView)
        outlets_.notesImageView->setAlpha(0);
    for (Label* label : outlets_.notesLabels) {
        if (label)
            label->setAlpha(0);
    }
}

void AppTopViewController::notesVisible() {
    if (outlets_.notesImageView)
        outlets_.notesImageView->setAlpha(1);
    for (Label* label : outlets_.notesLabels) {
        if (label)
            label->setAlpha(1);
    }
}

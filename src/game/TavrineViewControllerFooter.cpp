/*
 * Decides which of the footer's four slots can be tapped and which icons they show as the page,
 * the release flags and the menu change. footerSetting turns a page address into a bar type, and
 * that type's image map gives the slots their names. checkButtonStatus later grays slots out by
 * those stored names, so the images must be set before it runs. The alpha kept for the fourth slot
 * is shared with the menu and movie code, which reads it to decide whether to disable that slot
 * again.
 */
#include <array>
#include <string>
#include <vector>

#include "common/UserDefaultsKeys.h"
#include "game/PopupViewController.h"
#include "game/TavrineMenuViewController.h"
#include "game/TavrineViewController.h"
#include "game/TavrineViewFooter.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr const char* kRecommendButton = "recommend";
constexpr std::int32_t kMyPageBar = 1;

}  // namespace

// One slot of the footer: its key, its button, the gray image laid over it and the name it holds.
struct TavrineViewController::FooterSteps {
    struct Slot {
        const char* key;
        platform::ui::Button* button;
        platform::ui::ImageView* gray;
        std::string* name;
    };
    static std::array<Slot, 4> slots(TavrineViewController& screen);
    static void enable(const Slot& slot, bool on);
    static void hideLockAndSpinner(TavrineViewController& screen);
    static void applyIconsOfBarType(TavrineViewController& screen);
};

// The table is built anew on each call, so it picks up the outlets as they are now, and these may
// be null. The name pointers lead into the screen's own footer state: writing through them changes
// the screen, and they must not outlive it.
std::array<TavrineViewController::FooterSteps::Slot, 4> TavrineViewController::FooterSteps::slots(
    TavrineViewController& screen) {
    Outlets& o = screen.outlets_;
    Footer& f = screen.footer_;
    return {{
        {TavrineViewFooter::kFirstSlot, o.firstButton, o.firstGrayImage, &f.firstButtonImage},
        {TavrineViewFooter::kSecondSlot, o.secondButton, o.secondGrayImage, &f.secondButtonImage},
        {TavrineViewFooter::kThirdSlot, o.thirdButton, o.thirdGrayImage, &f.thirdButtonImage},
        {TavrineViewFooter::kFourthSlot, o.fourthButton, o.fourthGrayImage, &f.fourthButtonImage},
    }};
}

// An enabled slot shows its button; a disabled one shows the gray image, and its button at alpha 0 takes
// no touch.
void TavrineViewController::FooterSteps::enable(const Slot& slot, bool on) {
    if (slot.button)
        slot.button->setAlpha(on ? 1 : 0);
    if (slot.gray)
        slot.gray->setAlpha(on ? 0 : 1);
}

// On the phone the lock view runs from x 46 to 274, exactly the span of the four slots, so it has
// to fade out before they can be used. Reload and support lie outside it.
void TavrineViewController::FooterSteps::hideLockAndSpinner(TavrineViewController& screen) {
    if (auto* indicator = screen.outlets_.indicatorView) {
        indicator->stopAnimating();
        indicator->setAlpha(0);
    }
    if (screen.outlets_.barLockView)
        screen.outlets_.barLockView->setAlpha(0);
}

void TavrineViewController::FooterSteps::applyIconsOfBarType(TavrineViewController& screen) {
    screen.setFooterButtonImage(TavrineViewFooter::getFooterBarImages(screen.footer_.footerBarType));
}

void TavrineViewController::initFooterButtonImage() {
    if (handOver_.transfer) {
        setFooterBarType(TavrineViewFooter::kTransferBar);
        setFooterButtonImage(TavrineViewFooter::getFooterBarImages(TavrineViewFooter::kTransferBar));
        // All four slots go gray first and the first one is enabled afterwards; in the reverse
        // order this call would gray it again.
        footerButtonEnable(false);
        footerButtonEnableWithButton(true, TavrineViewFooter::kFirstSlot);
    } else {
        setFooterBarType(0);
        setFooterButtonImage(TavrineViewFooter::getFooterBarImages(0));
        footerButtonEnable(false);
        // A stored 0 means that the fourth slot counts as disabled, so menuClose and the end of a
        // movie gray it again after redrawing the icons.
        footer_.fourthButtonAlpha = 0;
    }
    if (outlets_.barLockView)
        outlets_.barLockView->setAlpha(0);
    if (outlets_.indicatorView)
        outlets_.indicatorView->setAlpha(0);
}

// A released footer shows every button at once; otherwise the user-status answer decides, unless another
// native request is in flight, in which case the page gets only its first button.
void TavrineViewController::footerSetting(const std::string& url) {
    TavrineViewFooter& bar = TavrineViewFooter::sharedManager();
    if (platform::Text::beginsWith(url, handOver_.siteUrl))
        setFooterBarType(bar.footerBarTypeWithUrlWithFooterPattern(url, settings_.footerPattern));
    else
        setFooterBarType(TavrineViewFooter::kOutsideSiteBar);
    if (checkReleaseAllButton()) {
        footerButtonEnable(true);
        FooterSteps::hideLockAndSpinner(*this);
        FooterSteps::applyIconsOfBarType(*this);
        return;
    }
    if (native_.connected) {
        FooterSteps::hideLockAndSpinner(*this);
        FooterSteps::applyIconsOfBarType(*this);
        // On bar type 1 the slots keep the state they had; on other types the first slot is
        // enabled and the other three stay as they were.
        if (footer_.footerBarType != kMyPageBar)
            footerButtonEnableWithButton(true, TavrineViewFooter::kFirstSlot);
        return;
    }
    // Set before posting, so that a later footerSetting or a device-time link command sees a
    // request in flight and doesn't start a second one.
    native_.connected = true;
    postUserStatus();
    FooterSteps::applyIconsOfBarType(*this);
}

// In review mode the bar types map to the review bars 12 to 14; the stored type is the mapped one.
void TavrineViewController::setFooterBarType(std::int32_t type) {
    footer_.footerBarType = type;
    if (!footer_.inReviewMode)
        return;
    // For example, 9 is stored as 14, 2 as 13 and 0 as 12. Types 12 and up pass unchanged, so a
    // type that is already mapped can be set again.
    if (type == 9)
        footer_.footerBarType = 14;
    else if (type == 2)
        footer_.footerBarType = 13;
    else if (type <= 11)
        footer_.footerBarType = 12;
}

// Slot 4 shows the recommend button while it is on, whatever name it holds.
void TavrineViewController::setFooterButtonImage(const std::map<std::string, std::string>& images) {
    for (const auto& slot : FooterSteps::slots(*this)) {
        // A key missing from the map clears the slot's name, so the previous bar's name can't be
        // matched by footerButtonEnableWithName.
        const auto found = images.find(slot.key);
        *slot.name = found == images.end() ? std::string() : found->second;
    }
    for (const auto& slot : FooterSteps::slots(*this)) {
        const bool recommend =
            slot.key == std::string(TavrineViewFooter::kFourthSlot) && isShowingRecommendButton();
        // Only the picture changes, here to recommendIcon.png and recommendGrayIcon.png; the slot
        // keeps the name from the map and can still be grayed by it.
        const std::string name = recommend ? kRecommendButton : *slot.name;
        if (slot.button)
            slot.button->setBackgroundImage(name + "Icon.png");
        if (slot.gray)
            slot.gray->setImage(name + "GrayIcon.png");
    }
}

void TavrineViewController::footerButtonEnable(bool on) {
    for (const auto& slot : FooterSteps::slots(*this))
        FooterSteps::enable(slot, on);
}

void TavrineViewController::footerButtonEnableWithButton(bool on, const std::string& key) {
    for (const auto& slot : FooterSteps::slots(*this))
        if (key == slot.key)
            FooterSteps::enable(slot, on);
}

// Only the first slot holding the name is changed. A name that is not on the current bar changes
// nothing, so checkButtonStatus can pass every locked name.
void TavrineViewController::footerButtonEnableWithName(bool on, const std::string& name) {
    for (const auto& slot : FooterSteps::slots(*this)) {
        if (*slot.name == name) {
            FooterSteps::enable(slot, on);
            return;
        }
    }
}

bool TavrineViewController::isShowingRecommendButton() const {
    return isMenuOpen() || footer_.footerBarType == TavrineViewFooter::kOutsideSiteBar;
}

// The flag is kept in user defaults, so once checkButtonStatus has set it, footerSetting posts no
// more user-status requests, even after a restart.
bool TavrineViewController::checkReleaseAllButton() const {
    return platform::current().userDefaults->boolForKey(UserDefaultsKeys::kFutterButtonStatus);
}

// With every feature released outside review mode the footer is released for good; otherwise the slots
// of the features not released yet go gray.
void TavrineViewController::checkButtonStatus() {
    // Starting with every slot enabled brings back those grayed earlier whose feature has been
    // released since.
    footerButtonEnable(true);
    const auto released = [this](const std::string& name) {
        // Without flags nothing counts as released, so every releasable button on the bar goes
        // gray.
        if (!footer_.footerReleaseFlags)
            return false;
        const auto flag = footer_.footerReleaseFlags->find(name);
        return flag != footer_.footerReleaseFlags->end() && boolValue(flag->second);
    };
    std::vector<std::string> locked;
    for (const std::string& name : TavrineViewFooter::releasableButtons())
        if (!released(name))
            locked.push_back(name);
    if (locked.empty() && !footer_.inReviewMode) {
        platform::UserDefaults& defaults = *platform::current().userDefaults;
        defaults.setBool(UserDefaultsKeys::kFutterButtonStatus, true);
        defaults.synchronize();
        return;
    }
    for (const std::string& name : locked)
        footerButtonEnableWithName(false, name);
    // Read after the graying but before the recommend button is forced on. If the fourth slot was
    // locked, 0 is kept here while the button goes to 1, and menuClose can then disable it again;
    // read later, it would give 1 and the slot would stay enabled.
    footer_.fourthButtonAlpha =
        outlets_.fourthButton ? static_cast<float>(outlets_.fourthButton->alpha()) : 0;
    if (isShowingRecommendButton())
        footerButtonEnableWithButton(true, TavrineViewFooter::kFourthSlot);
}

// While a popup's close is pending the footer does nothing. A name without a page loads nothing.
void TavrineViewController::tapButton(const std::string& name) {
    if (isPopupClosePending())
        return;
    const std::string url = TavrineViewFooter::sharedManager().getLoadUrl(
        name, handOver_.siteUrl, handOver_.tvxPfUrl, handOver_.appId);
    if (!url.empty())
        loadPage(url);
    // An open menu slides out even when the name had no page to load.
    if (isMenuOpen())
        menuSlideOutAnimation();
}

/*
 * Presents the title screen on simulated devices and compares what it shows with a table of frames
 * and image names. The parameterized fixture passes its row's device name to the base fixture
 * before the screen exists, so the layout is worked out for that device from the start. A second
 * fixture stays on one phone and probes two decisions behind the layout: which device type
 * applies, and whether the state without recovery data is reached.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "unit/title/TitleScreenFixture.h"

using platform::ui::Rect;

namespace title_test {
namespace {

struct DeviceCase {
    const char* device;
    std::int32_t type;
    Rect fullScreen;
    const char* normalImage;
    const char* noDataImage;
    Rect next;
    Rect transfer;
    Rect recovery;
    Rect transferNoData;
    const char* notesImage;
    double labelWidth;
    double labelHeight;
    // Entry i holds the y of notes label i + 2: on the tablet labelY[0] = 290 belongs to label 2
    // and labelY[8] = 770 to label 10.
    std::array<double, 9> labelY;
};

const DeviceCase kDevices[] = {
    {"phone-4in",
     3,
     {0, 0, 320, 568},
     "quarlo_top-568h@2x.jpg",
     "quarlo_top_no_recoverydata-568h@2x.jpg",
     {56, 461, 204, 42},
     {56, 510, 99, 42},
     {163, 510, 99, 42},
     {93, 510, 139, 42},
     "caution-568h@2x.png",
     303,
     25,
     {145, 175, 195, 220, 275, 300, 325, 380, 405}},
    {"tablet",
     1,
     {0, 0, 768, 1024},
     "quarlo_top-1024@2x.jpg",
     "quarlo_top_no_recoverydata-1024@2x.jpg",
     {136, 790, 491, 97},
     {136, 905, 231, 100},
     {391, 905, 236, 100},
     {219, 905, 338, 100},
     "caution-1024@2x.png",
     750,
     40,
     {290, 340, 390, 440, 530, 580, 630, 720, 770}},
    {"phone",
     2,
     {0, 0, 320, 480},
     "quarlo_top@2x.jpg",
     "quarlo_top_no_recoverydata@2x.jpg",
     {56, 380, 204, 42},
     {56, 429, 99, 42},
     {163, 429, 99, 42},
     {93, 429, 139, 42},
     "caution@2x.png",
     303,
     25,
     {130, 155, 180, 205, 245, 270, 295, 335, 360}},
};

class TitleLayoutTest : public TitleScreenFixture, public ::testing::WithParamInterface<DeviceCase> {
  protected:
    // The device must be chosen here because the base constructor builds the fake platform from
    // these options. GetParam() is static and gtest sets the parameter before it creates the test,
    // so it can be read this early.
    TitleLayoutTest() : TitleScreenFixture(defaultOptions().withDevice(GetParam().device)) {}
};

TEST_P(TitleLayoutTest, NormalStateLaysOutTitleAndNotesForTheDevice) {
    const DeviceCase& device = GetParam();
    showTitle();
    EXPECT_EQ(screen->checkDeviceType(), device.type);
    EXPECT_EQ(screen->appTopImageView()->image(), device.normalImage);
    EXPECT_EQ(screen->appTopImageView()->frame(), device.fullScreen);
    EXPECT_EQ(screen->nextButton()->frame(), device.next);
    EXPECT_EQ(screen->transferButton()->frame(), device.transfer);
    EXPECT_EQ(screen->recoveryButton()->frame(), device.recovery);
    EXPECT_EQ(screen->logoImageView()->contentMode(), platform::ui::ContentMode::ScaleAspectFit);
    EXPECT_EQ(screen->notesImageView()->image(), device.notesImage);
    EXPECT_EQ(screen->notesImageView()->frame(), device.fullScreen);
    for (int number = 2; number <= 10; ++number) {
        const Rect expected{9, device.labelY[number - 2], device.labelWidth, device.labelHeight};
        EXPECT_EQ(screen->notesLabel(number)->frame(), expected) << "notesLabel" << number;
        EXPECT_FALSE(screen->notesLabel(number)->text().empty());
    }
}

TEST_P(TitleLayoutTest, NoRecoveryDataStateSwapsImageAndMovesOnlyTheTransferButton) {
    const DeviceCase& device = GetParam();
    showTitle();
    // A marker frame that no row of the table uses: if setTopImage() laid out the recovery button
    // again, the marker would be gone.
    const Rect kept{1, 2, 3, 4};
    screen->recoveryButton()->setFrame(kept);
    // The answer carries status 0 with confirm status 1, the pair that selects noDataImage and the
    // transferNoData frame.
    answer(kRecoveryCheck, kNoData);
    screen->setTopImage();
    EXPECT_EQ(screen->appTopImageView()->image(), device.noDataImage);
    EXPECT_EQ(screen->nextButton()->frame(), device.next);
    EXPECT_EQ(screen->transferButton()->frame(), device.transferNoData);
    EXPECT_EQ(screen->recoveryButton()->frame(), kept);
}

// gtest wants unique names without hyphens, which rules out "phone-4in"; the type numbers 3, 1 and
// 2 differ and give type3, type1 and type2.
INSTANTIATE_TEST_SUITE_P(Devices, TitleLayoutTest, ::testing::ValuesIn(kDevices),
                         [](const auto& info) { return "type" + std::to_string(info.param.type); });

class TitleDeviceTypeTest : public TitleScreenFixture {
  protected:
    TitleDeviceTypeTest() : TitleScreenFixture(defaultOptions().withDevice("phone-4in")) {}
};

// Both answers come from the same window, so the type has to follow the current status bar state;
// a result remembered from the first call would fail the second check.
TEST_F(TitleDeviceTypeTest, A568PointScreenCountsAsTallOnlyWhileTheStatusBarIsHidden) {
    showTitle();
    EXPECT_TRUE(window->isStatusBarHidden());
    EXPECT_EQ(screen->checkDeviceType(), AppTopViewController::DevicePhone568);
    window->setStatusBarHidden(false);
    EXPECT_EQ(screen->checkDeviceType(), AppTopViewController::DevicePhone480);
}

TEST_F(TitleDeviceTypeTest, StatesOtherThanStatusZeroWithConfirmOneAreNormal) {
    showTitle();
    struct Case {
        std::optional<std::string> status;
        std::optional<std::string> confirm;
        bool noRecoveryData;
    };
    // A missing value and an empty string are separate inputs here, and neither may be taken for
    // the "0" and "1" pair.
    const Case cases[] = {
        {"", "", false},   {"0", "1", true},           {"0", "0", false},
        {"1", "1", false}, {std::nullopt, "1", false}, {"0", std::nullopt, false},
    };
    for (const Case& c : cases) {
        screen->setCheckOldDataStatus(c.status);
        screen->setCheckOldDataConfirmStatus(c.confirm);
        EXPECT_EQ(screen->isNoRecoveryDataState(), c.noRecoveryData)
            << c.status.value_or("(none)") << "/" << c.confirm.value_or("(none)");
    }
}

}  // namespace
}  // namespace title_test

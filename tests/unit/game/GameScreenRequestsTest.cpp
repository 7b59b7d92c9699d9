/*
 * Checks which single native request a finished page load sends. Each case prepares the stored
 * settings, lets the start page finish, then follows a link and looks only at the requests sent
 * after that. Requests are never answered, so the connected flag and the stored ad id status show
 * the state right after sending.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "unit/game/GameScreenFixture.h"

namespace game_test {
namespace {

constexpr const char* kAdIdPath = "/nativeapp/regist_ad_id";
constexpr const char* kDeviceTokenPath = "/nativeapp/set_device_token";
constexpr const char* kUserStatusPath = "/nativeapp/get_user_status";

// The stored state before the load, the page that finishes, and the requests and ad id status
// expected afterwards.
struct FinishedLoadCase {
    const char* name;
    const char* page;
    // No value leaves the setting absent, which means the ad id is still to be registered.
    std::optional<std::string> registAdId;
    bool adIdStored;  // "udAdId" and "udInstallDate"
    bool tokenDue;
    bool inFlight;
    std::vector<std::string> expectedPaths;
    std::optional<std::string> expectedRegistAdId;
};

// With no stored ad id there is nothing to send, so the status turns complete and the token goes
// out in the same load. After a real ad id request the status stays unset while the answer is
// outstanding. Outside the game site both are passed over, though due, and the user status goes
// instead.
const FinishedLoadCase kFinishedLoadCases[] = {
    {"ad id goes first",
     "http://site.example/mypage/top",
     std::nullopt,
     true,
     true,
     false,
     {kAdIdPath},
     std::nullopt},
    {"ad id with nothing to send lets the token go",
     "http://site.example/mypage/top",
     std::nullopt,
     false,
     true,
     false,
     {kDeviceTokenPath},
     "complete"},
    {"token when the ad id is done",
     "http://site.example/mypage/top",
     "complete",
     true,
     true,
     false,
     {kDeviceTokenPath},
     "complete"},
    {"only the footer's user status",
     "http://site.example/mypage/top",
     "complete",
     true,
     false,
     false,
     {kUserStatusPath},
     "complete"},
    {"page outside the game site",
     kStartPage,
     std::nullopt,
     true,
     true,
     false,
     {kUserStatusPath},
     std::nullopt},
    {"request in flight", "http://site.example/mypage/top", std::nullopt, true, true, true, {}, std::nullopt},
};

class GameScreenRequestsTest : public GameScreenFixture,
                               public ::testing::WithParamInterface<FinishedLoadCase> {
  protected:
    // Paths below the game site of the requests the screen sent since the first one, oldest first.
    std::vector<std::string> sentPaths(std::size_t since) {
        std::vector<std::string> paths;
        const auto& requests = loader().requests();
        for (std::size_t i = since; i < requests.size(); ++i) {
            const std::string& url = requests[i].request.url;
            // Requests to other hosts are skipped. The length is the position of the question mark
            // less the site prefix, so 26 for the user status path. Without a question mark the
            // count becomes huge and substr stops at the end.
            if (url.rfind(kSite, 0) == 0)
                paths.push_back(
                    url.substr(std::string(kSite).size(), url.find('?') - std::string(kSite).size()));
        }
        return paths;
    }
};

// One finished load sends at most one native request, the first that is due: the ad id, the device token,
// then the footer's user status.
TEST_P(GameScreenRequestsTest, FinishedLoadSendsTheFirstDueRequest) {
    const FinishedLoadCase& c = GetParam();
    if (c.registAdId)
        defaults().setString("udRegistAdId", *c.registAdId);
    if (c.adIdStored) {
        defaults().setString("udAdId", "ad-1");
        defaults().setString("udInstallDate", "2024-01-02 03:04:05");
    }
    defaults().setString("latestDeviceToken", "token-1");
    // The token is not due when the stored one equals the latest and the forced request is marked
    // done; both are needed.
    if (!c.tokenDue) {
        defaults().setString("deviceToken", "token-1");
        defaults().setString("udForceDeviceTokenidRequest", "ver1.0");
    }
    show();
    web().settle();
    // The start page has sent the footer's user status, which stays unanswered.
    const std::size_t before = loader().requestCount();
    ASSERT_EQ(sentPaths(0), std::vector<std::string>{kUserStatusPath});
    // The unanswered request of the start page leaves the screen connected, which would block the
    // next one. Setting the flag makes the case alone decide.
    game->setConnected(c.inFlight);

    web().simulateLinkClick(c.page);
    web().settle();

    EXPECT_EQ(sentPaths(before), c.expectedPaths);
    // Connected holds either because a request was already in flight or because this load sent
    // one.
    EXPECT_EQ(game->connected(), c.inFlight || !c.expectedPaths.empty());
    EXPECT_EQ(defaults().stringForKey("udRegistAdId"), c.expectedRegistAdId);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameScreenRequestsTest, ::testing::ValuesIn(kFinishedLoadCases),
                         [](const auto& info) { return testName(info.param.name); });

}  // namespace
}  // namespace game_test

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "unit/game/GameScreenFixture.h"

namespace game_test {
namespace {

constexpr const char* kAdIdPath = "/nativeapp/regist_ad_id";
constexpr const char* kDeviceTokenPath = "/nativeapp/set_device_token";

struct FinishedLoadCase {
    const char* name;
    const char* page;
    std::optional<std::string> registAdId;
    bool adIdStored;  // "udAdId" and "udInstallDate"
    bool tokenDue;
    bool inFlight;
    std::vector<std::string> expectedPaths;
    std::optional<std::string> expectedRegistAdId;
};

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
    {"nothing due", "http://site.example/mypage/top", "complete", true, false, false, {}, "complete"},
    {"page outside the game site", kStartPage, std::nullopt, true, true, false, {}, std::nullopt},
    {"request in flight", "http://site.example/mypage/top", std::nullopt, true, true, true, {}, std::nullopt},
};

class GameScreenRequestsTest : public GameScreenFixture,
                               public ::testing::WithParamInterface<FinishedLoadCase> {
  protected:
    // Paths below the game site of the requests the screen sent, oldest first.
    std::vector<std::string> sentPaths() {
        std::vector<std::string> paths;
        for (const auto& sent : loader().requests()) {
            const std::string& url = sent.request.url;
            if (url.rfind(kSite, 0) == 0)
                paths.push_back(
                    url.substr(std::string(kSite).size(), url.find('?') - std::string(kSite).size()));
        }
        return paths;
    }
};

// One finished load sends at most one native request, the first that is due.
TEST_P(GameScreenRequestsTest, FinishedLoadSendsTheFirstDueRequest) {
    const FinishedLoadCase& c = GetParam();
    if (c.registAdId)
        defaults().setString("udRegistAdId", *c.registAdId);
    if (c.adIdStored) {
        defaults().setString("udAdId", "ad-1");
        defaults().setString("udInstallDate", "2024-01-02 03:04:05");
    }
    defaults().setString("latestDeviceToken", "token-1");
    if (!c.tokenDue) {
        defaults().setString("deviceToken", "token-1");
        defaults().setString("udForceDeviceTokenidRequest", "ver1.0");
    }
    show();
    web().settle();
    const std::size_t before = loader().requestCount();
    ASSERT_EQ(before, 0u);
    game->setConnected(c.inFlight);

    web().simulateLinkClick(c.page);
    web().settle();

    EXPECT_EQ(sentPaths(), c.expectedPaths);
    EXPECT_EQ(game->connected(), c.inFlight || !c.expectedPaths.empty());
    EXPECT_EQ(defaults().stringForKey("udRegistAdId"), c.expectedRegistAdId);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameScreenRequestsTest, ::testing::ValuesIn(kFinishedLoadCases),
                         [](const auto& info) { return testName(info.param.name); });

}  // namespace
}  // namespace game_test

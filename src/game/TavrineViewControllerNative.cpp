#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>

#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "game/NativeAnswerTable.h"
#include "game/TavrineViewController.h"
#include "game/TavrineViewFooter.h"
#include "net/DeviceIdUtil.h"
#include "net/WebAccessUtil.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"

namespace {

// Codes of the screen's own native requests (postId).
constexpr const char* kPostIdDeviceToken = "2";
constexpr const char* kPostIdUserStatus = "3";
constexpr const char* kPostIdAdId = "14";
constexpr const char* kPostIdDeviceTime = "17";

// User-defaults keys of the device-token registration.
constexpr const char* kDeviceTokenKey = "deviceToken";
constexpr const char* kForceDeviceTokenKey = "udForceDeviceTokenidRequest";
constexpr const char* kForceDeviceTokenDone = "ver1.0";

constexpr const char* kRegistAdIdDone = "complete";
constexpr int kDeviceTokenSends = 5;

// A value never stored goes out as the platform's text for an absent object, which the game site has
// always received.
std::string storedText(const std::string& key) {
    return platform::current().userDefaults->stringForKey(key).value_or(platform::Text::kAbsentObject);
}

std::string withEscapedSpaces(std::string text) {
    for (auto at = text.find(' '); at != std::string::npos; at = text.find(' ', at))
        text.replace(at, 1, "%20");
    return text;
}

std::string longNow() {
    return TavrineCommon::getNowDate("1");
}

std::string compactNow() {
    return TavrineCommon::getNowDate("0");
}

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether the text makes a URL at all, as the platform's URL maker decides: only the characters that a
// URL may hold, and every "%" followed by two hex digits. A stored value holding a space, say, makes the
// whole request impossible rather than a different one.
bool isUrlText(const std::string& text) {
    static const std::string allowed =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=";
    if (text.empty())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            continue;
        }
        if (allowed.find(text[i]) == std::string::npos)
            return false;
    }
    return true;
}

std::optional<std::string> valueOf(const StringDictionary& answer, const std::string& key) {
    const auto found = answer.find(key);
    if (found == answer.end())
        return std::nullopt;
    return found->second;
}

bool isAccepted(const TavrineViewController& screen) {
    return screen.nativeRequests().result == std::string("1");
}

// The accepted token is the one current now; with none the accepted token is forgotten as well.
void recordAcceptedDeviceToken() {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    if (const auto latest = defaults.stringForKey(UserDefaultsKeys::kLatestDeviceToken))
        defaults.setString(kDeviceTokenKey, *latest);
    else
        defaults.removeObjectForKey(kDeviceTokenKey);
    defaults.setString(kForceDeviceTokenKey, kForceDeviceTokenDone);
    defaults.synchronize();
}

void answerDeviceToken(TavrineViewController& screen, const StringDictionary&) {
    if (isAccepted(screen))
        recordAcceptedDeviceToken();
    else
        screen.retryConnectionDeviceTokenId();
}

// A refused ad id goes out again with the next page load that qualifies.
void answerAdId(TavrineViewController& screen, const StringDictionary&) {
    if (!isAccepted(screen))
        return;
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    defaults.setString(UserDefaultsKeys::kRegistAdId, kRegistAdIdDone);
    defaults.synchronize();
}

// The codes the screen's own requests answer under; the device time ("17") has nothing to do with its
// answer. Only the device token is sent again, after an empty answer or a failed connection.
const NativeAnswerTable::Registration kNativeRequestAnswers{
    {kPostIdDeviceToken,
     {.answered = answerDeviceToken,
      .retried = [](TavrineViewController& screen) { screen.retryConnectionDeviceTokenId(); }}},
    {kPostIdUserStatus,
     {.answered =
          [](TavrineViewController& screen, const StringDictionary& answer) {
              screen.responsePostUserStatus(valueOf(answer, "status"));
          }}},
    {kPostIdAdId, {.answered = answerAdId}},
};

}  // namespace

// Making and ending the native connections.
struct TavrineViewController::NativeSteps {
    static platform::UrlConnection* sendNativeRequest(TavrineViewController& screen, const std::string& url);
    static platform::UrlRequest nativeRequest(const TavrineViewController& screen, const std::string& url);
    static platform::UrlConnection* startNativeConnection(TavrineViewController& screen,
                                                          const platform::UrlRequest& request);
    static void retireExchange(TavrineViewController& screen, NativeExchange& exchange);
};

// One connection's own record. While the connection calls back, the screen's connection operations work
// on this record, so the code and the buffer are always those of the request that got the answer.
struct TavrineViewController::NativeExchange : platform::UrlConnectionDelegate {
    TavrineViewController* owner = nullptr;
    std::string postId;
    std::optional<platform::Bytes> receivedData;
    std::unique_ptr<platform::UrlConnection> connection;

    void connectionDidReceiveResponse(const platform::UrlResponse& response) override {
        run([&] { owner->connectionDidReceiveResponse(response); });
    }
    void connectionDidReceiveData(const platform::Bytes& chunk) override {
        run([&] { owner->connectionDidReceiveData(chunk); });
    }
    // The screen's own buffer keeps the last answer handled, whichever connection it came from.
    void connectionDidFinishLoading() override {
        owner->native_.receivedData = receivedData;
        run([&] { owner->connectionDidFinishLoading(); });
        NativeSteps::retireExchange(*owner, *this);
    }
    void connectionDidFailWithError(const platform::UrlError& error) override {
        run([&] { owner->connectionDidFailWithError(error); });
        NativeSteps::retireExchange(*owner, *this);
    }

    template <typename Call>
    void run(Call call) {
        NativeExchange* outer = std::exchange(owner->native_.currentExchange, this);
        call();
        owner->native_.currentExchange = outer;
    }
};

// ---------------------------------------------------------------------------------------------------
// Requests.

platform::UrlConnection* TavrineViewController::postRegistDeviceTime() {
    native_.postId = kPostIdDeviceTime;
    return NativeSteps::sendNativeRequest(*this, handOver_.siteUrl +
                                                     "/nativeapp/regist_device_time?device_time=" +
                                                     withEscapedSpaces(longNow()) + "&date=" + compactNow());
}

platform::UrlConnection* TavrineViewController::postUserStatus() {
    native_.postId = kPostIdUserStatus;
    return NativeSteps::sendNativeRequest(*this, handOver_.siteUrl + "/nativeapp/get_user_status?sns_id=" +
                                                     storedText(UserDefaultsKeys::kSnsId) +
                                                     "&date=" + compactNow());
}

platform::UrlConnection* TavrineViewController::postDeviceToken() {
    native_.postId = kPostIdDeviceToken;
    return NativeSteps::sendNativeRequest(
        *this, handOver_.siteUrl + "/nativeapp/set_device_token?device_token_id=" +
                   storedText(UserDefaultsKeys::kLatestDeviceToken) + "&" +
                   "sns_id=" + storedText(UserDefaultsKeys::kSnsId) + "&date=" + compactNow());
}

// Without an ad id or an install date there is nothing to register, and the registration counts as done.
void TavrineViewController::postRegistAdId() {
    native_.postId = kPostIdAdId;
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    const auto adId = defaults.stringForKey(UserDefaultsKeys::kAdId);
    const auto installDate = defaults.stringForKey(UserDefaultsKeys::kInstallDate);
    if (!adId || !installDate) {
        defaults.setString(UserDefaultsKeys::kRegistAdId, kRegistAdIdDone);
        defaults.synchronize();
        native_.connected = false;
        return;
    }
    NativeSteps::sendNativeRequest(*this, handOver_.siteUrl + "/nativeapp/regist_ad_id" + "?" + "accd=" +
                                              *adId + "&" + "terminal_key=" + DeviceIdUtil::getDeviceId() +
                                              "&" + "sns_id=" + storedText(UserDefaultsKeys::kSnsId) + "&" +
                                              "install_date=" + withEscapedSpaces(*installDate));
}

bool TavrineViewController::isDeviceTokenRequest() const {
    const platform::UserDefaults& defaults = *platform::current().userDefaults;
    const auto latest = defaults.stringForKey(UserDefaultsKeys::kLatestDeviceToken);
    return latest && latest != defaults.stringForKey(kDeviceTokenKey);
}

bool TavrineViewController::isForceDeviceTokenRequest() const {
    return platform::current().userDefaults->stringForKey(kForceDeviceTokenKey) !=
           std::string(kForceDeviceTokenDone);
}

platform::UrlConnection* TavrineViewController::NativeSteps::sendNativeRequest(TavrineViewController& screen,
                                                                               const std::string& url) {
    platform::UrlConnection* connection = startNativeConnection(screen, nativeRequest(screen, url));
    if (!connection)
        screen.native_.connected = false;
    return connection;
}

platform::UrlRequest TavrineViewController::NativeSteps::nativeRequest(const TavrineViewController& screen,
                                                                       const std::string& url) {
    platform::UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.headers.emplace_back("User-Agent", WebAccessUtil::getDefaultUserAgentString() +
                                                   WebAccessUtil::getCustomUserAgentString(screen.appId()));
    return request;
}

platform::UrlConnection* TavrineViewController::startNativePost(const std::string& url,
                                                                const std::optional<platform::Bytes>& body) {
    platform::UrlRequest request = NativeSteps::nativeRequest(*this, url);
    request.body = body;
    return NativeSteps::startNativeConnection(*this, request);
}

// The connection goes out under the code that postId holds now and keeps it to the end.
platform::UrlConnection* TavrineViewController::NativeSteps::startNativeConnection(
    TavrineViewController& screen, const platform::UrlRequest& request) {
    auto* loader = platform::current().urlLoader;
    if (!loader || !isUrlText(request.url))
        return nullptr;
    NativeRequests& native = screen.native_;
    auto exchange = std::make_shared<NativeExchange>();
    exchange->owner = &screen;
    exchange->postId = native.postId;
    exchange->connection = loader->openConnection(request, *exchange);
    if (!exchange->connection)
        return nullptr;
    ++native.sendCount;
    native.exchanges.push_back(exchange);
    return exchange->connection.get();
}

// The connection is still inside its last call when it ends, so its record goes on a later turn.
void TavrineViewController::NativeSteps::retireExchange(TavrineViewController& screen,
                                                        NativeExchange& exchange) {
    auto* loop = platform::current().runLoop;
    auto& exchanges = screen.native_.exchanges;
    const auto found = std::find_if(exchanges.begin(), exchanges.end(),
                                    [&exchange](const auto& entry) { return entry.get() == &exchange; });
    if (!loop || found == exchanges.end())
        return;
    std::shared_ptr<NativeExchange> kept = std::move(*found);
    exchanges.erase(found);
    loop->post([kept] {});
}

// ---------------------------------------------------------------------------------------------------
// Receiving.

void TavrineViewController::connectionDidReceiveResponse(const platform::UrlResponse& response) {
    answerBuffer() = platform::Bytes();
}

void TavrineViewController::connectionDidReceiveData(const platform::Bytes& chunk) {
    auto& buffer = answerBuffer();
    if (!buffer)
        buffer = platform::Bytes();
    buffer->append(chunk);
}

std::optional<platform::Bytes>& TavrineViewController::answerBuffer() {
    return native_.currentExchange ? native_.currentExchange->receivedData : native_.receivedData;
}

const std::string& TavrineViewController::answerCode() const {
    return native_.currentExchange ? native_.currentExchange->postId : native_.postId;
}

// ---------------------------------------------------------------------------------------------------
// Answers.

// Only a token that differs from the accepted one is sent again; one sent only because acceptance was
// never recorded gets a single try per page load.
void TavrineViewController::retryConnectionDeviceTokenId() {
    ++native_.requestCount;
    if (native_.requestCount < kDeviceTokenSends && isDeviceTokenRequest()) {
        native_.connected = true;
        postDeviceToken();
    }
}

void TavrineViewController::responsePostUserStatus(const std::optional<std::string>& status) {
    if (status == std::string("1")) {
        checkButtonStatus();
    } else {
        footerButtonEnableWithButton(footer_.footerBarType == TavrineViewFooter::kOutsideSiteBar,
                                     TavrineViewFooter::kFourthSlot);
        footerButtonEnableWithButton(footer_.footerBarType != 1, TavrineViewFooter::kFirstSlot);
    }
    if (outlets_.indicatorView) {
        outlets_.indicatorView->stopAnimating();
        outlets_.indicatorView->setAlpha(0);
    }
    if (outlets_.barLockView)
        outlets_.barLockView->setAlpha(0);
}

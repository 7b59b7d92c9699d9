#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "game/TavrineViewController.h"
#include "net/WebAccessUtil.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActivityIndicatorView.h"

namespace {

constexpr const char* kRegistAdIdDone = "complete";
constexpr const char* kReviewFlagKey = "in_review_flag";
constexpr int kDeviceTokenSends = 5;

// Answer keys of the footer's release flags and the feature name each fills, in the order they are set.
constexpr std::array<std::pair<const char*, const char*>, 10> kReleaseFlags{{
    {"avatar_closet_release_flag", "closet"},
    {"room_release_flag", "room"},
    {"salon_release_flag", "salon"},
    {"shop_release_flag", "shop"},
    {"mate_release_flag", "mate"},
    {"communication_release_flag", "bbs"},
    {"ranking_release_flag", "rank"},
    {"album_release_flag", "album"},
    {"collection_sheet_release_flag", "collection"},
    {"avatar_gacha_release_flag", "avatarGacha"},
}};

std::optional<std::string> valueOf(const StringDictionary& answer, const std::string& key) {
    const auto found = answer.find(key);
    if (found == answer.end())
        return std::nullopt;
    return found->second;
}

// The answer as text: none when its bytes are not UTF-8; a connection that never began an answer gives
// the empty text.
std::optional<std::string> bodyText(const std::optional<platform::Bytes>& buffer) {
    if (!buffer)
        return std::string();
    if (!TavrineViewController::isValidUtf8(*buffer))
        return std::nullopt;
    return *buffer;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

// A text is true when, after leading blanks, an optional sign and leading zeros, it begins with a digit
// from 1 to 9 or with "Y" or "T" in either case: "YES", "true", "1" and "007" are true, "0", "no" and ""
// are false.
bool TavrineViewController::boolValue(const nlohmann::json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (!value.is_string())
        return false;
    const std::string& text = value.get_ref<const std::string&>();
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    while (at < text.size() && text[at] == '0')
        ++at;
    if (at == text.size())
        return false;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
    return (first >= '1' && first <= '9') || first == 'Y' || first == 'T';
}

// ---------------------------------------------------------------------------------------------------
// The dispatcher. An answer is handled by the code of the connection that received it; the flag of the
// request in flight clears at the end unless the handling has sent a request of its own, which is then in
// flight.

void TavrineViewController::connectionDidFinishLoading() {
    const std::string code = answerCode();
    const std::optional<std::string> body = bodyText(answerBuffer());
    const std::uint64_t sendsBefore = nativeSendCount_;
    dispatchAnswer(code, body);
    if (nativeSendCount_ == sendsBefore)
        native_.connected = false;
}

void TavrineViewController::dispatchAnswer(const std::string& code, const std::optional<std::string>& body) {
    if (code == kPostIdChargeStartHistory) {
        // PENDING(purchases): the purchase flow queues the payment of the pending product here, whatever
        // the answer says.
        return;
    }
    if (body && body->empty()) {
        retryAfterFailure(code);
        return;
    }
    const auto answer = body ? WebAccessUtil::parseReceiveData(*body) : std::nullopt;
    if (!answer) {
        handleUnreadableAnswer(code);
        return;
    }
    native_.result = valueOf(*answer, "result");
    setReleaseFlags(*answer);
    handleAnswer(code, *answer);
}

// An answer that cannot be read changes no flag, and every request of the screen ends quietly.
void TavrineViewController::handleUnreadableAnswer(const std::string& code) {
    // PENDING(purchases): the purchase report and the max-retry notice are sent again from here.
}

// Every parsed answer replaces all ten release flags and the review flag: a key the answer lacks sets its
// feature to 0, so flags of earlier answers never survive.
void TavrineViewController::setReleaseFlags(const StringDictionary& answer) {
    if (!footer_.footerReleaseFlags)
        footer_.footerReleaseFlags.emplace();
    for (const auto& [key, feature] : kReleaseFlags) {
        const auto value = valueOf(answer, key);
        (*footer_.footerReleaseFlags)[feature] = value ? nlohmann::json(*value) : nlohmann::json(0);
    }
    const auto review = valueOf(answer, kReviewFlagKey);
    footer_.inReviewMode = review && boolValue(*review);
}

void TavrineViewController::handleAnswer(const std::string& code, const StringDictionary& answer) {
    const bool accepted = native_.result == std::string("1");
    if (code == kPostIdPurchaseReport) {
        // PENDING(purchases): the purchase report's answer goes to the purchase flow here with result,
        // status and call_back.
    } else if (code == kPostIdDeviceToken) {
        if (accepted)
            recordAcceptedDeviceToken();
        else
            retryConnectionDeviceTokenId();
    } else if (code == kPostIdMaxRetryNotice) {
        // PENDING(purchases): the max-retry notice's answer goes to the purchase flow here with its status.
    } else if (code == kPostIdAdId) {
        if (accepted) {
            platform::UserDefaults& defaults = *platform::current().userDefaults;
            defaults.setString(kRegistAdIdKey, kRegistAdIdDone);
            defaults.synchronize();
        }
    } else if (code == kPostIdUserStatus) {
        responsePostUserStatus(valueOf(answer, "status"));
    }
}

// The accepted token is the one current now; with none the accepted token is forgotten as well.
void TavrineViewController::recordAcceptedDeviceToken() {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    if (const auto latest = defaults.stringForKey(kLatestDeviceTokenKey))
        defaults.setString(kDeviceTokenKey, *latest);
    else
        defaults.removeObjectForKey(kDeviceTokenKey);
    defaults.setString(kForceDeviceTokenKey, kForceDeviceTokenDone);
    defaults.synchronize();
}

// ---------------------------------------------------------------------------------------------------
// Failures and retries.

void TavrineViewController::connectionDidFailWithError(const platform::UrlError& error) {
    const std::string code = answerCode();
    if (code == kPostIdChargeStartHistory) {
        // PENDING(purchases): the purchase flow queues the payment of the pending product here; the flag
        // stays set for it.
        return;
    }
    const std::uint64_t sendsBefore = nativeSendCount_;
    retryAfterFailure(code);
    if (nativeSendCount_ == sendsBefore)
        native_.connected = false;
}

// The requests that are sent again after an empty answer or a failed connection.
void TavrineViewController::retryAfterFailure(const std::string& code) {
    if (code == kPostIdDeviceToken)
        retryConnectionDeviceTokenId();
    // PENDING(purchases): the purchase report and the max-retry notice are sent again here.
}

// Only a token that differs from the accepted one is sent again; one sent only because acceptance was
// never recorded gets a single try per page load.
void TavrineViewController::retryConnectionDeviceTokenId() {
    ++native_.requestCount;
    if (native_.requestCount < kDeviceTokenSends && isDeviceTokenRequest()) {
        native_.connected = true;
        postDeviceToken();
    }
}

// ---------------------------------------------------------------------------------------------------
// User status.

void TavrineViewController::responsePostUserStatus(const std::optional<std::string>& status) {
    if (status == std::string("1")) {
        // PENDING(footer): the footer checks its buttons against the release flags here.
    } else {
        // PENDING(footer): the fourth slot is enabled here exactly when the bar type is 11, and the first
        // exactly when it is not 1.
    }
    if (outlets_.indicatorView) {
        outlets_.indicatorView->stopAnimating();
        outlets_.indicatorView->setAlpha(0);
    }
    if (outlets_.barLockView)
        outlets_.barLockView->setAlpha(0);
}

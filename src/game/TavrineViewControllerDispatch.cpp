#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "game/NativeAnswerTable.h"
#include "game/TavrineViewController.h"
#include "net/WebAccessUtil.h"
#include "platform/Text.h"

namespace {

constexpr const char* kReviewFlagKey = "in_review_flag";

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
    if (!platform::Text::isValidUtf8(*buffer))
        return std::nullopt;
    return *buffer;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

struct TavrineViewController::DispatchSteps {
    static void dispatchAnswer(TavrineViewController& screen, const std::string& code,
                               const std::optional<std::string>& body);
    static void setReleaseFlags(TavrineViewController& screen, const StringDictionary& answer);
};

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
// The dispatcher. An answer is handled by the route of the code of the connection that received it
// (NativeAnswerTable); the flag of the request in flight clears at the end unless the handling has sent a
// request of its own, which is then in flight. The purchase report ("1"), the max-retry notice ("5"), the
// charge-start history ("10") and the problem report ("11") register their routes from src/purchase.

void TavrineViewController::connectionDidFinishLoading() {
    const std::string code = answerCode();
    const std::optional<std::string> body = bodyText(answerBuffer());
    const std::uint64_t sendsBefore = native_.sendCount;
    DispatchSteps::dispatchAnswer(*this, code, body);
    if (native_.sendCount == sendsBefore)
        native_.connected = false;
}

// An answer that cannot be read changes no flag.
void TavrineViewController::DispatchSteps::dispatchAnswer(TavrineViewController& screen,
                                                          const std::string& code,
                                                          const std::optional<std::string>& body) {
    const NativeAnswerRoute* route = NativeAnswerTable::routeFor(code);
    if (route && route->takenUnread) {
        route->takenUnread(screen);
        return;
    }
    if (body && body->empty()) {
        if (route && route->retried)
            route->retried(screen);
        return;
    }
    const auto answer = body ? WebAccessUtil::parseReceiveData(*body) : std::nullopt;
    if (!answer) {
        if (route && route->unreadable)
            route->unreadable(screen);
        return;
    }
    screen.native_.result = valueOf(*answer, "result");
    setReleaseFlags(screen, *answer);
    if (route && route->answered)
        route->answered(screen, *answer);
}

// Every parsed answer replaces all ten release flags and the review flag: a key the answer lacks sets its
// feature to 0, so flags of earlier answers never survive.
void TavrineViewController::DispatchSteps::setReleaseFlags(TavrineViewController& screen,
                                                           const StringDictionary& answer) {
    Footer& footer = screen.footer_;
    if (!footer.footerReleaseFlags)
        footer.footerReleaseFlags.emplace();
    for (const auto& [key, feature] : kReleaseFlags) {
        const auto value = valueOf(answer, key);
        (*footer.footerReleaseFlags)[feature] = value ? nlohmann::json(*value) : nlohmann::json(0);
    }
    const auto review = valueOf(answer, kReviewFlagKey);
    footer.inReviewMode = review && boolValue(*review);
}

// ---------------------------------------------------------------------------------------------------
// Failures. A request whose failure its route takes stays in flight for what the route goes on with;
// the others are sent again by their route, or end.

void TavrineViewController::connectionDidFailWithError(const platform::UrlError& error) {
    const NativeAnswerRoute* route = NativeAnswerTable::routeFor(answerCode());
    if (route && route->failedInFlight) {
        route->failedInFlight(*this);
        return;
    }
    const std::uint64_t sendsBefore = native_.sendCount;
    if (route && route->retried)
        route->retried(*this);
    if (native_.sendCount == sendsBefore)
        native_.connected = false;
}

/*
 * Turns a store outcome into its short text form and back, and gives the error that belongs to a
 * failure. parse splits the text into words, takes off a leading "defer" and matches the rest;
 * text writes the same words, so a saved plan reads back as an equal outcome.
 */
#include "platform/StoreOutcome.h"

#include <sstream>
#include <vector>

namespace platform {

namespace {

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// At most four digits are accepted, so std::stoi cannot overflow or throw. "0007" gives 7, while
// "-1" and "12345" give none.
std::optional<int> codeOf(const std::string& word) {
    if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(word);
}

const char* describe(int code) {
    switch (code) {
        case StoreError::ClientInvalid:
            return "The client is not allowed to make the payment.";
        case StoreError::PaymentCancelled:
            return "The player cancelled the payment.";
        case StoreError::PaymentInvalid:
            return "The payment is not valid.";
        case StoreError::PaymentNotAllowed:
            return "The device is not allowed to make the payment.";
        default:
            return "Cannot connect to the store.";
    }
}

}  // namespace

std::optional<StoreOutcome> StoreOutcome::parse(const std::string& text) {
    static const std::pair<const char*, StoreOutcome> kSingleWords[] = {
        {"purchase", purchase()}, {"cancel", cancel()}, {"restore", restore()},
        {"stall", stall()},       {"ask", ask()},
    };
    // "defer fail 7" becomes the words "fail" and "7" with deferred set, then fail(7) marked as
    // deferred. "defer" alone leaves an empty list and gives none, as does a second "defer".
    std::vector<std::string> list = words(text);
    const bool deferred = !list.empty() && list.front() == "defer";
    if (deferred)
        list.erase(list.begin());
    std::optional<StoreOutcome> out;
    if (list.size() == 1) {
        for (const auto& [word, outcome] : kSingleWords)
            if (list[0] == word)
                out = outcome;
    } else if (list.size() == 2 && list[0] == "fail") {
        if (auto code = codeOf(list[1]))
            out = fail(*code);
    }
    if (out)
        out->deferred = deferred;
    return out;
}

std::string StoreOutcome::text() const {
    std::string out = deferred ? "defer " : "";
    switch (kind) {
        case Kind::Purchase:
            return out + "purchase";
        case Kind::Fail:
            // A cancel is a failure with the code PaymentCancelled, so it needs its own word here;
            // parse maps "cancel" to the same outcome.
            return out + (errorCode == StoreError::PaymentCancelled ? std::string("cancel")
                                                                    : "fail " + std::to_string(errorCode));
        case Kind::Restore:
            return out + "restore";
        case Kind::Stall:
            return out + "stall";
        case Kind::Ask:
            return out + "ask";
    }
    return out;
}

StoreError StoreOutcome::error() const {
    StoreError error;
    error.code = errorCode;
    error.description = describe(errorCode);
    return error;
}

}  // namespace platform

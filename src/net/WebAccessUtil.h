#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/StringDictionary.h"

// The user agent of every request the system sends, and the readers of server answers and URL queries.
// Class operations only.
class WebAccessUtil {
  public:
    WebAccessUtil() = delete;

    // The web engine's own user agent, read once per run.
    static std::string getDefaultUserAgentString();
    // Reads the web engine's own user agent from a hidden web view; the first call of the run only.
    static void captureDefaultUserAgent();
    // "; HestralWebview/...; AppId/<app id>/", filled afresh from the device and the stored sns id.
    static std::string getCustomUserAgentString(const std::string& appId);
    // The carrier code of the SIM: "softbank", "au", "docomo", another carrier's own name, or "unknown".
    static std::string getTelephonyService();
    // Whether a text can be a field of the user agent: a header value with CR, LF or NUL is refused by
    // the platform's loading, so such a field would stop every request.
    static bool fitsUserAgent(std::string_view text);
    // Stores an answer's sns id under "udSnsId", or removes the key when the answer names none. An id that
    // cannot be a field of the user agent is not stored and the stored one stays.
    static void storeAnswerSnsId(const std::optional<std::string>& snsId);

    // The top-level members of a JSON object answer as texts. None for an answer that cannot be read: a
    // body that is not UTF-8, or JSON whose top level is neither an object nor an empty array. A body that
    // is not JSON at all gives an empty dictionary.
    //
    // Texts of the values: a string as it is; a number as its shortest decimal text (1.0 gives "1", and an
    // integer too large for 64 bits keeps its digits); true and false as "1" and "0"; null as "<null>",
    // the text the platform always gave it; a nested array or object as its compact JSON text.
    static std::optional<StringDictionary> parseReceiveData(const std::string& body);
    // The query after the last "?" of the text, split at "&" and "="; no unescaping. Empty without "?".
    static StringDictionary parseURL(const std::string& url);
};

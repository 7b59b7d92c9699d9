/*
 * Reads the demo's files from one directory and turns them into setting texts, version numbers and
 * finished HTML pages; it also makes the release flags and the charge ids. File access goes
 * through readFile(), and its callers pass a missing file on as std::nullopt. A page is filled in
 * two passes of fillTemplate(), first the body and then the layout around it.
 */
#include "DemoContent.h"

#include <set>

#include <glib.h>

namespace {

const std::set<std::string>& settingFileNames() {
    static const std::set<std::string> names = {
        "settings.txt",       "battle_music_play_url.txt", "album_music_play_url.txt",
        "music_stop_url.txt", "local_push_message.txt",    "footer_pattern_url.txt",
    };
    return names;
}

std::string escapeHtml(const std::string& text) {
    // GLib returns a newly allocated buffer, which has to be copied before it is freed.
    gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
    std::string result = escaped;
    g_free(escaped);
    return result;
}

std::string lookup(const PageVars& vars, const std::string& key) {
    auto found = vars.find(key);
    return found == vars.end() ? std::string() : found->second;
}

}  // namespace

std::optional<std::string> DemoContent::readFile(const std::string& relativePath) const {
    gchar* path = g_build_filename(directory_.c_str(), relativePath.c_str(), nullptr);
    gchar* contents = nullptr;
    gsize length = 0;
    // On failure GLib allocates no contents, so the early return has nothing to free. Using the
    // length keeps any zero bytes in the file.
    bool ok = g_file_get_contents(path, &contents, &length, nullptr);
    g_free(path);
    if (!ok)
        return std::nullopt;
    std::string result(contents, length);
    g_free(contents);
    return result;
}

std::optional<std::string> DemoContent::settingFile(const std::string& downloadName) const {
    // The exact match comes before the path is built, so a name with directory parts never reaches
    // readFile().
    if (settingFileNames().count(downloadName) == 0)
        return std::nullopt;
    return readFile("settings/" + downloadName);
}

std::optional<nlohmann::json> DemoContent::versions() const {
    auto text = readFile("settings/versions.json");
    if (!text)
        return std::nullopt;
    // Malformed JSON gives the same result as a missing file.
    try {
        return nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> DemoContent::renderPage(const std::string& name, const PageVars& vars) const {
    auto layout = readFile("pages/layout.html");
    auto body = readFile("pages/" + name + ".html");
    if (!layout || !body)
        return std::nullopt;
    PageVars all = vars;
    // The filled body replaces any "body" the caller passed. The layout must take it as
    // "{{{body}}}", since two braces would escape its tags.
    all["body"] = fillTemplate(*body, vars);
    return fillTemplate(*layout, all);
}

// "Hi {{name}}!" with name "A&B" becomes "Hi A&amp;B!". Inserted values are not searched for
// placeholders again, because the position moves through the template only. A placeholder that is
// never closed ends the loop and stays in the text as it is.
std::string DemoContent::fillTemplate(const std::string& text, const PageVars& vars) {
    std::string result;
    std::size_t position = 0;
    while (true) {
        std::size_t open = text.find("{{", position);
        if (open == std::string::npos)
            break;
        bool raw = text.compare(open, 3, "{{{") == 0;
        std::size_t keyStart = open + (raw ? 3 : 2);
        std::size_t close = text.find(raw ? "}}}" : "}}", keyStart);
        if (close == std::string::npos)
            break;
        std::string value = lookup(vars, text.substr(keyStart, close - keyStart));
        result += text.substr(position, open - position);
        result += raw ? value : escapeHtml(value);
        position = close + (raw ? 3 : 2);
    }
    return result + text.substr(position);
}

std::optional<DemoContent::Release> DemoContent::parseRelease(const std::string& mode) {
    static const std::map<std::string, Release> modes = {
        {"demo", Release::Demo}, {"all", Release::All}, {"review", Release::Review}, {"none", Release::None}};
    auto found = modes.find(mode);
    return found == modes.end() ? std::nullopt : std::optional<Release>(found->second);
}

nlohmann::json DemoContent::releaseFlags() const {
    static const char* const keys[] = {
        "avatar_closet_release_flag", "room_release_flag",  "salon_release_flag",
        "shop_release_flag",          "mate_release_flag",  "communication_release_flag",
        "ranking_release_flag",       "album_release_flag", "collection_sheet_release_flag",
        "avatar_gacha_release_flag",
    };
    nlohmann::json flags = nlohmann::json::object();
    for (const char* key : keys) {
        // The demo player has not reached the collection sheet and the avatar gacha yet, so the footer shows
        // gray buttons.
        const bool locked =
            release_ == Release::None ||
            (release_ == Release::Demo && (std::string(key) == "collection_sheet_release_flag" ||
                                           std::string(key) == "avatar_gacha_release_flag"));
        // The flags are the strings "0" and "1", not booleans. Review unlocks the same features as
        // All and differs only in in_review_flag.
        flags[key] = locked ? "0" : "1";
    }
    flags["in_review_flag"] = release_ == Release::Review ? "1" : "0";
    return flags;
}

std::string DemoContent::nextChargeId() {
    // Seeded from the clock so that ids of one run differ from those of an earlier run.
    if (chargeSerial_ == 0)
        chargeSerial_ = static_cast<unsigned>(g_get_real_time() / 1000000 % 100000000);
    // At clock second 1712345678 the serial starts at 12345678, so the first id is "12345679" and
    // each later call adds one.
    return std::to_string(++chargeSerial_);
}

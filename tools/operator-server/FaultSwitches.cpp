/*
 * Keeps a table from request path to fault and changes replies accordingly. parseMode() turns a
 * mode text into a Fault, set() stores it under a normalized path, find() looks it up by the same
 * form and apply() rewrites the reply. Presets pass through set() as well. reset() returns to the
 * table saved by markBaseline(), so switches meant to survive a reset must be set before that
 * call.
 */
#include "FaultSwitches.h"

#include <charconv>
#include <utility>
#include <vector>

namespace {

const std::map<std::string, Fault::Kind>& plainModes() {
    static const std::map<std::string, Fault::Kind> modes = {
        {"refuse", Fault::Kind::Refuse},       {"hang", Fault::Kind::Hang},       {"html", Fault::Kind::Html},
        {"truncated", Fault::Kind::Truncated}, {"nonutf8", Fault::Kind::NonUtf8},
    };
    return modes;
}

struct Preset {
    const char* path;
    const char* patch;
};

// The conveniences are ordinary json faults, so a reset or a control request treats them like any other.
const std::map<std::string, std::vector<Preset>>& presets() {
    // In a raw literal both backslashes reach the JSON parser, so the maintenance message holds a
    // backslash followed by an n, not a line break.
    static const std::map<std::string, std::vector<Preset>> table = {
        {"maintenance",
         {{"ios_app/maintenance_check",
           R"({"status":"1","message":"ただいまメンテナンス中です。\\n終了まで今しばらくお待ちください。"})"}}},
        {"recovery-data",
         {{"ios_app/recovery_confirm_request", R"({"status":"0","confirm_status":"0"})"},
          {"ios_app/recovery_request", R"({"status":"0","recovery_status":"1"})"}}},
        {"force-update", {{"ios_app/appVersionCheck", R"({"version":"9.0.0","update_type":"1"})"}}},
        {"log-flag", {{"ios_app/appStartingNotify", R"({"log_flag":"1"})"}}},
    };
    return table;
}

std::string htmlErrorPage() {
    return "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>\n"
           "<body><h1>Internal Server Error</h1><p>The server could not answer this request.</p></body>"
           "</html>\n";
}

std::string bodyText(const Reply& reply) {
    // The replace handler puts a replacement character in place of invalid UTF-8, where the
    // default one would throw.
    return reply.json ? reply.json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                      : reply.body;
}

// Larger paddings would only exhaust the server's own memory.
constexpr std::size_t kMaxPadding = std::size_t{1} << 30;

std::optional<Fault> hugeMode(const std::string& bytes) {
    std::size_t size = 0;
    // The whole text must be a number: "12k" stops early and fails the end check, and a number too
    // large for size_t sets the error. 1073741824 is the largest size accepted.
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), size);
    if (bytes.empty() || error != std::errc() || end != bytes.data() + bytes.size() || size > kMaxPadding)
        return std::nullopt;
    Fault fault{Fault::Kind::Huge, nullptr};
    fault.size = size;
    return fault;
}

// The normal JSON answer with one more member, "padding", of that many bytes; the text is written
// directly, since a JSON value of the size would cost the server several times as much.
void pad(Reply& reply, std::size_t size) {
    std::string text = bodyText(reply);
    const bool object = reply.json && reply.json->is_object();
    if (object) {
        text.pop_back();
        text += reply.json->empty() ? "\"padding\":\"" : ",\"padding\":\"";
    }
    text.append(size, object ? 'x' : ' ');
    if (object)
        text += "\"}";
    reply.body = std::move(text);
    // The JSON value must go, because the body would otherwise be made from it again when the
    // answer is sent.
    reply.json.reset();
}

}  // namespace

std::optional<Fault> FaultSwitches::parseMode(const std::string& mode) {
    if (auto plain = plainModes().find(mode); plain != plainModes().end())
        return Fault{plain->second, nullptr};
    if (mode.rfind("huge:", 0) == 0)
        return hugeMode(mode.substr(5));
    const std::string textPrefix = "text:";
    if (mode.rfind(textPrefix, 0) == 0) {
        Fault fault{Fault::Kind::Text, nullptr};
        fault.text = mode.substr(textPrefix.size());
        return fault;
    }
    const std::string prefix = "json:";
    if (mode.rfind(prefix, 0) != 0)
        return std::nullopt;
    try {
        auto patch = nlohmann::json::parse(mode.substr(prefix.size()));
        // A merge patch that is no object would replace the whole answer instead of changing
        // members, so it is refused.
        if (!patch.is_object())
            return std::nullopt;
        return Fault{Fault::Kind::Json, std::move(patch)};
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// "ios_app/x/?a=1" becomes "/ios_app/x", and an empty path becomes "/". Storing and finding both
// use this form, so a leading or trailing slash makes no difference.
std::string FaultSwitches::normalizePath(const std::string& path) {
    std::string result = path.substr(0, path.find('?'));
    while (!result.empty() && result.back() == '/')
        result.pop_back();
    if (result.empty() || result.front() != '/')
        result.insert(result.begin(), '/');
    return result;
}

bool FaultSwitches::setFromArgument(const std::string& argument) {
    // Only the first "=" separates, so a mode may contain more of them. An empty path is refused.
    auto separator = argument.find('=');
    if (separator == std::string::npos || separator == 0)
        return false;
    return set(argument.substr(0, separator), argument.substr(separator + 1));
}

bool FaultSwitches::set(const std::string& path, const std::string& mode) {
    // "off" is no mode that parseMode() knows, so it is handled first. It succeeds even when the
    // path had no switch.
    if (mode == "off") {
        switches_.erase(normalizePath(path));
        return true;
    }
    auto fault = parseMode(mode);
    // An unreadable mode leaves the path's earlier switch in place.
    if (!fault)
        return false;
    switches_[normalizePath(path)] = std::move(*fault);
    return true;
}

bool FaultSwitches::setPreset(const std::string& name) {
    auto preset = presets().find(name);
    if (preset == presets().end())
        return false;
    // An entry replaces an earlier switch on its path; switches on other paths stay.
    for (const auto& entry : preset->second)
        set(entry.path, std::string("json:") + entry.patch);
    return true;
}

void FaultSwitches::markBaseline() {
    baseline_ = switches_;
}

void FaultSwitches::reset() {
    switches_ = baseline_;
}

// The caller gets a copy, so later changes to the table do not affect a fault already found.
std::optional<Fault> FaultSwitches::find(const std::string& path) const {
    auto found = switches_.find(normalizePath(path));
    if (found == switches_.end())
        return std::nullopt;
    return found->second;
}

void FaultSwitches::apply(const Fault& fault, Reply& reply) {
    switch (fault.kind) {
        case Fault::Kind::Html:
            // Starting from a fresh Reply also drops cookies, extra headers and the finish
            // callback, so an error page grants no session.
            reply = Reply{};
            reply.status = 500;
            reply.body = htmlErrorPage();
            return;
        case Fault::Kind::Truncated: {
            // Half of the text, and never all of it, so the answer can never parse as the whole value.
            std::string text = bodyText(reply);
            // The cut counts bytes, so nine bytes leave four, and it may fall inside a multi-byte
            // character.
            reply.body = text.substr(0, text.size() / 2);
            reply.json.reset();
            reply.contentType = "application/json";
            return;
        }
        case Fault::Kind::NonUtf8:
            // 0xFF and 0xFE never occur in UTF-8, and 0xC3 needs a continuation byte that 0x28 is
            // not. Status and cookies of the reply stay as they were.
            reply.body = "{\"status\":\"\xff\xfe\",\"message\":\"\xc3\x28\"}";
            reply.json.reset();
            reply.contentType = "application/json";
            return;
        case Fault::Kind::Json:
            if (!reply.json || !reply.json->is_object())
                reply.json = nlohmann::json::object();
            // Members of the patch replace those of the answer and null removes one:
            // {"status":"0","a":1} patched with {"status":"1","a":null} gives {"status":"1"}. An
            // answer that was no JSON object starts out empty.
            reply.json->merge_patch(fault.patch);
            reply.status = 200;
            reply.contentType = "application/json";
            return;
        case Fault::Kind::Huge:
            pad(reply, fault.size);
            return;
        case Fault::Kind::Text:
            reply = Reply{};
            reply.contentType = "text/plain; charset=utf-8";
            reply.body = fault.text;
            return;
        // Without an answer there is no content to change, so the reply stays untouched, its
        // refuse and hang fields included; the caller has to act on the kind itself.
        case Fault::Kind::Refuse:
        case Fault::Kind::Hang:
            return;
    }
}

/*
 * Chooses a handler by listener and path and builds the replies that handlers return. The
 * constructor fills one route set per listener; answer() then looks for an exact path before it
 * tries the prefixes. Page handlers combine shared variables with their own and render a template,
 * while JSON handlers return a value that is turned into text only when it is sent.
 */
#include "RouteTable.h"

#include <glib.h>

#include "DemoPlayer.h"
#include "FaultSwitches.h"

namespace {

std::string dateText(GDateTime* time, const char* format) {
    gchar* text = g_date_time_format(time, format);
    std::string result = text;
    g_free(text);
    return result;
}

}  // namespace

RouteTable::RouteTable(DemoContent& content, PurchaseDesk& desk) : content_(content), desk_(desk) {
    addPlatformRequests();
    addPlatformSessions();
    addPlatformPages();
    addSiteRequests();
    addSitePages();
}

// A server name other than "site" uses the platform routes. Prefixes are tried in their stored
// order and the first match wins, so a more specific one must come earlier. The handler receives
// the request with its path unchanged.
Reply RouteTable::answer(const Request& request) const {
    const Routes& routes = request.server == "site" ? site_ : platform_;
    std::string path = FaultSwitches::normalizePath(request.path);
    if (auto exact = routes.exact.find(path); exact != routes.exact.end())
        return exact->second(request);
    for (const auto& [prefix, handler] : routes.prefixes) {
        // The path must be longer than the prefix, so the bare prefix is not a match and falls
        // through to the 404 page.
        if (path.rfind(prefix, 0) == 0 && path.size() > prefix.size())
            return handler(request);
    }
    return notFound();
}

Reply RouteTable::jsonReply(nlohmann::json value) {
    Reply reply;
    reply.contentType = "application/json";
    reply.json = std::move(value);
    return reply;
}

Reply RouteTable::nativeReply(const nlohmann::json& value) const {
    nlohmann::json merged = content_.releaseFlags();
    // The release flags are the base and the given value is laid over them, so a key present in
    // both takes the handler's value.
    merged.update(value);
    return jsonReply(std::move(merged));
}

Reply RouteTable::notFound() {
    Reply reply;
    reply.status = 404;
    reply.body =
        "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
        "<body><h1>Not Found</h1><p>No page at this address.</p></body></html>\n";
    return reply;
}

Reply RouteTable::serverError(const std::string& why) {
    Reply reply;
    reply.status = 500;
    reply.body = "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>\n<body><p>" +
                 DemoContent::fillTemplate("{{why}}", {{"why", why}}) + "</p></body></html>\n";
    return reply;
}

// Strings are returned without quotes, true and false become "1" and "0", and other values become
// JSON text, so 120 gives "120" and null gives "null". A missing key or a value that is not an
// object gives an empty string.
std::string RouteTable::textOf(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object() || !object.contains(key))
        return {};
    const nlohmann::json& value = object.at(key);
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    return value.dump();
}

std::string RouteTable::escapeUriComponent(const std::string& text) {
    // With no extra characters allowed and UTF-8 output off, "a/b c" becomes "a%2Fb%20c" and
    // non-ASCII bytes are escaped too.
    gchar* escaped = g_uri_escape_string(text.c_str(), nullptr, FALSE);
    std::string result = escaped;
    g_free(escaped);
    return result;
}

// Covers the answers that carry no content. Normal, Status and Result give none, which leaves the
// caller to build the reply. The hang and refuse flags take effect later, in
// OperatorServer::handle.
std::optional<Reply> RouteTable::scriptedDelivery(const PurchaseDesk::Answer& answer) {
    Reply reply;
    switch (answer.kind) {
        case PurchaseDesk::Answer::Kind::Empty:
            reply.contentType = "application/json";
            return reply;
        case PurchaseDesk::Answer::Kind::Hang:
            reply.hang = true;
            return reply;
        case PurchaseDesk::Answer::Kind::Refuse:
            reply.refuse = true;
            return reply;
        default:
            return std::nullopt;
    }
}

void RouteTable::addPages(Routes& routes, const std::vector<PageEntry>& entries) {
    for (const PageEntry& entry : entries) {
        std::string name = entry.templateName;
        PageVars vars = {{"title", entry.title}, {"text", entry.text}};
        // The handler outlives the entries, so it holds its own copies of the name and variables.
        // It also holds this, so the table must stay at its address. Adding the same path again
        // replaces the earlier handler.
        routes.exact[entry.path] = [this, name, vars](const Request& request) {
            return page(request, name, vars);
        };
    }
}

Reply RouteTable::page(const Request& request, const std::string& name, PageVars vars) const {
    PageVars all = commonVars(request);
    // Page variables are applied second, so a page can override a shared one such as "home".
    for (auto& [key, value] : vars)
        all[key] = std::move(value);
    auto html = content_.renderPage(name, all);
    if (!html)
        return serverError("The page template " + name + " is missing.");
    Reply reply;
    reply.body = std::move(*html);
    // The game site opens its own session on the first page a player loads.
    if (request.server == "site" && request.cookie("vsid").empty())
        reply.setCookies.push_back(DemoPlayer::vsidCookie());
    return reply;
}

// Builds the variables common to all pages from the request and the local time. A missing or empty
// app_id falls back to 17. The birthday is three days ahead, with month and year ends carried over
// by GLib.
PageVars RouteTable::commonVars(const Request& request) const {
    GDateTime* now = g_date_time_new_now_local();
    GDateTime* birthday = g_date_time_add_days(now, 3);
    std::string appId = request.param("app_id").empty() ? "17" : request.param("app_id");
    std::string date = dateText(now, "%Y%m%d%H%M%S");
    PageVars vars = {
        {"site", request.siteUrl},
        {"platform", request.platformUrl},
        {"app_id", appId},
        {"sns_id", DemoPlayer::snsIdOf(request)},
        {"date", date},
        {"birthday", dateText(birthday, "%Y%m%d")},
        {"home", request.server == "site" ? "/mypage/top?date=" + date
                                          : request.platformUrl + "ios_app/showApp?app_id=" + appId},
    };
    g_date_time_unref(birthday);
    g_date_time_unref(now);
    return vars;
}

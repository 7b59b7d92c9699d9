/*
 * Filters addresses by scheme, then passes them to the desktop through two replaceable callbacks.
 * Asking and opening both start at allowedScheme(), so a refused address reaches neither callback.
 */
#include "platform/linux/LinuxApplicationHost.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

bool gioHasHandler(const std::string& scheme) {
    GAppInfo* info = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!info)
        return false;
    // The caller owns the returned reference.
    g_object_unref(info);
    return true;
}

bool gioLaunch(const std::string& url) {
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error)
        g_error_free(error);
    return launched;
}

// Taking each byte as unsigned keeps UTF-8 text: 0xC3 as a signed char would be -61, and so count
// as below 0x20.
bool hasControlCharacter(const std::string& url) {
    return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

LinuxApplicationHost::SchemeHandlers LinuxApplicationHost::SchemeHandlers::gio() {
    return {gioHasHandler, gioLaunch};
}

LinuxApplicationHost::LinuxApplicationHost(RunLoop& loop, NotificationCenter& notifications,
                                           SchemeHandlers handlers)
    : ApplicationHost(loop, notifications), handlers_(std::move(handlers)) {}

// The colon turns a bare scheme into something schemeOf() can parse; a name it rejects is ignored.
void LinuxApplicationHost::registerScheme(const std::string& scheme) {
    if (auto valid = schemeOf(scheme + ":"))
        allowed_.insert(*valid);
}

std::optional<std::string> LinuxApplicationHost::allowedScheme(const std::string& url) const {
    if (hasControlCharacter(url))
        return std::nullopt;
    auto scheme = schemeOf(url);
    if (!scheme || !isSchemeAllowed(*scheme))
        return std::nullopt;
    return scheme;
}

// An empty callback counts as no handler, since calling an empty std::function throws.
bool LinuxApplicationHost::canOpenURL(const std::string& url) {
    auto scheme = allowedScheme(url);
    return scheme && handlers_.hasHandler && handlers_.hasHandler(*scheme);
}

// Does not consult hasHandler; a failed launch returns false and leaves no record.
bool LinuxApplicationHost::openURL(const std::string& url) {
    if (!allowedScheme(url) || !handlers_.launch || !handlers_.launch(url))
        return false;
    opened_.push_back(url);
    return true;
}

}  // namespace platform

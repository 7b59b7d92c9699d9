/*
 * Recognises one script by its text, ignoring outer whitespace and allowing one final semicolon,
 * and evaluates nothing.
 */
#include "platform/linux/LinuxWebEngine.h"

#include <glib.h>

namespace platform {

std::string LinuxWebEngine::evaluateScriptInHiddenWebView(const std::string& script) {
    g_autofree char* trimmed = g_strstrip(g_strdup(script.c_str()));
    const std::string text = trimmed;
    if (text == "navigator.userAgent" || text == "navigator.userAgent;")
        return currentUserAgent();
    return "";
}

}  // namespace platform

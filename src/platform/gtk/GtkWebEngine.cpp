/*
 * Prepares the WebKit data manager and web context that the app's web views are made from, and
 * settles which user agent they send. The constructor makes the folders and the cookie file before
 * WebKit is pointed at them. Registering an agent stores it and then calls the observers, which
 * read it back through currentUserAgent().
 */
#include "platform/gtk/GtkWebEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"

namespace platform {

namespace {

std::string freshSettingsAgent() {
    WebKitSettings* settings = webkit_settings_new();
    // The text belongs to the settings object, so it is copied before the unref frees it.
    std::string agent = webkit_settings_get_user_agent(settings);
    g_object_unref(settings);
    return agent;
}

// The cookie file holds the player's session, so it is made private before WebKit opens it; SQLite
// gives its journal files the permissions of the database file.
void makePrivateFile(const std::string& path) {
    // The mode given to open counts only when the call creates the file, so fchmod narrows one
    // that is already there. Without O_TRUNC the cookies in it are kept.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)::fchmod(fd, 0600);
        ::close(fd);
    }
}

}  // namespace

GtkWebEngine::GtkWebEngine(const Paths& paths) : engineAgent_(freshSettingsAgent()) {
    const std::string dataFolder = paths.preferencesDirectory + "/WebKit";
    const std::string cacheFolder = paths.cachesDirectory + "/WebKit";
    Files::makeDirectories(dataFolder, 0700);
    Files::makeDirectories(cacheFolder, 0700);
    dataManager_ = webkit_website_data_manager_new("base-data-directory", dataFolder.c_str(),
                                                   "base-cache-directory", cacheFolder.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(dataManager_);
    cookieFile_ = paths.preferencesDirectory + "/" + kCookieFileName;
    makePrivateFile(cookieFile_);
    webkit_cookie_manager_set_persistent_storage(cookieManager(), cookieFile_.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
}

GtkWebEngine::~GtkWebEngine() {
    g_object_unref(context_);
    g_object_unref(dataManager_);
}

WebKitCookieManager* GtkWebEngine::cookieManager() const {
    return webkit_website_data_manager_get_cookie_manager(dataManager_);
}

std::string GtkWebEngine::evaluateScriptInHiddenWebView(const std::string& script) {
    // g_strstrip works in place, hence the copy; " navigator.userAgent;" with blanks around it
    // still matches below.
    g_autofree char* trimmed = g_strstrip(g_strdup(script.c_str()));
    const std::string text = trimmed;
    if (text == "navigator.userAgent" || text == "navigator.userAgent;")
        return currentUserAgent();
    return "";
}

void GtkWebEngine::registerDefaultUserAgent(const std::string& userAgent) {
    // Stored before the observers run, since they ask for the current agent during the call.
    registered_ = userAgent;
    agentObservers_.call();
}

}  // namespace platform

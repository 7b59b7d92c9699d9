#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/CookieStorage.h"

namespace platform {

class LinuxCookieStorage;

// Keeps WebKit's cookies and the app's one cookie store (the jar the app's own requests use) in step,
// both ways. A cookie that the jar takes (a native answer's Set-Cookie, a setCookie of the system) is
// handed to WebKit at once, and web views hold back their next load until WebKit has it. A cookie that a
// page sets reaches the store when WebKit reports its change: WebKit's cookies are then read and those
// that differ from the store's are written into it. Neither side's echo of a change comes back as a
// change, so nothing loops.
class GtkCookieSync {
  public:
    // The data manager's cookie manager is the one kept in step.
    GtkCookieSync(LinuxCookieStorage& storage, WebKitWebsiteDataManager* dataManager);
    ~GtkCookieSync();
    GtkCookieSync(const GtkCookieSync&) = delete;
    GtkCookieSync& operator=(const GtkCookieSync&) = delete;

    // True while no change of the jar is on its way to WebKit.
    bool settled() const { return pendingWrites_ == 0; }
    // Runs the work once every change handed to WebKit so far has arrived (at once when settled).
    void afterSettled(std::function<void()> work);
    // How often WebKit's cookies were read back into the store, for tests that wait on it.
    int engineReads() const { return engineReads_; }

  private:
    using Key = std::tuple<std::string, std::string, std::string>;  // name, domain, path

    static void onJarChanged(SoupCookieJar*, SoupCookie* removed, SoupCookie* added, gpointer self);
    static void onEngineChanged(WebKitCookieManager*, gpointer self);
    static void onWritten(GObject* source, GAsyncResult* result, gpointer ticket);
    static void onRead(GObject* source, GAsyncResult* result, gpointer ticket);

    void jarChanged(SoupCookie* removed, SoupCookie* added);
    void writeToEngine(SoupCookie* cookie, bool remove);
    void written();
    void readEngine();
    void engineRead(GList* cookies);
    void copyIntoStore(const std::map<Key, Cookie>& engine);
    struct Ticket;
    gpointer ticket(bool remove = false) const;

    LinuxCookieStorage& storage_;
    WebKitWebsiteDataManager* dataManager_;
    WebKitCookieManager* manager_;
    gulong jarHandler_ = 0;
    gulong engineHandler_ = 0;
    int pendingWrites_ = 0;
    // Bumped with every write to WebKit: a read that began before a write may miss it and is redone.
    unsigned writeSerial_ = 0;
    bool reading_ = false;
    bool readAgain_ = false;
    bool copyingIntoStore_ = false;
    int engineReads_ = 0;
    std::map<Key, Cookie> lastEngineCookies_;
    std::vector<std::function<void()>> waiting_;
    std::shared_ptr<GtkCookieSync*> self_ = std::make_shared<GtkCookieSync*>(this);
};

}  // namespace platform

#pragma once

#include <libsoup/soup.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/CookieStorage.h"
#include "platform/linux/CoalescedWrite.h"

namespace platform {

// The one cookie store: a SoupCookieJar (cookies parsed and matched the way libsoup does) that the
// loader's session and the web views share. The jar lives in memory; its persistent cookies are kept in an
// SQLite file in libsoup's own layout (one moz_cookies row per cookie), which is read once, when the
// storage opens, and written once the loop has nothing else to do: one transaction then writes every
// persistent cookie afresh, however many came and went until then, so each cookie's row is its own
// (name, host and path) and a change never touches a sibling on another path. A fresh phone's file is
// made with its first write. The jar keeps no order of its own, so the order in which each cookie was
// first stored is kept beside it, in a small file, and follows the jar's "changed" signal: a replaced
// cookie keeps its place, a deleted one loses it. Neither file is flushed to the disk: the order only
// ranks the jar's cookies, and the cookies are the server's to give again.
class LinuxCookieStorage : public CookieStorage {
  public:
    // Cookies.sqlite and CookieOrder.json in the folder (made 0700; the files 0600).
    LinuxCookieStorage(const std::string& folder, LinuxRunLoop& loop);
    // Writes the cookies and their order when a change is still waiting for its turn.
    ~LinuxCookieStorage() override;
    LinuxCookieStorage(const LinuxCookieStorage&) = delete;
    LinuxCookieStorage& operator=(const LinuxCookieStorage&) = delete;

    std::vector<Cookie> cookies() const override;
    std::vector<Cookie> cookiesForUrl(const std::string& url) const override;
    // Walks the order beside the jar and reads the one cookie from the mirror, so neither the jar's
    // cookies are copied nor their order sorted.
    std::optional<Cookie> firstCookieNamed(const std::string& name) const override;
    void setCookie(const Cookie& cookie) override;
    void deleteCookie(const Cookie& cookie) override;
    void deleteAllCookies() override;
    void setAcceptPolicy(AcceptPolicy policy) override;
    AcceptPolicy acceptPolicy() const override;

    // Add it to a session with soup_session_add_feature.
    SoupCookieJar* jar() const { return jar_; }

  private:
    using Key = std::tuple<std::string, std::string, std::string>;  // name, domain, path

    static void onChanged(SoupCookieJar*, SoupCookie* removed, SoupCookie* added, gpointer self);
    static Key keyOf(const SoupCookie* cookie);
    void changed(SoupCookie* removed, SoupCookie* added);
    bool openFile();
    void loadCookies();
    void saveCookies();
    bool writeCookies();
    void loadOrder();
    void saveOrder() const;
    std::vector<Cookie> inStorageOrder(GSList* cookies) const;
    SoupCookie* find(const Cookie& cookie) const;

    SoupCookieJar* jar_;
    std::string dbPath_;
    sqlite3* db_ = nullptr;  // null until the file is first read or made
    // A copy of the jar's cookies kept by the "changed" signal: libsoup holds the jar's lock while it
    // emits the signal, so the handler cannot ask the jar itself.
    std::map<Key, SoupCookie*> mirror_;
    std::string orderPath_;
    std::vector<Key> order_;
    // The persistent cookies in the order the file gave them.
    std::vector<Key> loaded_;
    gulong changedHandler_ = 0;
    CoalescedWrite cookieWrite_;
    CoalescedWrite orderWrite_;
};

}  // namespace platform

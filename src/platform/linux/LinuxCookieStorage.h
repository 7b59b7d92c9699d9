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

// The one cookie store: a SoupCookieJarDB (persistent cookies in SQLite, the way libsoup parses and
// matches them) that the loader's session and the web views share. The jar keeps no order of its own,
// so the order in which each cookie was first stored is kept beside it, in a small file, and follows the
// jar's "changed" signal: a replaced cookie keeps its place, a deleted one loses it. The order file is
// rewritten once the loop has nothing else to do, however many cookies came until then, and it is not
// flushed to the disk: it only ranks the jar's cookies, which libsoup itself never flushes either.
class LinuxCookieStorage : public CookieStorage {
  public:
    // Cookies.sqlite and CookieOrder.json in the folder (made 0700; the files 0600).
    LinuxCookieStorage(const std::string& folder, LinuxRunLoop& loop);
    // Writes the order when a change is still waiting for its turn.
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
    void restoreSiblings(SoupCookie* removed, SoupCookie* added);
    void loadOrder();
    void saveOrder() const;
    std::vector<Cookie> inStorageOrder(GSList* cookies) const;
    SoupCookie* find(const Cookie& cookie) const;

    SoupCookieJar* jar_;
    sqlite3* db_ = nullptr;  // our own link to the jar's file, for restoreSiblings
    // A copy of the jar's cookies kept by the "changed" signal: libsoup holds the jar's lock while it
    // emits the signal, so the handler cannot ask the jar itself.
    std::map<Key, SoupCookie*> mirror_;
    std::string orderPath_;
    std::vector<Key> order_;
    gulong changedHandler_ = 0;
    CoalescedWrite orderWrite_;
};

}  // namespace platform

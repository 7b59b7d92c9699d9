#include "platform/gtk/GtkCookieSync.h"

#include <utility>

#include "platform/linux/LinuxCookieStorage.h"

namespace platform {

// What an asynchronous call of WebKit needs to find the sync again, if it still lives. It holds the
// data manager too: the cookie manager only points at it, and a call may end after the sync has gone.
// The hold ends on a later turn, after WebKit's task has let go of the cookie manager.
struct GtkCookieSync::Ticket {
    Ticket(std::weak_ptr<GtkCookieSync*> s, unsigned serial, bool r, WebKitWebsiteDataManager* manager)
        : sync(std::move(s)),
          writeSerial(serial),
          remove(r),
          dataManager(WEBKIT_WEBSITE_DATA_MANAGER(g_object_ref(manager))) {}
    ~Ticket() {
        g_idle_add(
            [](gpointer manager) {
                g_object_unref(manager);
                return G_SOURCE_REMOVE;
            },
            dataManager);
    }
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    std::weak_ptr<GtkCookieSync*> sync;
    unsigned writeSerial = 0;
    bool remove = false;
    WebKitWebsiteDataManager* dataManager;
};

namespace {

Cookie cookieOf(SoupCookie* cookie) {
    Cookie result;
    result.name = soup_cookie_get_name(cookie);
    result.value = soup_cookie_get_value(cookie);
    result.domain = soup_cookie_get_domain(cookie);
    const char* path = soup_cookie_get_path(cookie);
    result.path = path && *path ? path : "/";
    if (GDateTime* expires = soup_cookie_get_expires(cookie))
        result.expires = static_cast<double>(g_date_time_to_unix(expires));
    result.secure = soup_cookie_get_secure(cookie);
    result.httpOnly = soup_cookie_get_http_only(cookie);
    return result;
}

bool sameCookie(const Cookie& a, const Cookie& b) {
    return a.value == b.value && a.expires == b.expires && a.secure == b.secure && a.httpOnly == b.httpOnly;
}

}  // namespace

GtkCookieSync::GtkCookieSync(LinuxCookieStorage& storage, WebKitWebsiteDataManager* dataManager)
    : storage_(storage),
      dataManager_(WEBKIT_WEBSITE_DATA_MANAGER(g_object_ref(dataManager))),
      manager_(
          WEBKIT_COOKIE_MANAGER(g_object_ref(webkit_website_data_manager_get_cookie_manager(dataManager)))) {
    jarHandler_ = g_signal_connect(storage_.jar(), "changed", G_CALLBACK(onJarChanged), this);
    engineHandler_ = g_signal_connect(manager_, "changed", G_CALLBACK(onEngineChanged), this);
    // The store is the truth at start: WebKit learns every cookie it holds, and then WebKit's own (kept
    // in its file from earlier runs) are read back into the store.
    GSList* all = soup_cookie_jar_all_cookies(storage_.jar());
    for (GSList* item = all; item; item = item->next)
        writeToEngine(static_cast<SoupCookie*>(item->data), false);
    g_slist_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    readEngine();
}

GtkCookieSync::~GtkCookieSync() {
    *self_ = nullptr;
    g_signal_handler_disconnect(storage_.jar(), jarHandler_);
    g_signal_handler_disconnect(manager_, engineHandler_);
    g_object_unref(manager_);
    g_object_unref(dataManager_);
}

gpointer GtkCookieSync::ticket(bool remove) const {
    return new Ticket(self_, writeSerial_, remove, dataManager_);
}

void GtkCookieSync::afterSettled(std::function<void()> work) {
    if (settled())
        work();
    else
        waiting_.push_back(std::move(work));
}

void GtkCookieSync::onJarChanged(SoupCookieJar*, SoupCookie* removed, SoupCookie* added, gpointer self) {
    static_cast<GtkCookieSync*>(self)->jarChanged(removed, added);
}

// libsoup holds the jar's lock while it reports a change, so only the cookies given are used here.
void GtkCookieSync::jarChanged(SoupCookie* removed, SoupCookie* added) {
    if (copyingIntoStore_)
        return;
    if (added)
        writeToEngine(added, false);
    else if (removed)
        writeToEngine(removed, true);
}

void GtkCookieSync::writeToEngine(SoupCookie* cookie, bool remove) {
    ++pendingWrites_;
    ++writeSerial_;
    if (remove)
        webkit_cookie_manager_delete_cookie(manager_, cookie, nullptr, onWritten, ticket(true));
    else
        webkit_cookie_manager_add_cookie(manager_, cookie, nullptr, onWritten, ticket());
}

void GtkCookieSync::onWritten(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
    // A failed write leaves WebKit as it was, which the next read of WebKit's cookies corrects.
    auto* manager = WEBKIT_COOKIE_MANAGER(source);
    if (ticket->remove)
        (void)webkit_cookie_manager_delete_cookie_finish(manager, result, nullptr);
    else
        (void)webkit_cookie_manager_add_cookie_finish(manager, result, nullptr);
    if (auto sync = ticket->sync.lock(); sync && *sync)
        (*sync)->written();
}

void GtkCookieSync::written() {
    if (--pendingWrites_ > 0)
        return;
    auto waiting = std::exchange(waiting_, {});
    for (auto& work : waiting)
        work();
    if (readAgain_ && !reading_)
        readEngine();
}

void GtkCookieSync::onEngineChanged(WebKitCookieManager*, gpointer self) {
    static_cast<GtkCookieSync*>(self)->readEngine();
}

void GtkCookieSync::readEngine() {
    // A read while writes are on their way could see WebKit half-way and undo the newer values.
    if (reading_ || !settled()) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    readAgain_ = false;
    webkit_cookie_manager_get_all_cookies(manager_, nullptr, onRead, ticket());
}

void GtkCookieSync::onRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
    GList* cookies =
        webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
    auto sync = ticket->sync.lock();
    if (!sync || !*sync) {
        g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        return;
    }
    GtkCookieSync& self = **sync;
    self.reading_ = false;
    if (ticket->writeSerial != self.writeSerial_)
        self.readAgain_ = true;
    else
        self.engineRead(cookies);
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    if (self.readAgain_)
        self.readEngine();
}

void GtkCookieSync::engineRead(GList* cookies) {
    std::map<Key, Cookie> engine;
    for (GList* item = cookies; item; item = item->next) {
        Cookie cookie = cookieOf(static_cast<SoupCookie*>(item->data));
        engine.emplace(Key{cookie.name, cookie.domain, cookie.path}, std::move(cookie));
    }
    copyIntoStore(engine);
    lastEngineCookies_ = std::move(engine);
    ++engineReads_;
}

void GtkCookieSync::copyIntoStore(const std::map<Key, Cookie>& engine) {
    std::map<Key, Cookie> stored;
    for (auto& cookie : storage_.cookies())
        stored.emplace(Key{cookie.name, cookie.domain, cookie.path}, std::move(cookie));
    copyingIntoStore_ = true;
    for (const auto& [key, cookie] : engine) {
        const auto found = stored.find(key);
        if (found == stored.end() || !sameCookie(found->second, cookie))
            storage_.setCookie(cookie);
    }
    // A cookie that WebKit held at the last read and has dropped since (a page deleted it or let it
    // expire) goes from the store too, unless the store has changed it meanwhile.
    for (const auto& [key, cookie] : lastEngineCookies_) {
        const auto found = stored.find(key);
        if (!engine.contains(key) && found != stored.end() && sameCookie(found->second, cookie))
            storage_.deleteCookie(cookie);
    }
    copyingIntoStore_ = false;
}

}  // namespace platform

#include "platform/linux/LinuxCookieStorage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/Files.h"
#include "platform/linux/SqliteFile.h"
#include "platform/linux/SqliteStatement.h"

namespace platform {

namespace {

struct PolicyPair {
    CookieStorage::AcceptPolicy policy;
    SoupCookieJarAcceptPolicy soup;
};

// The first entry of each side wins when mapping back.
constexpr std::array kPolicies = {
    PolicyPair{CookieStorage::AcceptPolicy::Always, SOUP_COOKIE_JAR_ACCEPT_ALWAYS},
    PolicyPair{CookieStorage::AcceptPolicy::Never, SOUP_COOKIE_JAR_ACCEPT_NEVER},
    PolicyPair{CookieStorage::AcceptPolicy::OnlyFromMainDocumentDomain,
               SOUP_COOKIE_JAR_ACCEPT_NO_THIRD_PARTY},
    PolicyPair{CookieStorage::AcceptPolicy::OnlyFromMainDocumentDomain,
               SOUP_COOKIE_JAR_ACCEPT_GRANDFATHERED_THIRD_PARTY},
};

bool isExpired(const SoupCookie* cookie) {
    GDateTime* expires = soup_cookie_get_expires(const_cast<SoupCookie*>(cookie));
    return expires && g_date_time_to_unix(expires) <= g_get_real_time() / G_USEC_PER_SEC;
}

Cookie fromSoup(SoupCookie* cookie) {
    Cookie result;
    result.name = soup_cookie_get_name(cookie);
    result.value = soup_cookie_get_value(cookie);
    result.domain = soup_cookie_get_domain(cookie);
    result.path = soup_cookie_get_path(cookie) ? soup_cookie_get_path(cookie) : "/";
    if (GDateTime* expires = soup_cookie_get_expires(cookie))
        result.expires = static_cast<double>(g_date_time_to_unix(expires));
    result.secure = soup_cookie_get_secure(cookie);
    result.httpOnly = soup_cookie_get_http_only(cookie);
    return result;
}

// A name or value holding these would break the Cookie header of every later request.
bool isHeaderSafe(std::string_view text, std::string_view alsoForbidden) {
    return text.find_first_of(std::string_view("\r\n\0;", 4)) == text.npos &&
           text.find_first_of(alsoForbidden) == text.npos;
}

constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kInsertRow =
    "INSERT INTO moz_cookies (name, value, host, path, expiry, isSecure, isHttpOnly, sameSite) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

void freeCookies(GSList* cookies) {
    g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

}  // namespace

LinuxCookieStorage::LinuxCookieStorage(const std::string& folder, LinuxRunLoop& loop)
    : orderPath_(folder + "/CookieOrder.json"), orderWrite_(loop, [this] { saveOrder(); }) {
    const std::string dbPath = folder + "/Cookies.sqlite";
    // Makes the private file (and sets a broken one aside) before the jar opens it, and puts it in
    // write-ahead-log mode, which the file keeps, so that each small write of the jar is appended to the
    // log instead of making and removing a journal. The jar itself never syncs (libsoup's choice); the
    // switch of a file made just now, which holds nothing yet, does not either.
    SqliteFile::Opened opened = SqliteFile::openOrRecreate(dbPath);
    db_ = opened.db;
    if (db_) {
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        if (opened.created)
            sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        SqliteFile::useWriteAheadLog(db_);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    jar_ = soup_cookie_jar_db_new(dbPath.c_str(), FALSE);
    loadOrder();
    // After the jar's own handler, which writes the file that restoreSiblings mends.
    changedHandler_ = g_signal_connect_after(jar_, "changed", G_CALLBACK(onChanged), this);
}

LinuxCookieStorage::~LinuxCookieStorage() {
    orderWrite_.flush();
    g_signal_handler_disconnect(jar_, changedHandler_);
    g_object_unref(jar_);
    sqlite3_close(db_);
    for (auto& [key, cookie] : mirror_)
        soup_cookie_free(cookie);
}

LinuxCookieStorage::Key LinuxCookieStorage::keyOf(const SoupCookie* cookie) {
    auto* c = const_cast<SoupCookie*>(cookie);
    const char* path = soup_cookie_get_path(c);
    return {soup_cookie_get_name(c), soup_cookie_get_domain(c), path ? path : ""};
}

void LinuxCookieStorage::loadOrder() {
    std::vector<Key> stored;
    const auto text = Files::readStored(orderPath_);
    const auto json = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (json.is_array())
        for (const auto& entry : json)
            if (entry.is_array() && entry.size() == 3 && entry[0].is_string() && entry[1].is_string() &&
                entry[2].is_string())
                stored.emplace_back(entry[0].get<std::string>(), entry[1].get<std::string>(),
                                    entry[2].get<std::string>());
    // A file that is no order at all (damaged) is written afresh rather than left until a cookie comes or
    // goes.
    if (text && !json.is_array())
        orderWrite_.request();
    // The jar is the truth; the file only ranks what the jar holds. Cookies it does not know (a lost
    // file) follow in the jar's order.
    GSList* all = soup_cookie_jar_all_cookies(jar_);
    std::vector<Key> present;
    for (GSList* item = all; item; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        present.push_back(keyOf(cookie));
        mirror_.emplace(present.back(), cookie);
    }
    g_slist_free(all);
    for (const auto& key : stored)
        if (std::find(present.begin(), present.end(), key) != present.end() &&
            std::find(order_.begin(), order_.end(), key) == order_.end())
            order_.push_back(key);
    for (const auto& key : present)
        if (std::find(order_.begin(), order_.end(), key) == order_.end())
            order_.push_back(key);
}

void LinuxCookieStorage::saveOrder() const {
    nlohmann::json json = nlohmann::json::array();
    for (const auto& [name, domain, path] : order_)
        json.push_back({name, domain, path});
    Files::writeAtomically(orderPath_, json.dump(), 0600, Durability::Replaceable);
}

void LinuxCookieStorage::onChanged(SoupCookieJar*, SoupCookie* removed, SoupCookie* added, gpointer self) {
    static_cast<LinuxCookieStorage*>(self)->changed(removed, added);
}

void LinuxCookieStorage::changed(SoupCookie* removed, SoupCookie* added) {
    if (removed) {
        if (auto found = mirror_.find(keyOf(removed)); found != mirror_.end()) {
            soup_cookie_free(found->second);
            mirror_.erase(found);
        }
        restoreSiblings(removed, added);
    }
    if (added) {
        auto& slot = mirror_[keyOf(added)];
        if (slot)
            soup_cookie_free(slot);
        slot = soup_cookie_copy(added);
    }
    bool moved = false;
    if (removed && !(added && keyOf(added) == keyOf(removed)))
        moved = std::erase(order_, keyOf(removed)) > 0;
    if (added && std::find(order_.begin(), order_.end(), keyOf(added)) == order_.end()) {
        order_.push_back(keyOf(added));
        moved = true;
    }
    // A replaced value keeps its place, so only a new or lost cookie rewrites the order file.
    if (moved)
        orderWrite_.request();
}

// The jar's file drops a changed cookie's rows by name and host alone, which takes every other path's
// cookie of that name with it; this handler runs after the jar's own and writes those rows back.
void LinuxCookieStorage::restoreSiblings(SoupCookie* removed, SoupCookie* added) {
    if (!db_)
        return;
    const auto [name, domain, path] = keyOf(removed);
    for (const auto& [key, sibling] : mirror_) {
        GDateTime* expires = soup_cookie_get_expires(sibling);
        if (!expires || std::get<0>(key) != name || std::get<1>(key) != domain || std::get<2>(key) == path ||
            (added && key == keyOf(added)))
            continue;
        SqliteStatement insert(db_, kInsertRow);
        insert.bind(1, std::get<0>(key));
        insert.bind(2, std::string(soup_cookie_get_value(sibling)));
        insert.bind(3, std::get<1>(key));
        insert.bind(4, std::get<2>(key));
        insert.bind(5, static_cast<sqlite3_int64>(g_date_time_to_unix(expires)));
        insert.bind(6, static_cast<sqlite3_int64>(soup_cookie_get_secure(sibling)));
        insert.bind(7, static_cast<sqlite3_int64>(soup_cookie_get_http_only(sibling)));
        insert.bind(8, static_cast<sqlite3_int64>(soup_cookie_get_same_site_policy(sibling)));
        insert.step();
    }
}

std::vector<Cookie> LinuxCookieStorage::inStorageOrder(GSList* cookies) const {
    std::map<Key, size_t> rank;
    for (size_t i = 0; i < order_.size(); ++i)
        rank.emplace(order_[i], i);
    std::vector<std::pair<size_t, Cookie>> ranked;
    for (GSList* item = cookies; item; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        if (isExpired(cookie))
            continue;
        auto found = rank.find(keyOf(cookie));
        ranked.emplace_back(found == rank.end() ? order_.size() : found->second, fromSoup(cookie));
    }
    freeCookies(cookies);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Cookie> result;
    for (auto& entry : ranked)
        result.push_back(std::move(entry.second));
    return result;
}

std::vector<Cookie> LinuxCookieStorage::cookies() const {
    return inStorageOrder(soup_cookie_jar_all_cookies(jar_));
}

std::vector<Cookie> LinuxCookieStorage::cookiesForUrl(const std::string& url) const {
    GUri* uri = g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr);
    if (!uri)
        return {};
    GSList* matching = g_uri_get_host(uri) ? soup_cookie_jar_get_cookie_list(jar_, uri, TRUE) : nullptr;
    g_uri_unref(uri);
    return inStorageOrder(matching);
}

std::optional<Cookie> LinuxCookieStorage::firstCookieNamed(const std::string& name) const {
    for (const auto& key : order_) {
        if (std::get<0>(key) != name)
            continue;
        const auto found = mirror_.find(key);
        if (found != mirror_.end() && !isExpired(found->second))
            return fromSoup(found->second);
    }
    return std::nullopt;
}

void LinuxCookieStorage::setCookie(const Cookie& cookie) {
    if (acceptPolicy() == AcceptPolicy::Never)
        return;
    if (cookie.name.empty() || cookie.domain.empty() || !isHeaderSafe(cookie.name, "= \t") ||
        !isHeaderSafe(cookie.value, "") || !isHeaderSafe(cookie.domain, "") || !isHeaderSafe(cookie.path, ""))
        return;
    SoupCookie* made = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
                                       cookie.path.empty() ? "/" : cookie.path.c_str(), -1);
    if (cookie.expires && std::isfinite(*cookie.expires)) {
        GDateTime* expires = g_date_time_new_from_unix_utc(static_cast<gint64>(*cookie.expires));
        if (expires) {
            soup_cookie_set_expires(made, expires);
            g_date_time_unref(expires);
        }
    }
    soup_cookie_set_secure(made, cookie.secure);
    soup_cookie_set_http_only(made, cookie.httpOnly);
    soup_cookie_jar_add_cookie(jar_, made);
}

SoupCookie* LinuxCookieStorage::find(const Cookie& cookie) const {
    const Key wanted{cookie.name, cookie.domain, cookie.path};
    SoupCookie* found = nullptr;
    GSList* all = soup_cookie_jar_all_cookies(jar_);
    for (GSList* item = all; item; item = item->next)
        if (!found && keyOf(static_cast<SoupCookie*>(item->data)) == wanted)
            found = soup_cookie_copy(static_cast<SoupCookie*>(item->data));
    freeCookies(all);
    return found;
}

void LinuxCookieStorage::deleteCookie(const Cookie& cookie) {
    if (SoupCookie* stored = find(cookie)) {
        soup_cookie_jar_delete_cookie(jar_, stored);
        soup_cookie_free(stored);
    }
}

void LinuxCookieStorage::deleteAllCookies() {
    GSList* all = soup_cookie_jar_all_cookies(jar_);
    for (GSList* item = all; item; item = item->next)
        soup_cookie_jar_delete_cookie(jar_, static_cast<SoupCookie*>(item->data));
    freeCookies(all);
}

void LinuxCookieStorage::setAcceptPolicy(AcceptPolicy policy) {
    for (const auto& pair : kPolicies)
        if (pair.policy == policy) {
            soup_cookie_jar_set_accept_policy(jar_, pair.soup);
            return;
        }
}

CookieStorage::AcceptPolicy LinuxCookieStorage::acceptPolicy() const {
    const SoupCookieJarAcceptPolicy current = soup_cookie_jar_get_accept_policy(jar_);
    for (const auto& pair : kPolicies)
        if (pair.soup == current)
            return pair.policy;
    return AcceptPolicy::Always;
}

}  // namespace platform

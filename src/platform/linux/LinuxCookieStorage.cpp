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

// libsoup's own layout of the file, so that a file its cookie jar wrote reads the same.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT, "
    "path TEXT, expiry INTEGER, lastAccessed INTEGER, isSecure INTEGER, isHttpOnly INTEGER, sameSite "
    "INTEGER)";
constexpr const char* kSelectRows =
    "SELECT name, value, host, path, expiry, isSecure, isHttpOnly, sameSite FROM moz_cookies ORDER BY id";
constexpr const char* kInsertRow =
    "INSERT INTO moz_cookies (name, value, host, path, expiry, isSecure, isHttpOnly, sameSite) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool isStoredInTheFile(SoupCookie* cookie) {
    return cookie && soup_cookie_get_expires(cookie) && !isExpired(cookie);
}

// A row of the file as a cookie for the jar; none for a row that is expired or could never have been
// stored (a damaged or edited file).
SoupCookie* cookieOfRow(const SqliteStatement& row, gint64 now) {
    const auto name = row.text(0);
    const std::string value = row.text(1).value_or("");
    const auto host = row.text(2);
    const std::string path = row.text(3).value_or("/");
    const sqlite3_int64 expiry = row.integer(4);
    if (!name || name->empty() || !host || host->empty() || expiry <= now || !isHeaderSafe(*name, "= \t") ||
        !isHeaderSafe(value, "") || !isHeaderSafe(*host, "") || !isHeaderSafe(path, ""))
        return nullptr;
    GDateTime* expires = g_date_time_new_from_unix_utc(expiry);
    if (!expires)
        return nullptr;
    SoupCookie* cookie = soup_cookie_new(name->c_str(), value.c_str(), host->c_str(), path.c_str(), -1);
    soup_cookie_set_expires(cookie, expires);
    g_date_time_unref(expires);
    soup_cookie_set_secure(cookie, row.integer(5) != 0);
    soup_cookie_set_http_only(cookie, row.integer(6) != 0);
    const sqlite3_int64 sameSite = row.integer(7);
    soup_cookie_set_same_site_policy(
        cookie, sameSite >= SOUP_SAME_SITE_POLICY_NONE && sameSite <= SOUP_SAME_SITE_POLICY_STRICT
                    ? static_cast<SoupSameSitePolicy>(sameSite)
                    : SOUP_SAME_SITE_POLICY_NONE);
    return cookie;
}

void freeCookies(GSList* cookies) {
    g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
}

}  // namespace

LinuxCookieStorage::LinuxCookieStorage(const std::string& folder, LinuxRunLoop& loop)
    : jar_(soup_cookie_jar_new()),
      dbPath_(folder + "/Cookies.sqlite"),
      orderPath_(folder + "/CookieOrder.json"),
      cookieWrite_(loop, [this] { saveCookies(); }),
      orderWrite_(loop, [this] { saveOrder(); }) {
    // A fresh phone has no file yet; it is made with the first write rather than by every start. A folder
    // in its place is set aside by the open.
    if (g_file_test(dbPath_.c_str(), G_FILE_TEST_EXISTS) && openFile())
        loadCookies();
    loadOrder();
    changedHandler_ = g_signal_connect(jar_, "changed", G_CALLBACK(onChanged), this);
}

LinuxCookieStorage::~LinuxCookieStorage() {
    cookieWrite_.flush();
    orderWrite_.flush();
    g_signal_handler_disconnect(jar_, changedHandler_);
    g_object_unref(jar_);
    sqlite3_close(db_);
    for (auto& [key, cookie] : mirror_)
        soup_cookie_free(cookie);
}

// Makes the private file (and sets a broken one aside) and puts it in write-ahead-log mode, which the file
// keeps, so that each write is appended to the log instead of making and removing a journal. Nothing is
// flushed to the disk, not even the log's header when a log begins, as libsoup's own jar never flushed:
// a crash of the app loses nothing, and a file that a crash of the system left damaged is found by the
// check at the next open.
bool LinuxCookieStorage::openFile() {
    SqliteFile::Opened opened = SqliteFile::openOrRecreate(dbPath_);
    db_ = opened.db;
    if (!db_)
        return false;
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    exec(db_, "PRAGMA synchronous=OFF");
    SqliteFile::useWriteAheadLog(db_);
    return exec(db_, kCreateTable);
}

// The cookies go into the jar before the storage follows its signal, so reading them changes nothing.
void LinuxCookieStorage::loadCookies() {
    SqliteStatement rows(db_, kSelectRows);
    if (!rows.prepared()) {
        // A table of another shape can never be read; the file goes aside and is made afresh.
        sqlite3_close(db_);
        db_ = nullptr;
        SqliteFile::setAside(dbPath_);
        return;
    }
    const gint64 now = g_get_real_time() / G_USEC_PER_SEC;
    bool dropped = false;
    int step = SQLITE_ROW;
    while ((step = rows.step()) == SQLITE_ROW) {
        SoupCookie* cookie = cookieOfRow(rows, now);
        dropped = dropped || !cookie;
        if (!cookie)
            continue;
        loaded_.push_back(keyOf(cookie));
        soup_cookie_jar_add_cookie(jar_, cookie);
    }
    // Rows the jar did not take leave the file with the next write.
    if (dropped || step != SQLITE_DONE)
        cookieWrite_.request();
}

void LinuxCookieStorage::saveCookies() {
    if (!db_ && !openFile())
        return;
    if (!exec(db_, "BEGIN IMMEDIATE"))
        return;
    if (!writeCookies() || !exec(db_, "COMMIT"))
        exec(db_, "ROLLBACK");
}

// Every persistent cookie afresh, in the storage's order, so that the rows' order is the storage's too.
bool LinuxCookieStorage::writeCookies() {
    if (!exec(db_, "DELETE FROM moz_cookies"))
        return false;
    SqliteStatement insert(db_, kInsertRow);
    for (const auto& key : order_) {
        const auto found = mirror_.find(key);
        SoupCookie* cookie = found == mirror_.end() ? nullptr : found->second;
        if (!isStoredInTheFile(cookie))
            continue;
        insert.reset();
        insert.bind(1, std::get<0>(key));
        insert.bind(2, std::string(soup_cookie_get_value(cookie)));
        insert.bind(3, std::get<1>(key));
        insert.bind(4, std::get<2>(key));
        insert.bind(5, static_cast<sqlite3_int64>(g_date_time_to_unix(soup_cookie_get_expires(cookie))));
        insert.bind(6, static_cast<sqlite3_int64>(soup_cookie_get_secure(cookie)));
        insert.bind(7, static_cast<sqlite3_int64>(soup_cookie_get_http_only(cookie)));
        insert.bind(8, static_cast<sqlite3_int64>(soup_cookie_get_same_site_policy(cookie)));
        if (insert.step() != SQLITE_DONE)
            return false;
    }
    return true;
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
    // file) follow in the order of the cookie file's rows.
    GSList* all = soup_cookie_jar_all_cookies(jar_);
    for (GSList* item = all; item; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        mirror_.emplace(keyOf(cookie), cookie);
    }
    g_slist_free(all);
    std::vector<Key> present;
    for (const auto& key : loaded_)
        if (mirror_.count(key) > 0 && std::find(present.begin(), present.end(), key) == present.end())
            present.push_back(key);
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
    // Only cookies with an expiry live in the file.
    if ((removed && soup_cookie_get_expires(removed)) || (added && soup_cookie_get_expires(added)))
        cookieWrite_.request();
    if (removed) {
        if (auto found = mirror_.find(keyOf(removed)); found != mirror_.end()) {
            soup_cookie_free(found->second);
            mirror_.erase(found);
        }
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

/*
 * Exercises the cookie storage from three sides: direct calls, a loader that talks HTTP to a local
 * server, and the files left on disk. The fixture puts the storage's jar into the loader's
 * session, so cookies from answers land in the storage and stored ones go out with requests.
 * Changes reach the files only once the loop idles or the storage is destroyed, so tests that look
 * at the disk bring about one of the two first. A test that drops the fixture's storage early
 * first takes its jar out of the session.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/Files.h"
#include "platform/linux/LinuxCookieStorage.h"
#include "platform/linux/LinuxRunLoop.h"
#include "platform/linux/LinuxUrlLoader.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

using namespace platform;
using testsupport::TestServer;

namespace {

// Upper bound in seconds for each wait on the loop. A test that works ends its wait much sooner,
// so the value matters only when something hangs.
constexpr double kRealWait = 10;

// Keeps the order of the list, so one comparison checks order and content together. Path and
// domain are left out: two cookies of one name can be told apart here only by their values.
std::vector<std::string> namesAndValues(const std::vector<Cookie>& cookies) {
    std::vector<std::string> result;
    for (const auto& cookie : cookies)
        result.push_back(cookie.name + "=" + cookie.value);
    return result;
}

// The domain is the host the test server is reached by, so these cookies match its addresses. The
// path stays at the default of Cookie, which the order file below shows as "/". Without expires
// the result is a session cookie, which never gets a row in the cookie file.
Cookie cookie(std::string name, std::string value, std::optional<double> expires = std::nullopt) {
    Cookie made;
    made.name = std::move(name);
    made.value = std::move(value);
    made.domain = "127.0.0.1";
    made.expires = expires;
    return made;
}

// Gives each test a fresh folder, loop, loader, storage and server, with nothing carried over from
// another test.
class LinuxCookieStorageTest : public ::testing::Test {
  protected:
    // This is the link between the two halves: the session reads and fills the same jar that the
    // storage lists. The session keeps its own reference to the jar, which is why tests remove the
    // feature before they reset the storage.
    LinuxCookieStorageTest() {
        soup_session_add_feature(loader.session(), SOUP_SESSION_FEATURE(storage->jar()));
    }

    // Sends a GET and waits; inside the completion it notes the cookies the storage holds by then.
    std::vector<std::string> fetch(const std::string& path) {
        UrlRequest request;
        request.url = server.url(path);
        // Optional, so that a completion that saw no cookies (an empty list) differs from one that
        // has not run yet. The wait below ends on the first but not on the second.
        std::optional<std::vector<std::string>> seen;
        loader.sendAsynchronous(request,
                                [&](auto, Bytes, auto) { seen = namesAndValues(storage->cookies()); });
        // A wait that runs out is reported as a failure here, and the caller then gets an empty
        // list.
        EXPECT_TRUE(loop.runUntil([&] { return seen.has_value(); }, kRealWait));
        return seen.value_or(std::vector<std::string>{});
    }

    // Persistent cookies b and a, a session cookie, a second b on another path, and the first b replaced
    // last: the replacement must leave its sibling of the same name and host alone.
    void storeCookiesWithASibling(double expires) {
        // The last call has the name, host and path of this first one, so it takes over its place
        // and value. The list without the session cookie is then b=3, a=2, b=deep, which is what
        // the tests below expect from the file.
        storage->setCookie(cookie("b", "1", expires));
        storage->setCookie(cookie("session", "only in memory"));
        storage->setCookie(cookie("a", "2", expires));
        auto deeper = cookie("b", "deep", expires);
        deeper.path = "/game";
        storage->setCookie(deeper);
        storage->setCookie(cookie("b", "3", expires));
    }

    // The order of the members matters: the folder and the loop are built before the loader and
    // the storage that use them, and destroyed after them.
    testsupport::TempFolder folder;
    LinuxRunLoop loop;
    LinuxUrlLoader loader{loop};
    std::unique_ptr<LinuxCookieStorage> storage =
        std::make_unique<LinuxCookieStorage>(folder / "Preferences", loop);
    TestServer server;
};

TEST_F(LinuxCookieStorageTest, AnAnswersCookiesAreStoredBeforeItsCompletionAndSentLater) {
    server.on("/login", [](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 200, "ok", {{"Set-Cookie", "sid=1; Path=/"}});
    });
    // The cookie comes with the redirect itself, not with the final answer, so it has to be stored
    // before the loader asks for the next address.
    server.on("/hop", [](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 302, "", {{"Set-Cookie", "hop=2; Path=/"}, {"Location", "/landing"}});
    });
    server.on("/landing",
              [](SoupServerMessage* message, const auto&) { TestServer::respond(message, 200, "in"); });

    EXPECT_EQ(fetch("/login"), std::vector<std::string>{"sid=1"});
    EXPECT_EQ(fetch("/hop"), (std::vector<std::string>{"sid=1", "hop=2"}));
    // Two fetches make three requests, because the loader follows the redirect from /hop to
    // /landing by itself. The assertion stops the test before the indexes below could run past the
    // end.
    ASSERT_EQ(server.received().size(), 3u);
    EXPECT_FALSE(server.received()[0].header("Cookie"));
    EXPECT_EQ(server.received()[1].header("Cookie"), "sid=1");
    EXPECT_EQ(server.received()[2].path, "/landing");
    EXPECT_EQ(server.received()[2].header("Cookie"), "sid=1; hop=2");
}

// A request that names cookies of its own sends them whether the jar has cookies for the address (it
// would replace the header) or none (it would drop it); its own win over the jar's, and they never go to
// the host of a redirect elsewhere.
TEST_F(LinuxCookieStorageTest, ARequestsOwnCookiesGoWithTheJarsToItsOriginOnly) {
    const auto at = [&](const std::string& host, const std::string& path) {
        std::string url = server.url(path);
        return url.replace(url.find("127.0.0.1"), 9, host);
    };
    for (const char* path : {"/page", "/landing"})
        server.on(path,
                  [](SoupServerMessage* message, const auto&) { TestServer::respond(message, 200, ""); });
    server.on("/away", [&](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 302, "", {{"Location", at("localhost", "/landing")}});
    });
    storage->setCookie(cookie("sid", "1"));
    storage->setCookie(cookie("vsid", "jar"));
    // Returns the Cookie header of the last request the server got. After a redirect that is the
    // request to the new address, not the one sent here.
    const auto send = [&](const std::string& url, const std::string& own) {
        UrlRequest request;
        request.url = url;
        request.headers = {{"Cookie", own}};
        bool done = false;
        loader.sendAsynchronous(request, [&](auto, Bytes, auto) { done = true; });
        EXPECT_TRUE(loop.runUntil([&] { return done; }, kRealWait));
        return server.received().back().header("Cookie");
    };
    // The request's own cookies come first and unchanged. From the jar only sid is added, because
    // the request already names vsid and its value wins over "jar".
    EXPECT_EQ(send(server.url("/page"), "vsid=own; TVX_LOGIN_SESSION=s1"),
              "vsid=own; TVX_LOGIN_SESSION=s1; sid=1");
    EXPECT_EQ(send(at("localhost", "/page"), "TVX_LOGIN_SESSION=s1"), "TVX_LOGIN_SESSION=s1");
    // The last request went to localhost after the redirect. It carries neither the request's own
    // cookie nor the jar's, so it has no Cookie header at all.
    EXPECT_EQ(send(server.url("/away"), "TVX_LOGIN_SESSION=s1"), std::nullopt);
    EXPECT_EQ(server.received().back().path, "/landing");
    EXPECT_EQ(namesAndValues(storage->cookies()), (std::vector<std::string>{"sid=1", "vsid=jar"}))
        << "the request's own cookies are not stored";
}

TEST_F(LinuxCookieStorageTest, NeverAcceptsNoCookieFromAnAnswer) {
    server.on("/login", [](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 200, "ok", {{"Set-Cookie", "sid=1; Path=/"}});
    });
    storage->setAcceptPolicy(CookieStorage::AcceptPolicy::Never);
    EXPECT_EQ(storage->acceptPolicy(), CookieStorage::AcceptPolicy::Never);
    // The request itself must still succeed: fetch reports a wait that ran out as a failure, so an
    // empty list here means the cookie was refused.
    EXPECT_TRUE(fetch("/login").empty());
}

TEST_F(LinuxCookieStorageTest, OrderIsFirstStoredFirstAndReplacingKeepsThePlace) {
    for (const char* name : {"vsid", "PHPSESSID", "guest"})
        storage->setCookie(cookie(name, "1"));
    // Same name, domain and path as the second cookie above, so the value changes in place. The
    // vsid with the path /game differs in its path and is therefore a new entry at the end.
    storage->setCookie(cookie("PHPSESSID", "2"));
    auto other = cookie("vsid", "other");
    other.path = "/game";
    storage->setCookie(other);
    EXPECT_EQ(namesAndValues(storage->cookies()),
              (std::vector<std::string>{"vsid=1", "PHPSESSID=2", "guest=1", "vsid=other"}));
    // The lookup by address keeps the order of the list but leaves out vsid=other, whose path
    // /game does not cover "/".
    EXPECT_EQ(namesAndValues(storage->cookiesForUrl(server.url("/"))),
              (std::vector<std::string>{"vsid=1", "PHPSESSID=2", "guest=1"}));

    // Deleting goes by name, domain and path; the value plays no part. Only the vsid at "/" goes,
    // and storing it again puts it last, since its old place was given up with the deletion.
    storage->deleteCookie(cookie("vsid", "ignored"));
    storage->setCookie(cookie("vsid", "3"));
    EXPECT_EQ(namesAndValues(storage->cookies()),
              (std::vector<std::string>{"PHPSESSID=2", "guest=1", "vsid=other", "vsid=3"}));
    storage->deleteAllCookies();
    EXPECT_TRUE(storage->cookies().empty());
}

// The lookup by name follows the same order as the full list, whichever way a cookie came: from an
// answer, from the system, replaced, deleted, expired or read back from the file.
TEST_F(LinuxCookieStorageTest, TheFirstCookieOfANameIsTheListsFirst) {
    // Returns the value found by name and, on the way, checks that it is the same cookie, by
    // domain and path, as the first of that name in the full list. If the list has none, that
    // check is skipped and the caller's comparison with nullopt has to catch a wrong find.
    const auto firstValue = [](const CookieStorage& from,
                               const std::string& name) -> std::optional<std::string> {
        const auto found = from.firstCookieNamed(name);
        for (const auto& listed : from.cookies()) {
            if (listed.name == name) {
                EXPECT_TRUE(found && found->domain == listed.domain && found->path == listed.path) << name;
                break;
            }
        }
        return found ? std::optional(found->value) : std::nullopt;
    };
    server.on("/login", [](SoupServerMessage* message, const auto&) {
        TestServer::respond(message, 200, "ok", {{"Set-Cookie", "vsid=answer; Path=/game"}});
    });
    fetch("/login");
    EXPECT_EQ(firstValue(*storage, "vsid"), "answer");
    // The clock gives microseconds; divided down to whole seconds, plus 365 days, it is an expiry
    // safely in the future.
    const double nextYear = static_cast<double>(g_get_real_time() / G_USEC_PER_SEC) + 365 * 24 * 3600;
    storage->setCookie(cookie("vsid", "root", nextYear));
    // This one has no expiry, so the replacement also turns the persistent cookie into a session
    // cookie.
    storage->setCookie(cookie("vsid", "replaced"));  // keeps the second place
    EXPECT_EQ(firstValue(*storage, "vsid"), "answer");
    // The path is what picks the cookie from the answer; the one at "/" stays and becomes the
    // first of its name.
    auto answered = cookie("vsid", "");
    answered.path = "/game";
    storage->deleteCookie(answered);
    EXPECT_EQ(firstValue(*storage, "vsid"), "replaced");
    // An expiry of 1 is one second after the epoch, long past, so the cookie must not turn up in
    // the lookup.
    storage->setCookie(cookie("gone", "1", 1));
    EXPECT_EQ(firstValue(*storage, "gone"), std::nullopt);
    EXPECT_EQ(firstValue(*storage, "PHPSESSID"), std::nullopt);

    // Gives the cookie an expiry again. As a session cookie it would be gone after the reopen
    // below.
    storage->setCookie(cookie("vsid", "kept", nextYear));
    soup_session_remove_feature(loader.session(), SOUP_SESSION_FEATURE(storage->jar()));
    storage.reset();
    LinuxCookieStorage reopened(folder / "Preferences", loop);
    EXPECT_EQ(firstValue(reopened, "vsid"), "kept");
}

TEST_F(LinuxCookieStorageTest, PersistentCookiesAndTheirOrderSurviveAReopen) {
    const double nextYear = static_cast<double>(g_get_real_time() / G_USEC_PER_SEC) + 365 * 24 * 3600;
    storeCookiesWithASibling(nextYear);
    soup_session_remove_feature(loader.session(), SOUP_SESSION_FEATURE(storage->jar()));
    // The loop has not run since the cookies were set, so what the reopened storage finds was
    // written while the old one was being destroyed.
    storage.reset();

    LinuxCookieStorage reopened(folder / "Preferences", loop);
    auto cookies = reopened.cookies();
    // The session cookie is gone, while the two b cookies stay separate and in their places: the
    // replaced one first, the one at /game last.
    EXPECT_EQ(namesAndValues(cookies), (std::vector<std::string>{"b=3", "a=2", "b=deep"}));
    ASSERT_TRUE(cookies.front().expires);
    // Allows two seconds of difference between the expiry that was set and the one read back.
    EXPECT_NEAR(*cookies.front().expires, nextYear, 2);
    EXPECT_EQ(testsupport::modeOf(folder / "Preferences/Cookies.sqlite"), 0600);
    EXPECT_EQ(testsupport::modeOf(folder / "Preferences"), 0700);
}

// A cookie file whose pages are broken would fail every later read and write of the jar; it is found when
// the storage opens, set aside, and the storage starts empty and keeps what comes next.
TEST_F(LinuxCookieStorageTest, ADamagedCookieFileIsSetAsideAndTheStorageStartsAfresh) {
    const double nextYear = static_cast<double>(g_get_real_time() / G_USEC_PER_SEC) + 365 * 24 * 3600;
    // The values alone make 100 times 200, or 20000 bytes, so the file is well over the 4096 bytes
    // it is cut to below.
    for (int i = 0; i < 100; ++i)
        storage->setCookie(cookie("c" + std::to_string(i), std::string(200, 'v'), nextYear));
    soup_session_remove_feature(loader.session(), SOUP_SESSION_FEATURE(storage->jar()));
    storage.reset();
    const std::string file = folder / "Preferences/Cookies.sqlite";
    auto bytes = Files::read(file);
    ASSERT_TRUE(bytes && bytes->size() > 4096);
    // What is left still begins like a database, but the pages behind the first 4096 bytes are
    // missing. A check of the file's beginning alone would not notice the damage.
    bytes->resize(4096);
    ASSERT_TRUE(Files::writeAtomically(file, *bytes));

    storage = std::make_unique<LinuxCookieStorage>(folder / "Preferences", loop);
    EXPECT_TRUE(storage->cookies().empty());
    // The damaged bytes are kept unchanged under the new name rather than deleted.
    EXPECT_TRUE(Files::read(file + ".corrupt") == bytes);
    storage->setCookie(cookie("guest", "1", nextYear));
    // Destroying the storage writes the new cookie; the temporary storage below then reads it from
    // a fresh file.
    storage.reset();
    EXPECT_EQ(namesAndValues(LinuxCookieStorage(folder / "Preferences", loop).cookies()),
              std::vector<std::string>{"guest=1"});
}

TEST_F(LinuxCookieStorageTest, TheOrderOfABurstOfCookiesReachesItsFileOnceTheLoopIdles) {
    const std::string orderFile = folder / "Preferences/CookieOrder.json";
    for (const char* name : {"c", "a", "b"})
        storage->setCookie(cookie(name, "1"));
    // Nothing is on disk yet: setting a cookie only plans the write, so a burst does not touch the
    // file for each cookie.
    EXPECT_FALSE(Files::read(orderFile));
    ASSERT_TRUE(loop.runUntilIdle(kRealWait));
    // Each entry is name, domain and path, the three that identify a cookie, without its value.
    // These cookies have no expiry, so session cookies are listed here even though the cookie file
    // leaves them out.
    EXPECT_EQ(Files::read(orderFile),
              R"([["c","127.0.0.1","/"],["a","127.0.0.1","/"],["b","127.0.0.1","/"]])");
    EXPECT_EQ(testsupport::modeOf(orderFile), 0600);
}

// The rows of the cookie file as "name=value path", in row order, read by a link of the test's own.
std::vector<std::string> rowsOf(const std::string& file) {
    // Comes back empty if the file cannot be opened or the query cannot be prepared, so a
    // comparison with expected rows fails instead of crashing.
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Read-only also means that a missing file is not created, so looking at the file cannot
    // itself make it appear.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, value, path FROM moz_cookies ORDER BY id", -1, &select,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(select) == SQLITE_ROW)
                rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))) +
                               "=" + reinterpret_cast<const char*>(sqlite3_column_text(select, 1)) + " " +
                               reinterpret_cast<const char*>(sqlite3_column_text(select, 2)));
        // The statement has to go before the link, since sqlite3_close refuses to close while one
        // is left. Both calls accept null, so the failure paths need no branch of their own.
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return rows;
}

TEST_F(LinuxCookieStorageTest, ABurstOfCookiesReachesTheFileInOneWriteOnceTheLoopIdles) {
    const double nextYear = static_cast<double>(g_get_real_time() / G_USEC_PER_SEC) + 365 * 24 * 3600;
    const std::string file = folder / "Preferences/Cookies.sqlite";
    storeCookiesWithASibling(nextYear);
    // A fresh phone's file is made by the first write, which waits for the loop to idle.
    EXPECT_FALSE(g_file_test(file.c_str(), G_FILE_TEST_EXISTS));
    ASSERT_TRUE(loop.runUntilIdle(kRealWait));
    // The row of the replaced b comes first although its last value was set after the others: the
    // row order follows the storage's order. The session cookie has no row.
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"b=3 /", "a=2 /", "b=deep /game"}));
    EXPECT_EQ(testsupport::modeOf(file), 0600);

    storage->deleteCookie(cookie("a", ""));
    storage->setCookie(cookie("c", "1", nextYear));
    // Both the deletion and the new cookie are still waiting, so the file shows the state of the
    // last write.
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"b=3 /", "a=2 /", "b=deep /game"}));
    ASSERT_TRUE(loop.runUntilIdle(kRealWait));
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"b=3 /", "b=deep /game", "c=1 /"}));
}

// The file keeps libsoup's own layout both ways: what its cookie jar stored is read, and what the storage
// writes its jar reads; a row that has expired since, or that would break the header, is dropped.
TEST_F(LinuxCookieStorageTest, TheFileIsTheOneLibsoupsCookieJarReadsAndWrites) {
    // The fixture's storage has to be gone first, so that the file is made by libsoup's jar alone.
    soup_session_remove_feature(loader.session(), SOUP_SESSION_FEATURE(storage->jar()));
    storage.reset();
    const std::string file = folder / "Preferences/Cookies.sqlite";
    ASSERT_TRUE(Files::makeDirectories(folder / "Preferences"));
    // FALSE opens the jar for writing; each cookie added below becomes a row. The last argument of
    // soup_cookie_new is the lifetime in seconds, so "soon" is still valid when it is stored.
    SoupCookieJar* written = soup_cookie_jar_db_new(file.c_str(), FALSE);
    soup_cookie_jar_add_cookie(written, soup_cookie_new("kept", "1", "127.0.0.1", "/", 3600));
    soup_cookie_jar_add_cookie(written, soup_cookie_new("soon", "2", "127.0.0.1", "/", 1));
    soup_cookie_jar_add_cookie(written, soup_cookie_new("edited", "4", "127.0.0.1", "/", 3600));
    g_object_unref(written);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The jar is closed by now, so the rows can be changed behind its back. "soon" gets an expiry
    // one second after the epoch, and "edited" a line break inside its value.
    for (const char* edit :
         {"UPDATE moz_cookies SET expiry = 1 WHERE name = 'soon'",
          "UPDATE moz_cookies SET value = 'a' || char(13, 10) || 'b' WHERE name = 'edited'"})
        ASSERT_EQ(sqlite3_exec(db, edit, nullptr, nullptr, nullptr), SQLITE_OK) << edit;
    sqlite3_close(db);

    storage = std::make_unique<LinuxCookieStorage>(folder / "Preferences", loop);
    EXPECT_EQ(namesAndValues(storage->cookies()), std::vector<std::string>{"kept=1"});
    storage->setCookie(cookie("more", "3", static_cast<double>(g_get_real_time() / G_USEC_PER_SEC) + 3600));
    ASSERT_TRUE(loop.runUntilIdle(kRealWait));
    // The two dropped rows are gone from the file as well after the next write, not just hidden
    // from the list.
    EXPECT_EQ(rowsOf(file), (std::vector<std::string>{"kept=1 /", "more=3 /"}));
    storage.reset();

    // TRUE opens the jar read-only, so this check leaves the file as it is. It must find "kept"
    // and "more", two cookies.
    SoupCookieJar* reader = soup_cookie_jar_db_new(file.c_str(), TRUE);
    GSList* all = soup_cookie_jar_all_cookies(reader);
    EXPECT_EQ(g_slist_length(all), 2u);
    // The caller owns both the list and the cookies in it, so each cookie is freed along with the
    // list.
    g_slist_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    g_object_unref(reader);
}

TEST_F(LinuxCookieStorageTest, CookiesThatWouldBreakTheHeaderAreNotStored) {
    // The line break would start a header line of its own, the semicolon would add a second cookie
    // c=2, and a name "d=e" would be read back as d with the value "e=1". Each is dropped without
    // an error, so only the empty list shows it.
    storage->setCookie(cookie("a", "1\r\nX-Injected: 1"));
    storage->setCookie(cookie("b", "1; c=2"));
    storage->setCookie(cookie("d=e", "1"));
    EXPECT_TRUE(storage->cookies().empty());
}

}  // namespace

// Starts quarlo-operator-server as a child process on free ports, as the end-to-end tests do, and talks to
// it with a libsoup client the way the app does.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>

#include "FaultSwitches.h"
#include "OperatorServer.h"
#include "support/OperatorServerProcess.h"
#include "support/TempFolder.h"

namespace {

using nlohmann::json;

// The outcome of one request. A transport failure leaves status at 0 and fills error, while an
// HTTP error such as 500 counts as an answer and leaves error empty.
struct Answer {
    guint status = 0;
    std::string body;
    std::vector<std::string> setCookies;
    std::string error;

    // With exceptions switched off, bad JSON gives a discarded value. Calling value() on that
    // throws, so tests that doubt the body check is_object first.
    json parsed() const { return json::parse(body, nullptr, false); }
};

// Collects the values in the order they arrive. Header names are compared without regard to case,
// as HTTP requires.
void collectSetCookie(const char* name, const char* value, gpointer data) {
    if (g_ascii_strcasecmp(name, "Set-Cookie") == 0)
        static_cast<std::vector<std::string>*>(data)->push_back(value);
}

// Sends a request the way the app does: the body as given, without a content type.
Answer request(SoupSession* session, const std::string& method, const std::string& url,
               const std::string& body = "",
               const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    Answer answer;
    SoupMessage* message = soup_message_new(method.c_str(), url.c_str());
    // libsoup returns null for an address it cannot parse, and that is reported through error
    // instead of being sent.
    if (!message) {
        answer.error = "bad URL " + url;
        return answer;
    }
    for (const auto& [name, value] : headers)
        soup_message_headers_append(soup_message_get_request_headers(message), name.c_str(), value.c_str());
    if (!body.empty()) {
        GBytes* bytes = g_bytes_new(body.data(), body.size());
        // The message keeps its own reference to the bytes, so the local one can be dropped at
        // once.
        soup_message_set_request_body_from_bytes(message, nullptr, bytes);
        g_bytes_unref(bytes);
    }
    GError* error = nullptr;
    // This call blocks and returns null only when no complete answer came. A connection closed by
    // the refuse mode ends here.
    GBytes* received = soup_session_send_and_read(session, message, nullptr, &error);
    if (!received) {
        answer.error = error->message;
        g_error_free(error);
    } else {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(received, &size));
        // For an empty body g_bytes_get_data may return null, which must not reach assign.
        answer.body.assign(data ? data : "", size);
        answer.status = soup_message_get_status(message);
        soup_message_headers_foreach(soup_message_get_response_headers(message), collectSetCookie,
                                     &answer.setCookies);
        g_bytes_unref(received);
    }
    g_object_unref(message);
    return answer;
}

Answer post(SoupSession* session, const std::string& url, const std::string& body = "") {
    return request(session, "POST", url, body);
}

// Without a line break find gives npos, and substr then returns the whole text.
std::string firstLineOf(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// GLib returns null for a malformed escape; the result is then "", which makes a comparison fail
// instead of crashing the test.
std::string unescape(const std::string& text) {
    gchar* plain = g_uri_unescape_string(text.c_str(), nullptr);
    std::string result = plain ? plain : "";
    g_free(plain);
    return result;
}

// Returns "" for a cookie the jar does not hold, so an empty result can stand for "not set".
// Cookies are matched by name alone, without looking at domain or path.
std::string cookieValue(SoupCookieJar* jar, const std::string& name) {
    std::string value;
    GSList* cookies = soup_cookie_jar_all_cookies(jar);
    for (GSList* item = cookies; item; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        if (name == soup_cookie_get_name(cookie))
            value = soup_cookie_get_value(cookie);
    }
    // The jar hands out a list of copies, so both the list and its cookies belong to the caller.
    g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    return value;
}

// The purchase report body as the app builds it: Base64 with CR LF after every 76 characters, "_" for "+".
std::string sendData(const std::string& reportJson) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(reportJson.data()), reportJson.size());
    std::string base64 = encoded;
    g_free(encoded);
    std::string wrapped;
    for (std::size_t i = 0; i < base64.size(); ++i) {
        wrapped += base64[i] == '+' ? '_' : base64[i];
        // The count uses the position in the unwrapped text, so the added CR LF does not shift
        // later breaks. With 100 characters the break comes after 76, and 24 follow it.
        if ((i + 1) % 76 == 0)
            wrapped += "\r\n";
    }
    return "send_data=" + wrapped;
}

// Gives each test a server process and a client session of its own, so fault switches, scripted
// answers, credited charges and log lines cannot leak from one test to the next.
class OperatorServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = soup_session_new();
        // The session is created before this check because TearDown runs even when SetUp fails,
        // and it needs an object to release.
        ASSERT_TRUE(server_.running()) << "first line: " << server_.firstLine();
    }
    void TearDown() override { g_object_unref(session_); }

    // The platform address ends in a slash, so the paths passed here have none in front.
    Answer platformPost(const std::string& path, const std::string& body = "") {
        return post(session_, server_.platformUrl() + path, body);
    }
    // The site address has no slash at its end, so these paths start with one.
    Answer sitePost(const std::string& path, const std::string& body = "") {
        return post(session_, server_.siteUrl() + path, body);
    }
    // Sets a switch through the control path of the running server. A failed ASSERT inside a
    // helper leaves only the helper, so the calling test would carry on with its later checks.
    void setFault(const std::string& path, const std::string& mode) {
        // A mode may hold "&", "=" or line breaks, which would break up the form body if they were
        // not escaped.
        gchar* encoded = g_uri_escape_string(mode.c_str(), nullptr, FALSE);
        Answer answer = platformPost("__control/fault", "path=" + path + "&mode=" + encoded);
        g_free(encoded);
        ASSERT_EQ(answer.status, 200u) << answer.body;
    }

    // Declared before the server because the server is started with its path. Members are
    // destroyed in reverse, so the process goes before its folder.
    testsupport::TempFolder folder_;
    testsupport::OperatorServerProcess server_{folder_.path()};
    SoupSession* session_ = nullptr;
};

TEST_F(OperatorServerTest, PrintsBothBaseUrlsOnItsFirstLine) {
    json urls = json::parse(server_.firstLine());
    EXPECT_EQ(urls.size(), 2u);
    // The two patterns differ in the closing slash, which the joins in the helpers above depend
    // on.
    EXPECT_TRUE(std::regex_match(server_.platformUrl(), std::regex(R"(http://127\.0\.0\.1:\d+/)")));
    EXPECT_TRUE(std::regex_match(server_.siteUrl(), std::regex(R"(http://127\.0\.0\.1:\d+)")));
    // A slash is added so that the comparison does not pass on that difference alone; the ports
    // themselves must differ.
    EXPECT_NE(server_.platformUrl(), server_.siteUrl() + "/");
}

TEST_F(OperatorServerTest, PlatformAnswersCarryTheFieldsTheAppReads) {
    struct Case {
        const char* path;
        const char* body;
        std::map<std::string, std::string> expected;
    };
    // The max_retry_notify row also expects in_review_flag. Its handler never sets that member, so
    // the row shows that the answer went through nativeReply.
    const std::vector<Case> cases = {
        {"ios_app/maintenance_check", "", {{"status", "0"}}},
        {"ios_app/appVersionCheck?app_id=17", "", {{"version", "1.1.0"}, {"browser_version", "0"}}},
        {"ios_app/session_check", "call_kind=0", {{"status", "0"}, {"member_status", "0"}}},
        {"ios_app/appStartingNotify?app_id=17", "", {{"log_flag", "0"}, {"sns_id", "0"}}},
        {"ios_app/terminalRegistRequest", "terminal_key=DEV1&app_id=17", {{"status", "0"}}},
        {"ios_app/terminalRegistRequest", "terminal_key=&app_id=17", {{"status", "1"}}},
        {"ios_app/recovery_confirm_request",
         "app_id=17&phone_identifier_key=DEV1",
         {{"confirm_status", "1"}}},
        {"ios_app/recovery_request", "app_id=17&phone_identifier_key=DEV1", {{"recovery_status", "0"}}},
        {"charge/max_retry_notify", "u_charge_info_id=5", {{"status", "0"}, {"in_review_flag", "0"}}},
    };
    for (const Case& c : cases) {
        Answer answer = platformPost(c.path, c.body);
        json parsed = answer.parsed();
        // This has to be an ASSERT, because value() throws on anything but an object.
        ASSERT_TRUE(parsed.is_object()) << c.path << ": " << answer.body;
        for (const auto& [key, value] : c.expected) {
            // The default "<missing>" keeps an absent member apart from one that is present but
            // empty.
            EXPECT_EQ(parsed.value(key, "<missing>"), value) << c.path << " " << key;
        }
    }

    json versions = platformPost("ios_app/download_file_version_request", "app_id=17").parsed();
    // Only the presence of the keys is checked, so the version numbers in the content folder can
    // change without touching this test.
    for (const char* key : {"download_file_version", "setting_file_version", "battle_bgm_conf_file_version",
                            "album_bgm_conf_file_version", "stop_bgm_conf_file_version",
                            "local_push_message_conf_file_version", "footerbar_conf_file_version"}) {
        EXPECT_TRUE(versions.contains(key)) << key;
    }
    json popups = platformPost("ios_app/pop_up_request", "app_id=17").parsed();
    EXPECT_EQ(popups.value("status", ""), "0");
    EXPECT_TRUE(popups["pop_up_id"].is_array() && !popups["pop_up_id"].empty());
}

TEST_F(OperatorServerTest, ServesTheSixSettingFilesAndNothingElseThere) {
    // Each file is paired with a piece of text it must contain, so serving one file under
    // another's name would fail.
    const std::map<std::string, std::string> files = {
        {"settings.txt", "LOCAL_PUSH=1"},        {"battle_music_play_url.txt", "/battle/"},
        {"album_music_play_url.txt", "/album/"}, {"music_stop_url.txt", "/story/play"},
        {"local_push_message.txt", "BIRTHDAY"},  {"footer_pattern_url.txt", "MYPAGE1=/mypage/top"},
    };
    for (const auto& [name, keyword] : files) {
        Answer answer = sitePost("/files/appli_downloads/iosapp/settings/" + name);
        EXPECT_EQ(answer.status, 200u) << name;
        EXPECT_FALSE(firstLineOf(answer.body).empty()) << name;
        // A body starting with "<" would be an HTML page sent in place of the plain setting text.
        EXPECT_NE(answer.body.front(), '<') << name;
        EXPECT_NE(answer.body.find(keyword), std::string::npos) << name;
    }
    // versions.json is the version list that another route answers from, so it must not be served
    // under this address. The second name tries to climb out of the folder with escaped slashes.
    for (const char* other : {"versions.json", "..%2Fpages%2Flayout.html", "settings_list.txt"}) {
        Answer answer = sitePost(std::string("/files/appli_downloads/iosapp/settings/") + other);
        // libsoup itself refuses an escaped "/" in a path with 400; the routes answer other names with 404.
        EXPECT_GE(answer.status, 400u) << other;
        // An unfilled "{{" would show that a raw template file had been sent.
        EXPECT_EQ(answer.body.find("{{"), std::string::npos) << other;
    }
}

TEST_F(OperatorServerTest, GameStartOpensASessionThatLaterRequestsCarry) {
    SoupCookieJar* jar = soup_cookie_jar_new();
    soup_session_add_feature(session_, SOUP_SESSION_FEATURE(jar));

    json started =
        platformPost("ios_app/gameStartRequest", "app_id=17&phone_identifier_key=DEV1&ad_id=").parsed();
    EXPECT_EQ(started.value("status", ""), "0");
    EXPECT_EQ(started.value("call_back", ""), server_.siteUrl() + "/mypage/top");
    std::string snsId = started.value("sns_id", "");
    for (const char* name :
         {"TVX_LOGIN_SESSION", "CakeCookie[AUTH_KEY]", "CakeCookie[guest_uid]", "PHPSESSID"}) {
        EXPECT_FALSE(cookieValue(jar, name).empty()) << name;
    }
    // The guest cookie is "gu" followed by the player id, which ties the cookies to the sns_id of
    // the same answer.
    EXPECT_EQ(cookieValue(jar, "CakeCookie[guest_uid]"), "gu" + snsId);

    // The same request without cookies answers "0" and "0", so these values prove that the jar
    // sent the session back.
    json check = platformPost("ios_app/session_check", "call_kind=0").parsed();
    EXPECT_EQ(check.value("status", ""), "1");
    EXPECT_EQ(check.value("member_status", ""), "1");
    EXPECT_EQ(platformPost("ios_app/appStartingNotify?app_id=17").parsed().value("sns_id", ""), snsId);
    // The same device recovers the same player.
    EXPECT_EQ(platformPost("ios_app/recovery_confirm_request", "app_id=17&phone_identifier_key=DEV1")
                  .parsed()
                  .value("sns_id", ""),
              snsId);

    // The game start does not set vsid. The first site page does, and the check after the second
    // page shows that an existing value is kept.
    EXPECT_TRUE(cookieValue(jar, "vsid").empty());
    Answer page = request(session_, "GET", server_.siteUrl() + "/mypage/top?app_id=17");
    EXPECT_EQ(page.status, 200u);
    EXPECT_NE(page.body.find(snsId), std::string::npos);
    std::string vsid = cookieValue(jar, "vsid");
    EXPECT_FALSE(vsid.empty());
    request(session_, "GET", server_.siteUrl() + "/battle/top");
    EXPECT_EQ(cookieValue(jar, "vsid"), vsid);
    g_object_unref(jar);
}

// The start page takes back the session that the app stored and sends as cookies of the session's names,
// and sets those cookies again; header fields of those names carry no session.
TEST_F(OperatorServerTest, StartPageRestoresTheSessionItsRequestCarriesAsCookies) {
    const std::string page = server_.platformUrl() + "ios_app/showApp?app_id=17";
    // The attributes that each restored cookie must carry; 31536000 seconds are 365 days.
    const std::string tail = "; Path=/; Max-Age=31536000; HttpOnly";
    // No cookie jar is attached in this test, so the header goes out as written. The expected
    // order is the server's own, with the AUTH_KEY cookie before guest_uid, although the request
    // has them the other way round.
    Answer restored = request(session_, "GET", page, "",
                              {{"Cookie",
                                "TVX_LOGIN_SESSION=s1; CakeCookie[guest_uid]=gu12345678; "
                                "CakeCookie[AUTH_KEY]=k1; PHPSESSID=p1,Domain=evil; e_vsid=v1"}});
    EXPECT_EQ(restored.status, 200u);
    EXPECT_EQ(restored.setCookies,
              (std::vector<std::string>{"TVX_LOGIN_SESSION=s1" + tail, "CakeCookie[AUTH_KEY]=k1" + tail,
                                        "CakeCookie[guest_uid]=gu12345678" + tail}))
        << "a value that would add attributes stays out";
    // Here the name is a header field of its own and not part of Cookie, so nothing is restored.
    EXPECT_TRUE(request(session_, "GET", page, "", {{"TVX_LOGIN_SESSION", "s1"}}).setCookies.empty());
}

TEST_F(OperatorServerTest, SessionCookiesFollowTheAnswerThatIsSent) {
    // The patch changes only status, leaving call_back and sns_id in place. That is enough for the
    // finish callback to withhold the cookies.
    setFault("ios_app/gameStartRequest", R"(json:{"status":"1"})");
    EXPECT_TRUE(
        platformPost("ios_app/gameStartRequest", "app_id=17&phone_identifier_key=DEV1").setCookies.empty());

    // The opposite case: the normal answer already has status "0" and a call_back, so changing
    // recovery_status to "1" meets the last condition and four cookies follow.
    setFault("ios_app/recovery_request", R"(json:{"recovery_status":"1"})");
    Answer recovered = platformPost("ios_app/recovery_request", "app_id=17&phone_identifier_key=DEV1");
    EXPECT_EQ(recovered.parsed().value("recovery_status", ""), "1");
    EXPECT_EQ(recovered.setCookies.size(), 4u);
}

TEST_F(OperatorServerTest, FaultModesReplaceTheNormalAnswer) {
    // A mode with its own check, since the modes differ in what remains testable: some leave JSON,
    // others only raw bytes.
    struct Case {
        const char* mode;
        std::function<void(const Answer&)> check;
    };
    const std::vector<Case> cases = {
        {"html",
         [](const Answer& a) {
             EXPECT_EQ(a.status, 500u);
             // rfind with position 0 tries just the start of the text, so this tests for a prefix.
             EXPECT_EQ(a.body.rfind("<!DOCTYPE html>", 0), 0u);
         }},
        {"truncated",
         [](const Answer& a) {
             EXPECT_FALSE(a.body.empty());
             // The body must start like the JSON object and yet fail to parse, which tells a cut
             // answer from an empty or replaced one.
             EXPECT_FALSE(json::accept(a.body));
             EXPECT_EQ(a.body.front(), '{');
         }},
        {"nonutf8",
         [](const Answer& a) { EXPECT_FALSE(g_utf8_validate(a.body.data(), a.body.size(), nullptr)); }},
        {R"(json:{"status":"1","message":"x\\ny"})",
         [](const Answer& a) {
             // In the raw string the JSON text has two backslashes, which parse to one backslash
             // followed by the letter n. The value must not contain a real line break.
             EXPECT_EQ(a.parsed(), json({{"status", "1"}, {"message", "x\\ny"}}));
         }},
        {R"(json:{"message":null,"extra":7})",
         [](const Answer& a) {
             // The patch works as a merge: null removes message, extra is added as a number, and
             // status stays from the normal answer.
             EXPECT_EQ(a.parsed(), json({{"status", "0"}, {"extra", 7}}));
         }},
        {"huge:5",
         [](const Answer& a) {
             // The padding has as many characters as the mode asks for, here five, and is added
             // beside the normal members.
             EXPECT_EQ(a.parsed(), json({{"status", "0"}, {"message", ""}, {"padding", "xxxxx"}}));
         }},
        {"text:/battle/\nx:\n",
         [](const Answer& a) {
             EXPECT_EQ(a.status, 200u);
             // The text after "text:" becomes the whole body, colon and line breaks included.
             EXPECT_EQ(a.body, "/battle/\nx:\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new mode replaces the one before it on the same path. Otherwise the huge case would
        // still lack the message that the JSON patch before it removed.
        setFault("ios_app/maintenance_check", c.mode);
        c.check(platformPost("ios_app/maintenance_check"));
    }
    // A switch belongs to its path alone.
    EXPECT_EQ(platformPost("ios_app/session_check").parsed().value("status", ""), "0");
}

TEST_F(OperatorServerTest, RefusedAndHangingRequestsLeaveTheServerServing) {
    // The path is written with slashes at both ends while the request has none, so this also shows
    // that both are brought to one form.
    setFault("/ios_app/session_check/", "refuse");
    Answer refused = platformPost("ios_app/session_check");
    EXPECT_EQ(refused.status, 0u);
    EXPECT_FALSE(refused.error.empty());

    setFault("ios_app/appVersionCheck", "hang");
    // Shared with the callbacks through a bare pointer, so the test must not return before done is
    // set.
    struct Pending {
        bool sent = false;
        bool done = false;
        GError* error = nullptr;
    } pending;
    // The waiting request gets its own session, so the blocking requests sent through session_ do
    // not depend on its connection.
    SoupSession* waiting = soup_session_new();
    SoupMessage* message =
        soup_message_new("POST", (server_.platformUrl() + "ios_app/appVersionCheck?app_id=17").c_str());
    // This signal tells that the request has been written in full, so the checks that follow meet
    // a request that has really been sent.
    g_signal_connect(
        message, "wrote-body",
        G_CALLBACK(+[](SoupMessage*, gpointer data) { static_cast<Pending*>(data)->sent = true; }), &pending);
    GCancellable* cancellable = g_cancellable_new();
    soup_session_send_and_read_async(
        waiting, message, G_PRIORITY_DEFAULT, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* state = static_cast<Pending*>(data);
            GBytes* bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &state->error);
            if (bytes)
                g_bytes_unref(bytes);
            state->done = true;
        },
        &pending);
    // Asynchronous work advances only while the main context runs. TRUE lets each turn wait for an
    // event instead of spinning.
    while (!pending.sent)
        g_main_context_iteration(nullptr, TRUE);

    // The hanging request holds its connection, but the loop answers others meanwhile.
    EXPECT_EQ(platformPost("ios_app/maintenance_check").status, 200u);
    EXPECT_EQ(sitePost("/nativeapp/get_user_status?sns_id=1&date=1").status, 200u);
    // Without this turn, done would be false simply because no callback had a chance to run. FALSE
    // keeps it from blocking when nothing is ready.
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_FALSE(pending.done);

    g_cancellable_cancel(cancellable);
    // Cancelling does not skip the callback, so the loop waits for it before the locals it points
    // to go out of scope.
    while (!pending.done)
        g_main_context_iteration(nullptr, TRUE);
    // The error must be the cancellation itself; a different one would mean that the server had
    // closed the connection first.
    EXPECT_TRUE(g_error_matches(pending.error, G_IO_ERROR, G_IO_ERROR_CANCELLED));
    g_clear_error(&pending.error);
    g_object_unref(cancellable);
    g_object_unref(message);
    g_object_unref(waiting);
    // The client has now dropped a request that was never answered, and the server must still
    // answer the next one.
    EXPECT_EQ(platformPost("ios_app/maintenance_check").status, 200u);
}

TEST_F(OperatorServerTest, EveryRequestIsLoggedAsOneJsonLine) {
    // The message is built by hand because post() cannot add the X-Probe header that the log must
    // show. The query holds an escaped space to test how the path is recorded.
    SoupMessage* message =
        soup_message_new("POST", (server_.siteUrl() + "/nativeapp/regist_device_time?device_time="
                                                      "2024-01-02%2003:04:05&date=20240102030405")
                                     .c_str());
    soup_message_headers_append(soup_message_get_request_headers(message), "X-Probe", "one");
    GBytes* body = g_bytes_new_static("a=1", 3);
    soup_message_set_request_body_from_bytes(message, nullptr, body);
    GBytes* answer = soup_session_send_and_read(session_, message, nullptr, nullptr);
    // A null answer must stop the test here, as the release that follows needs a real object.
    ASSERT_NE(answer, nullptr);
    g_bytes_unref(answer);
    g_bytes_unref(body);
    g_object_unref(message);
    platformPost("ios_app/transferLogin?app_id=17", "transfer_id=12345678&password=hunter2");

    std::vector<json> lines = server_.requests();
    // SetUp sends no request of its own, so the log must hold just the two sent here, in that
    // order.
    ASSERT_EQ(lines.size(), 2u);
    const json& first = lines[0];
    EXPECT_EQ(first["server"], "site");
    EXPECT_EQ(first["method"], "POST");
    // The path is logged as it was sent, with its query and with "%20" still escaped.
    EXPECT_EQ(first["path"],
              "/nativeapp/regist_device_time?device_time=2024-01-02%2003:04:05&date=20240102030405");
    EXPECT_EQ(first["headers"]["X-Probe"], "one");
    EXPECT_EQ(first["body"], "a=1");
    EXPECT_TRUE(first["time"].is_string());
    EXPECT_EQ(lines[1]["server"], "platform");
    // The password is masked in the log while the other parameter stays readable.
    EXPECT_EQ(lines[1]["body"], "transfer_id=12345678&password=***");
}

TEST_F(OperatorServerTest, TransferLoginEndsInTheTransferCommand) {
    Answer accepted = platformPost("ios_app/transferLogin?app_id=17", "transfer_id=12345678&password=pw");
    // The expected call_back is escaped with GLib so that it can be matched as text inside the
    // command.
    gchar* escaped = g_uri_escape_string((server_.siteUrl() + "/mypage/top").c_str(), nullptr, FALSE);
    std::string callBack = std::string("call_back=") + escaped;
    g_free(escaped);
    // The command sits in an HTML page, so its "&" characters appear there as "&amp;".
    EXPECT_NE(accepted.body.find("http://tavrine/transferStartResponse?status=0&amp;" + callBack +
                                 "&amp;sns_id=12345678"),
              std::string::npos)
        << accepted.body;
    // An ASSERT, because the next line reads the third element. The cookies come in a fixed order
    // with guest_uid third.
    ASSERT_EQ(accepted.setCookies.size(), 4u);
    EXPECT_EQ(accepted.setCookies[2].rfind("CakeCookie[guest_uid]=gu12345678;", 0), 0u);

    // The id is valid here and only the password is empty, so the refusal comes from the password
    // check alone.
    Answer refused = platformPost("ios_app/transferLogin?app_id=17", "transfer_id=12345678&password=");
    EXPECT_NE(refused.body.find("http://tavrine/transferStartResponse?status=1"), std::string::npos);
    EXPECT_TRUE(refused.setCookies.empty());
}

TEST_F(OperatorServerTest, ShopPageCarriesARealPurchasePayloadThatTheCallbackAnswers) {
    Answer shop = request(session_, "GET", server_.siteUrl() + "/shop/top?date=1");
    std::smatch match;
    // The search finds the first button on the page, which is why one particular product id is
    // expected further down.
    ASSERT_TRUE(std::regex_search(shop.body, match,
                                  std::regex(R"(http://tavrine/chargeRequest\?send_data=([^"]+))")));
    std::string payload = match[1];
    // Undoes the exchange made by the shop page; GLib's decoder knows "+" but not "_".
    for (char& c : payload)
        c = c == '_' ? '+' : c;
    gsize length = 0;
    guchar* decoded = g_base64_decode(payload.c_str(), &length);
    json purchase = json::parse(std::string(reinterpret_cast<char*>(decoded), length));
    g_free(decoded);
    EXPECT_EQ(purchase.value("product_id", ""), "jp.quarlo.dia100");
    EXPECT_FALSE(purchase.value("u_charge_info_id", "").empty());
    // No cookie jar is attached, so the request names no player and the purchase carries "0".
    EXPECT_EQ(purchase.value("sns_id", ""), "0");
    // The call_back is unescaped once and given a closing slash. The route is registered without
    // that slash and must still be found.
    std::string reportUrl = unescape(purchase.value("call_back", "")) + "/";
    EXPECT_EQ(reportUrl, server_.siteUrl() + "/charge/callback/");

    struct Case {
        std::string body;
        const char* status;
        const char* result;
        const char* nextPage;
    };
    // The first case credits charge 9. The cancelled and failed reports that follow use the same
    // id, so their "2" and "3" must come from the settlement and not from the earlier credit. The
    // last body is not a readable report.
    const std::vector<Case> cases = {
        {sendData(R"({"settlement_status":"0","sns_id":"1","app_id":"17","u_charge_info_id":"9",)"
                  R"("app_store_error_code":"0","receipt":"QUJD","call_back_type":"1"})"),
         "0", "1", "/charge/complete?u_charge_info_id=9"},
        {sendData(R"({"settlement_status":"1","u_charge_info_id":"9","receipt_kind":"1","receipt":""})"), "0",
         "2", "/shop/top"},
        {sendData(R"({"settlement_status":"3","u_charge_info_id":"9","receipt_kind":"1","receipt":""})"), "0",
         "3", "/shop/top"},
        {"send_data=not base64 at all", "2", "0", ""},
    };
    for (const Case& c : cases) {
        json answer = post(session_, reportUrl, c.body).parsed();
        EXPECT_EQ(answer.value("status", ""), c.status) << c.body;
        EXPECT_EQ(answer.value("result", ""), c.result) << c.body;
        // One unescape is enough here because the charge id is a plain digit, which the inner
        // escaping leaves unchanged.
        std::string next = unescape(answer.value("call_back", ""));
        // An empty nextPage stands for an empty call_back, so the site address is put in front
        // only for the other cases.
        EXPECT_EQ(next, *c.nextPage == '\0' ? "" : server_.siteUrl() + c.nextPage) << c.body;
        // The flag is expected even on the unreadable report, as that answer is built by
        // nativeReply too.
        EXPECT_EQ(answer.value("shop_release_flag", ""), "1");
    }
}

TEST_F(OperatorServerTest, ShopSellsEveryProductOfTheApp) {
    Answer shop = request(session_, "GET", server_.siteUrl() + "/shop/top?date=1");
    std::set<std::string> products;
    std::set<std::string> charges;
    // The iterator keeps a pointer to this expression and positions inside the page text, so both
    // are named variables that outlive the loop.
    const std::regex command(R"(http://tavrine/chargeRequest\?send_data=([^"]+))");
    for (auto it = std::sregex_iterator(shop.body.begin(), shop.body.end(), command);
         it != std::sregex_iterator(); ++it) {
        std::string payload = (*it)[1];
        // Turns the payload back into standard Base64 before decoding, as the shop page had put
        // "_" for "+".
        std::replace(payload.begin(), payload.end(), '_', '+');
        gsize length = 0;
        guchar* decoded = g_base64_decode(payload.c_str(), &length);
        json purchase = json::parse(std::string(reinterpret_cast<char*>(decoded), length));
        g_free(decoded);
        products.insert(purchase.value("product_id", ""));
        charges.insert(purchase.value("u_charge_info_id", ""));
    }
    // Sets drop duplicates, so eleven of each means that no product appears under another's id and
    // no charge id is used twice.
    EXPECT_EQ(products.size(), 11u);
    EXPECT_EQ(charges.size(), 11u);
    EXPECT_EQ(products.count("jp.quarlo.ticket25"), 1u);
    EXPECT_NE(shop.body.find("チケット25枚 ¥2200"), std::string::npos);
}

// A charge is credited once; the same report sent again after a lost answer ends it without a second
// credit. The ledger and the request log show what came in.
TEST_F(OperatorServerTest, ReportsOfOneChargeCreditItOnceAndShowInTheLedgerAndTheLog) {
    // The receipt is an object in this report, while the earlier ones send it as a string.
    const std::string report =
        sendData(R"({"settlement_status":"0","sns_id":"1","app_id":"17",)"
                 R"("u_charge_info_id":"77","receipt_kind":"1","receipt":{"Quantity":"1"}})");
    const std::string url = server_.siteUrl() + "/charge/callback/";
    EXPECT_EQ(post(session_, url, report).parsed().value("result", ""), "1");
    // The very same body is sent again. The result changes to "2", but call_back still leads to
    // the completion page, so the app can finish the purchase.
    json again = post(session_, url, report).parsed();
    EXPECT_EQ(again.value("result", ""), "2");
    EXPECT_EQ(unescape(again.value("call_back", "")),
              server_.siteUrl() + "/charge/complete?u_charge_info_id=77");
    json ledger = platformPost("__control/purchases").parsed();
    // The ledger keeps two counts apart: the charge appears once among the credited ones, while
    // both reports are counted.
    EXPECT_EQ(ledger["credited"], json::array({"77"}));
    EXPECT_EQ(ledger["reports"]["77"], 2);
    bool logged = false;
    for (const json& line : server_.requests()) {
        // The log keeps the path as it was sent, with its closing slash, so the comparison needs
        // the slash as well.
        if (line.value("path", "") == "/charge/callback/") {
            logged = true;
            // The log line holds the report already decoded from send_data, next to the raw
            // request data.
            EXPECT_EQ(line["sendData"]["u_charge_info_id"], "77");
            EXPECT_EQ(line["sendData"]["receipt"]["Quantity"], "1");
        }
    }
    EXPECT_TRUE(logged);
    // This request sends plain JSON in send_data instead of Base64, and the log must show both
    // forms as an object.
    platformPost("ios_app/charge_start_history", R"(send_data={"u_charge_info_id":"77","sns_id":"1"})");
    EXPECT_EQ(server_.requests().back()["sendData"]["sns_id"], "1");
}

TEST_F(OperatorServerTest, ScriptedAnswersComeFirstInTheirOrder) {
    const std::string report = sendData(R"({"settlement_status":"0","u_charge_info_id":"78"})");
    const std::string url = server_.siteUrl() + "/charge/callback/";
    // Five answers are queued for the report kind, and each report below uses up one of them.
    ASSERT_EQ(platformPost("__control/purchase-answers",
                           "kind=report&answers=status:3,status:3,result:4,empty,refuse")
                  .status,
              200u);
    EXPECT_EQ(post(session_, url, report).parsed().value("status", ""), "3");
    EXPECT_EQ(post(session_, url, report).parsed().value("status", ""), "3");
    // The scripted "4" is not a crediting result, so charge 78 stays open although its settlement
    // is "0".
    EXPECT_EQ(post(session_, url, report).parsed().value("result", ""), "4");
    Answer empty = post(session_, url, report);
    // The empty mode still gives a complete HTTP answer with status 200 and no body, unlike the
    // refuse mode after it, where no answer arrives.
    EXPECT_EQ(empty.status, 200u);
    EXPECT_EQ(empty.body, "");
    EXPECT_FALSE(post(session_, url, report).error.empty());
    // The queue is used up, so this is the normal answer. It is "1" and not "2" because none of
    // the scripted answers credited the charge.
    EXPECT_EQ(post(session_, url, report).parsed().value("result", ""), "1");

    // Notices have a queue of their own: two scripted entries, then the normal "0" on the third
    // request.
    ASSERT_EQ(platformPost("__control/purchase-answers", "kind=notice&answers=status:1,empty").status, 200u);
    EXPECT_EQ(platformPost("charge/max_retry_notify", "u_charge_info_id=78").parsed().value("status", ""),
              "1");
    EXPECT_EQ(platformPost("charge/max_retry_notify", "u_charge_info_id=78").body, "");
    EXPECT_EQ(platformPost("charge/max_retry_notify", "u_charge_info_id=78").parsed().value("status", ""),
              "0");
    // An unknown answer word and an unknown kind are both turned down with 400.
    EXPECT_EQ(platformPost("__control/purchase-answers", "kind=report&answers=sometimes").status, 400u);
    EXPECT_EQ(platformPost("__control/purchase-answers", "kind=other&answers=empty").status, 400u);
}

TEST(OperatorServerCommandLine, ControlResetReturnsToTheSwitchesOfTheCommandLine) {
    testsupport::TempFolder folder;
    // One preset and one --fault argument are used together, so the reset below has to bring back
    // both sorts.
    testsupport::OperatorServerProcess server(folder.path(),
                                              {"--maintenance", "--fault", "ios_app/session_check=html"});
    ASSERT_TRUE(server.running()) << server.firstLine();
    SoupSession* session = soup_session_new();
    // Reads the status anew on each call, so it shows the switch that is in force at that moment.
    auto maintenance = [&] {
        return post(session, server.platformUrl() + "ios_app/maintenance_check").parsed().value("status", "");
    };
    EXPECT_EQ(maintenance(), "1");
    EXPECT_EQ(post(session, server.platformUrl() + "ios_app/session_check").status, 500u);

    // The mode "off" removes a switch that came from the command line, and the normal "0" returns.
    EXPECT_EQ(
        post(session, server.platformUrl() + "__control/fault", "path=ios_app/maintenance_check&mode=off")
            .status,
        200u);
    EXPECT_EQ(maintenance(), "0");
    // The control path answers on the site as well. A bad mode, a missing path and a GET on reset
    // are refused in turn.
    EXPECT_EQ(
        post(session, server.siteUrl() + "/__control/fault", "path=ios_app/maintenance_check&mode=bogus")
            .status,
        400u);
    EXPECT_EQ(post(session, server.platformUrl() + "__control/fault", "mode=html").status, 400u);
    EXPECT_EQ(request(session, "GET", server.platformUrl() + "__control/reset").status, 405u);
    // None of the three refused calls may have changed anything, least of all the GET on reset,
    // which would have brought "1" back.
    EXPECT_EQ(maintenance(), "0");

    // The reset is sent through the site but must restore switches on platform paths, so both
    // servers share one set.
    EXPECT_EQ(post(session, server.siteUrl() + "/__control/reset").status, 200u);
    EXPECT_EQ(maintenance(), "1");
    EXPECT_EQ(post(session, server.platformUrl() + "ios_app/session_check").status, 500u);
    g_object_unref(session);
    // stop() gives the exit code of the process, and 0 means that it left its main loop in the
    // normal way.
    EXPECT_EQ(server.stop(), 0);
}

TEST(OperatorServerCommandLine, ConveniencesAndBadArguments) {
    testsupport::TempFolder folder;
    testsupport::OperatorServerProcess server(
        folder.path(), {"--recovery-data", "--force-update", "--log-flag", "--report-answers", "status:3"});
    ASSERT_TRUE(server.running());
    SoupSession* session = soup_session_new();
    json confirm = post(session, server.platformUrl() + "ios_app/recovery_confirm_request",
                        "app_id=17&phone_identifier_key=D")
                       .parsed();
    // With recovery data on offer confirm_status is "0", where the normal answer has "1".
    EXPECT_EQ(confirm.value("confirm_status", ""), "0");
    EXPECT_FALSE(confirm.value("sns_id", "").empty());
    json update = post(session, server.platformUrl() + "ios_app/appVersionCheck?app_id=17").parsed();
    EXPECT_EQ(update.value("update_type", ""), "1");
    json notice = post(session, server.platformUrl() + "ios_app/appStartingNotify?app_id=17").parsed();
    EXPECT_EQ(notice.value("log_flag", ""), "1");
    // The command line's answers come first, and again after a reset.
    const std::string report = server.siteUrl() + "/charge/callback/";
    // "e30=" is Base64 for "{}", a readable report without a settlement. The scripted status "3"
    // comes first; the second report then gets the normal status "0".
    EXPECT_EQ(post(session, report, "send_data=e30=").parsed().value("status", ""), "3");
    EXPECT_EQ(post(session, report, "send_data=e30=").parsed().value("status", ""), "0");
    EXPECT_EQ(post(session, server.platformUrl() + "__control/reset").status, 200u);
    // The used-up entry from the command line is back after the reset, because the answers were
    // marked as the baseline at start.
    EXPECT_EQ(post(session, report, "send_data=e30=").parsed().value("status", ""), "3");
    g_object_unref(session);

    // One argument for each way to fail: an unknown mode, an empty path, and JSON that is not an
    // object.
    for (const char* bad : {"ios_app/x=sometimes", "=html", "ios_app/x=json:[1]"}) {
        testsupport::OperatorServerProcess refused(folder.path(), {"--fault", bad});
        // The arguments are checked before the server prints its addresses, so a refused start
        // leaves the first line empty.
        EXPECT_TRUE(refused.firstLine().empty()) << bad;
        EXPECT_EQ(refused.stop(), 2) << bad;
    }
    // A status entry needs a value after its colon, so this list must be refused like a bad fault
    // switch.
    testsupport::OperatorServerProcess badAnswers(folder.path(), {"--notice-answers", "status:"});
    EXPECT_TRUE(badAnswers.firstLine().empty());
    EXPECT_EQ(badAnswers.stop(), 2);
}

// The popup request names three notices; their pages carry the link commands, and the id 199 names a
// page that fails.
TEST_F(OperatorServerTest, PopupsComeAsThreeNoticesAndOneThatFails) {
    json popups = platformPost("ios_app/pop_up_request", "app_id=17").parsed();
    EXPECT_EQ(popups["pop_up_id"], json::array({"101", "102", "103"}));
    // The links are matched by fragments, since the addresses after the "=" depend on the ports of
    // the run. Only the plain help link is compared as a whole.
    const std::map<std::string, std::vector<std::string>> links = {
        {"101", {"link:app_control@new_webview_url="}},
        {"102", {"link:app_control@new_fullscreen_webview_url=", "link:app_control@url="}},
        {"103",
         {"@new_webview_url=", "@new_fullscreen_webview_url=", "@url=", "@app_start=", "@regist_device_time=",
          "@play_movie=", "@save_image=", "href=\"" + server_.siteUrl() + "/page/help\""}},
    };
    for (const auto& [id, expected] : links) {
        Answer page = platformPost("ios_app/pop_up_display", "pop_up_id=" + id);
        EXPECT_EQ(page.status, 200u) << id;
        for (const std::string& link : expected)
            EXPECT_NE(page.body.find(link), std::string::npos) << id << " " << link;
    }
    Answer failing = platformPost("ios_app/pop_up_display", "pop_up_id=199");
    EXPECT_EQ(failing.status, 0u) << "no answer at all";
    EXPECT_FALSE(failing.error.empty());
    // An id that names no notice still gets a page, with a text saying that there is none at
    // present.
    EXPECT_NE(platformPost("ios_app/pop_up_display", "pop_up_id=7").body.find("現在お知らせはありません。"),
              std::string::npos);
}

// The release flags of every native answer follow the release mode, which the command line sets and the
// control path switches until a reset.
TEST(OperatorServerCommandLine, ReleaseModesSwitchTheFlagsOfEveryNativeAnswer) {
    testsupport::TempFolder folder;
    testsupport::OperatorServerProcess server(folder.path(), {"--release", "all"});
    ASSERT_TRUE(server.running()) << server.firstLine();
    SoupSession* session = soup_session_new();
    auto status = [&](const std::string& url) { return post(session, url).parsed(); };
    const std::string userStatus = server.siteUrl() + "/nativeapp/get_user_status?sns_id=1&date=2";
    // Counts the members that end in "_release_flag" and hold "1". The suffix has 13 characters,
    // so in "shop_release_flag" with its 17 the comparison starts at position 4. A key must be
    // longer than the suffix to count.
    const auto released = [](const json& answer) {
        int count = 0;
        for (const auto& [key, value] : answer.items())
            count +=
                key.size() > 13 && key.compare(key.size() - 13, 13, "_release_flag") == 0 && value == "1";
        return count;
    };
    // Checked before any control call, so the ten released flags come from the command line's
    // mode.
    EXPECT_EQ(released(status(userStatus)), 10);
    EXPECT_EQ(status(userStatus).value("in_review_flag", ""), "0");
    // Review releases the same ten flags as "all" and differs only in in_review_flag, so the count
    // alone could not tell the two apart.
    const std::vector<std::tuple<std::string, int, std::string>> modes = {
        {"demo", 8, "0"}, {"review", 10, "1"}, {"none", 0, "0"}};
    for (const auto& [mode, count, review] : modes) {
        EXPECT_EQ(post(session, server.platformUrl() + "__control/release", "mode=" + mode).status, 200u);
        // One address on each server, to show that the mode set through the platform's control
        // path also reaches the site's answers.
        for (const std::string& url : {userStatus, server.platformUrl() + "ios_app/problem_report"}) {
            EXPECT_EQ(released(status(url)), count) << mode << " " << url;
            EXPECT_EQ(status(url).value("in_review_flag", ""), review) << mode << " " << url;
        }
    }
    EXPECT_EQ(post(session, server.platformUrl() + "__control/release", "mode=some").status, 400u);
    EXPECT_EQ(post(session, server.platformUrl() + "__control/reset").status, 200u);
    // The mode before the reset was "none" with zero flags, so ten shows that the command line's
    // mode is back and that the rejected "some" left no trace.
    EXPECT_EQ(released(status(userStatus)), 10);
    g_object_unref(session);
    EXPECT_EQ(server.stop(), 0);

    // An unknown mode ends the process with 2 before it prints its addresses.
    testsupport::OperatorServerProcess refused(folder.path(), {"--release", "most"});
    EXPECT_TRUE(refused.firstLine().empty());
    EXPECT_EQ(refused.stop(), 2);
}

// No request is sent here, so the server must be able to leave its loop while idle and still
// return 0.
TEST(OperatorServerCommandLine, StopsCleanlyOnSigterm) {
    testsupport::TempFolder folder;
    testsupport::OperatorServerProcess server(folder.path());
    ASSERT_TRUE(server.running());
    EXPECT_EQ(server.stop(), 0);
}

TEST(OperatorServerPeers, OnlyLoopbackPeersReachTheControlPath) {
    const std::vector<std::pair<const char*, bool>> peers = {{"127.0.0.1", true},
                                                             {"127.8.9.10", true},
                                                             {"::1", true},
                                                             {"10.1.2.3", false},
                                                             {"192.168.0.4", false}};
    for (const auto& [address, loopback] : peers) {
        GSocketAddress* socket = g_inet_socket_address_new_from_string(address, 80);
        EXPECT_EQ(OperatorServer::isLoopbackPeer(socket), loopback) << address;
        g_object_unref(socket);
    }
    // A connection whose peer address is unknown arrives as null and must be treated as not local.
    EXPECT_FALSE(OperatorServer::isLoopbackPeer(nullptr));
}

TEST(FaultSwitchesTest, ReadsModesAndPaths) {
    // nullopt marks a mode that must be rejected. An empty text is allowed while an empty size is
    // not, sizes must be plain digits, JSON must be an object, and mode names are case-sensitive.
    const std::vector<std::pair<std::string, std::optional<Fault::Kind>>> modes = {
        {"refuse", Fault::Kind::Refuse},
        {"hang", Fault::Kind::Hang},
        {"html", Fault::Kind::Html},
        {"truncated", Fault::Kind::Truncated},
        {"nonutf8", Fault::Kind::NonUtf8},
        {R"(json:{"status":"1"})", Fault::Kind::Json},
        {"huge:1048576", Fault::Kind::Huge},
        {"text:a\nb:", Fault::Kind::Text},
        {"text:", Fault::Kind::Text},
        {"json:[1]", std::nullopt},
        {"huge:", std::nullopt},
        {"huge:1e6", std::nullopt},
        {"huge:-1", std::nullopt},
        {"json:{", std::nullopt},
        {"HTML", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [mode, kind] : modes) {
        auto fault = FaultSwitches::parseMode(mode);
        // This must be an ASSERT: if a mode were accepted against expectation, the check below
        // would dereference an empty kind.
        ASSERT_EQ(fault.has_value(), kind.has_value()) << mode;
        if (fault) {
            EXPECT_EQ(fault->kind, *kind) << mode;
        }
    }
    // A query, a missing leading slash and a closing slash must all lead to the same key, or a
    // switch would miss the request it is meant for.
    for (const char* path :
         {"ios_app/appVersionCheck?app_id=", "/ios_app/appVersionCheck", "ios_app/appVersionCheck/"}) {
        EXPECT_EQ(FaultSwitches::normalizePath(path), "/ios_app/appVersionCheck") << path;
    }

    FaultSwitches faults;
    // The argument is split at the "=" between path and mode. The path has a closing slash here,
    // and the lookup further down finds it without one.
    EXPECT_TRUE(faults.setFromArgument(R"(/charge/callback/=json:{"result":"5"})"));
    EXPECT_FALSE(faults.setFromArgument("no-mode"));
    EXPECT_FALSE(faults.setPreset("no-such-preset"));
    EXPECT_EQ(faults.find("/charge/callback")->patch, json({{"result", "5"}}));
    // No baseline was marked in this test, so the reset goes back to having no switches and the
    // lookup finds nothing.
    faults.reset();
    EXPECT_FALSE(faults.find("/charge/callback"));
}

}  // namespace

// What the desktop app relies on from the WebKitGTK backend beyond the shared contract, chiefly where
// a real engine acts differently from the display-less backends.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "WebViewGtkHarness.h"
#include "platform/gtk/GtkUserAgentText.h"
#include "platform/gtk/GtkWebViewErrorMap.h"
#include "unit/platform/WebViewContract.h"

namespace desktoptest {
namespace {

using platform::NavigationType;
using platform::UrlError;
using platform::WebError;
using ::testing::ElementsAre;
using webcontract::decisionText;
using webcontract::failText;
using webcontract::get;

// Gives each test its own harness, one view and a delegate that records what the view reports. The
// delegate is attached only between SetUp and TearDown, so nothing is recorded while the members
// are being destroyed.
class WebViewGtkTest : public ::testing::Test {
  protected:
    void SetUp() override { web->setDelegate(&delegate); }
    void TearDown() override { web->setDelegate(nullptr); }

    bool runUntilEnded(std::size_t loads) {
        return harness.runUntil([&] { return delegate.ended() >= loads; });
    }
    // Brings the view to a loaded page and leaves the event list empty, so that a test can compare
    // the whole list with what its own steps cause. The first clear makes the count of one ended
    // load mean this load.
    void show(const std::string& url) {
        delegate.events.clear();
        web->loadRequest(get(url));
        ASSERT_TRUE(runUntilEnded(1)) << url;
        ASSERT_EQ(delegate.events.back(), "did-finish") << url;
        delegate.events.clear();
    }
    // Searches the request log from its end, so a path asked for twice answers with the later
    // agent. The empty string means either no such request or a request without the header.
    std::string sentAgent(const std::string& path) {
        for (auto it = harness.server().received().rbegin(); it != harness.server().received().rend(); ++it)
            if (it->path == path)
                return it->header("User-Agent").value_or("");
        return "";
    }

    // The order matters: web is made from the harness and declared last, so it is destroyed first,
    // while the engine and the run loop are still there.
    WebViewGtkHarness harness;
    webcontract::RecordingDelegate delegate;
    std::unique_ptr<platform::GtkWebViewBackend> web = harness.make();
};

// A shown popup menu among the program's windows: WebKit's context menu, had it come up.
bool aMenuShows() {
    bool shows = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        // GTK puts a popup menu into a toplevel window of its own, so a menu is found as the child
        // of a window. A window without a child gives null, which GTK_IS_MENU answers with false.
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        shows = shows || (GTK_IS_MENU(child) && gtk_widget_get_visible(GTK_WIDGET(item->data)));
    }
    // Only the list belongs to the caller; the windows in it do not and must not be released here.
    g_list_free(windows);
    return shows;
}

TEST_F(WebViewGtkTest, APageShowsNoContextMenuOfTheEngine) {
    show(harness.url("/a"));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 240);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web->webView()));
    gtk_widget_show_all(window);
    // A click needs a widget that is on the screen, and showing the window only begins that, so
    // the loop is turned until the view is mapped.
    ASSERT_TRUE(harness.runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(web->webView())); }));
    // The hook sees every request for the menu, whatever the handlers answer.
    int asked = 0;
    const guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
    const gulong hook = g_signal_add_emission_hook(
        signal, 0,
        [](GSignalInvocationHint*, guint, const GValue*, gpointer count) -> gboolean {
            // The hook gets the address of the local counter as its data, so it has to be removed
            // before the test returns. Returning TRUE keeps it installed for the next emission;
            // FALSE would remove it after the first.
            ++*static_cast<int*>(count);
            return TRUE;
        },
        &asked, nullptr);
    // The page may still be on its way to the widget: the click is repeated until the page asks.
    for (int click = 0; click < 20 && asked == 0; ++click) {
        // The point is the middle of the 320 by 240 window.
        ASSERT_TRUE(shelltest::rightClickWidget(GTK_WIDGET(web->webView()), 160, 120));
        // The result is left unused on purpose: a wait that runs out leads to another click, and
        // the check of the counter after the loop decides.
        harness.runUntil([&] { return asked > 0; });
    }
    g_signal_remove_emission_hook(signal, hook);
    EXPECT_GT(asked, 0) << "the page asked for a menu";
    EXPECT_FALSE(aMenuShows());
    // Destroying a container destroys the widgets in it, so the view is taken out first; web goes
    // on using it until the fixture ends.
    gtk_container_remove(GTK_CONTAINER(window), GTK_WIDGET(web->webView()));
    gtk_widget_destroy(window);
}

TEST_F(WebViewGtkTest, ScriptsRunInThePageAndDocumentUrlFollowsTheRedirect) {
    show(harness.url("/redirect"));
    EXPECT_EQ(web->stringByEvaluatingJavaScript("document.URL"), harness.url("/a"));
    // Spaces and a closing semicolon around the expression must not change the answer.
    EXPECT_EQ(web->stringByEvaluatingJavaScript(" document.URL; "), harness.url("/a"));
    EXPECT_TRUE(harness.runScriptUntilTitle(*web, "document.title = 'ran';", "ran"));
    EXPECT_EQ(web->pageStatusCode(), 200);
    web->reload();
    // Checked before the loop is turned again, so the decision has to be reported within reload()
    // itself. The load that follows is then awaited, so that it does not outlast the test.
    EXPECT_THAT(delegate.events, ElementsAre(decisionText(NavigationType::Reload, harness.url("/a"))));
    ASSERT_TRUE(runUntilEnded(1));
}

// Navigations a shown page makes: WebKit asks, the backend answers for the addresses WebKit must not see.
TEST_F(WebViewGtkTest, PageNavigationsFromAShownPage) {
    const std::string a = harness.url("/a"), b = harness.url("/b"), c = harness.url("/c");
    const std::string command = "link:app_control@new_webview_url=http://example.invalid/";
    const std::string pseudo = "http://tavrine/chargeRequest?send_data=e30=";
    struct Case {
        // An empty decide accepts every request. The expected list is the complete one, in order,
        // and committed is the address the view must hold afterwards: the first page again unless
        // another load finished.
        std::string url;
        std::function<bool(const platform::UrlRequest&)> decide;
        std::vector<std::string> expected;
        std::string committed;
    };
    // The four cases are a refusal, which leaves a decision and nothing else; a command address,
    // which fails with 101 and never starts; a pseudo host, which starts and then fails as an
    // unknown host; and a delegate that loads another page while it is being asked.
    const std::vector<Case> cases = {
        {b, [](const auto&) { return false; }, {decisionText(NavigationType::LinkClicked, b)}, a},
        {command,
         {},
         {decisionText(NavigationType::LinkClicked, command), failText(101, WebError::kWebKitDomain)},
         a},
        {pseudo,
         {},
         {decisionText(NavigationType::LinkClicked, pseudo), "did-start", failText(UrlError::CannotFindHost)},
         a},
        {b,
         [&](const platform::UrlRequest& request) {
             // The load of c asks this same function, so the comparison keeps it from starting
             // itself again and again. Although b is then accepted, the newer load wins: the list
             // shows no start for b, and c is what gets committed.
             if (request.url == b)
                 web->loadRequest(get(c));
             return true;
         },
         {decisionText(NavigationType::LinkClicked, b), decisionText(NavigationType::Other, c), "did-start",
          "did-finish"},
         c},
    };
    for (const auto& testCase : cases) {
        show(a);
        delegate.decide = [&](const platform::UrlRequest& request, NavigationType) {
            return testCase.decide ? testCase.decide(request) : true;
        };
        harness.simulateNavigation(*web, testCase.url, NavigationType::LinkClicked);
        // Waiting for the expected number of events is not enough, since a surplus one could still
        // follow. The loop is therefore run until idle before the lists are compared.
        harness.runUntil([&] { return delegate.events.size() >= testCase.expected.size(); });
        harness.runUntilIdle();
        EXPECT_EQ(delegate.events, testCase.expected) << testCase.url;
        EXPECT_EQ(web->committedUrl(), testCase.committed) << testCase.url;
        EXPECT_FALSE(web->isLoading());
        // The function refers to this round's case, and the next show() has to load its page
        // without being refused or redirected by it.
        delegate.decide = {};
    }
    // Neither the refused nor the replaced navigation to b may have reached the server in any of
    // the rounds.
    EXPECT_EQ(harness.server().count("/b"), 0u);
    EXPECT_EQ(harness.server().count("/chargeRequest"), 0u);
}

// WebKit does not say which frame navigates. For the addresses answered without the network the backend
// looks at the page's frames first: without subframes the main frame navigates, with frames all of the
// page's origin the origin is that one, and with a frame of another origin neither is known.
TEST_F(WebViewGtkTest, CommandDecisionsTellWhatIsKnownOfTheirFrame) {
    using platform::NavigationFrame;
    using Kind = NavigationFrame::Kind;
    const auto page = platform::WebOrigin::of(harness.url("/"));
    // The frame tells its page once it listens for the address it is to navigate to.
    harness.server().setPage("/frame", {200,
                                        "<script>window.addEventListener('message', function (e) {"
                                        " location.href = e.data; }); parent.postMessage('ready', '*');"
                                        "</script>",
                                        {},
                                        false});
    // The outer page copies each message into its title, which turns the frame's 'ready' into
    // something runScriptUntilTitle() can wait for.
    const std::string listen =
        "<script>window.addEventListener('message', function (e) { document.title = e.data; });</script>";
    harness.server().setPage("/with-same", {200, listen + "<iframe src='/frame'></iframe>", {}, false});
    harness.server().setPage(
        "/with-foreign",
        {200, listen + "<iframe src='" + harness.foreignUrl("/frame") + "'></iframe>", {}, false});
    // Whether the page has a frame, the frame kind both navigations hear, and whether the page's origin
    // comes with them.
    struct Case {
        const char* path;
        bool framed;
        Kind kind;
        bool origin;
    };
    const std::vector<Case> cases = {
        {"/a", false, Kind::Main, true},
        {"/with-same", true, Kind::Unknown, true},
        {"/with-foreign", true, Kind::Unknown, false},
    };
    const std::string command = "link:app_control@url=http://example.invalid/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // For "/with-same" this is an unknown frame with the page's origin, for "/with-foreign" an
        // unknown frame without one.
        const NavigationFrame expected{c.kind, c.origin ? page : std::nullopt};
        show(harness.url(c.path));
        if (c.framed) {
            // The empty script changes nothing; the call serves only to wait for the title.
            // Without it the message sent to the frame below could come before its listener
            // exists.
            ASSERT_TRUE(harness.runScriptUntilTitle(*web, "", "ready"));
        }
        // The endings "page" and "frame" keep the two navigations of a round apart in the recorded
        // events.
        harness.simulateNavigation(*web, command + "page", NavigationType::LinkClicked);
        ASSERT_FALSE(delegate.frames.empty());
        EXPECT_EQ(delegate.frames.back(), expected);
        harness.runUntilIdle();
        if (!c.framed)
            continue;
        const auto before = web->pageDecisions();
        // The page only posts the address; the frame's own script then assigns it to its location.
        // That is why the decision is of type Other and not LinkClicked.
        web->stringByEvaluatingJavaScript("frames[0].postMessage('" + command + "frame', '*');");
        ASSERT_TRUE(harness.runUntil([&] { return web->pageDecisions() > before; }));
        EXPECT_EQ(delegate.events.back(), decisionText(NavigationType::Other, command + "frame"));
        EXPECT_EQ(delegate.frames.back(), expected);
        harness.runUntilIdle();
    }
}

// WebKit loads only GET requests itself; a POST goes through a form page that posts the body.
TEST_F(WebViewGtkTest, PostRequestIsSentWithItsBody) {
    platform::UrlRequest request = get(harness.url("/b"));
    request.method = "POST";
    request.body = "pop_up_id=5";
    web->loadRequest(request);
    // The decision is recorded before the loop turns and names the requested address. The full
    // list further down shows that the form page adds no decision, start or finish of its own.
    EXPECT_THAT(delegate.events, ElementsAre(decisionText(NavigationType::Other, harness.url("/b"))));
    ASSERT_TRUE(runUntilEnded(1));
    EXPECT_THAT(delegate.events, ElementsAre(decisionText(NavigationType::Other, harness.url("/b")),
                                             "did-start", "did-finish"));
    ASSERT_EQ(harness.server().count("/b"), 1u);
    const auto& sent = harness.server().received().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.body, "pop_up_id=5");
    // The address of the form page must not show through as the committed one.
    EXPECT_EQ(web->committedUrl(), harness.url("/b"));
}

TEST_F(WebViewGtkTest, UntrustedCertificateFailsTheLoad) {
    // The certificate comes with a reference owned by the test, which is given up once the server
    // has been built with it.
    GTlsCertificate* certificate = testsupport::makeUntrustedCertificate();
    testsupport::TestServer secure(certificate);
    g_object_unref(certificate);
    secure.setPage("/a", {200, "<p>secret</p>", {}, false});
    web->loadRequest(get(secure.url("/a")));
    ASSERT_TRUE(runUntilEnded(1));
    EXPECT_THAT(delegate.events, ElementsAre(decisionText(NavigationType::Other, secure.url("/a")),
                                             "did-start", failText(UrlError::SecureConnectionFailed)));
    // The view has shown nothing before, so a failed first load leaves the committed address
    // empty.
    EXPECT_EQ(web->committedUrl(), "");
}

// Goes through the agents in order of precedence: the engine's own, a registered one that is sent
// as it stands, a registered one that has to be rewritten, and last a request's own header, which
// beats the registered agent. Each step builds on the one before, as a registration stays in
// force.
TEST_F(WebViewGtkTest, UserAgentsReachThePageRequests) {
    EXPECT_EQ(harness.engine().evaluateScriptInHiddenWebView("navigator.userAgent"),
              harness.engine().engineUserAgent());
    EXPECT_THAT(harness.engine().engineUserAgent(), ::testing::StartsWith("Mozilla/5.0"));
    show(harness.url("/a"));
    EXPECT_EQ(sentAgent("/a"), harness.engine().engineUserAgent());

    harness.registerUserAgent("Quarlo/1.1 (desktop)");
    EXPECT_EQ(harness.engine().evaluateScriptInHiddenWebView("navigator.userAgent;"), "Quarlo/1.1 (desktop)");
    show(harness.url("/b"));
    EXPECT_EQ(sentAgent("/b"), "Quarlo/1.1 (desktop)");

    // The text from the first semicolon on does not fit the grammar, so "Engine/1" stays in front
    // and the rest is sent inside parentheses.
    harness.registerUserAgent("Engine/1; HestralWebview/1.1.0; AppId/17/");
    show(harness.url("/c"));
    EXPECT_EQ(sentAgent("/c"), "Engine/1 (; HestralWebview/1.1.0; AppId/17/)");

    platform::UrlRequest own = get(harness.url("/a"));
    // The lower-case name checks that the header is recognised whatever its case.
    own.headers = {{"user-agent", "Own/2"}, {"X-Session", "s1"}};
    web->loadRequest(own);
    ASSERT_TRUE(runUntilEnded(1));
    // "/a" was already requested at the start with the engine's agent; sentAgent() finds this
    // later request because it searches backwards.
    EXPECT_EQ(sentAgent("/a"), "Own/2");
    EXPECT_EQ(harness.server().received().back().header("X-Session"), "s1");
}

// The pairs show the rules: a valid agent stays unchanged, a tail that does not fit goes into a
// comment, parentheses inside that comment are escaped with a backslash, a control character is
// dropped, and text without a leading product gets "Mozilla/5.0" in front.
TEST(WebViewUserAgentText, AgentsWebKitRefusesKeepEveryFieldInAComment) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Mozilla/5.0 (X11; Linux) Safari/605.1.15", "Mozilla/5.0 (X11; Linux) Safari/605.1.15"},
        {"Safari/605.1.15; HestralWebview/1.1.0; DeviceName/iPhone 6; TelService/unknown/",
         "Safari/605.1.15 (; HestralWebview/1.1.0; DeviceName/iPhone 6; TelService/unknown/)"},
        {"A/1 (open", "A/1 (\\(open)"},
        {"; only/", "Mozilla/5.0 (; only/)"},
        {"A/1 \x01(b)", "A/1 (\\(b\\))"},
    };
    for (const auto& [given, sent] : cases) {
        EXPECT_EQ(platform::GtkUserAgentText::forWebKit(given), sent) << given;
        // The expected text is itself put to the grammar check, so a wrong expectation in the
        // table cannot pass unnoticed.
        EXPECT_TRUE(platform::GtkUserAgentText::isAcceptedByWebKit(sent)) << sent;
    }
}

// Each row makes a GLib error and names the domain and code the app must see. Different causes may
// share a number: an unknown protocol and an address that cannot be shown both become 101.
TEST(WebViewErrorMap, EngineErrorsTakeThePhoneNumbers) {
    struct Case {
        GQuark domain;
        int code;
        const char* phoneDomain;
        int phoneCode;
    };
    const std::vector<Case> cases = {
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, UrlError::kDomain, UrlError::CannotConnectToHost},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, UrlError::kDomain, UrlError::TimedOut},
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, UrlError::kDomain, UrlError::NotConnectedToInternet},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, UrlError::kDomain, UrlError::CannotFindHost},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, UrlError::kDomain, UrlError::SecureConnectionFailed},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, UrlError::kDomain, UrlError::Cancelled},
        {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, WebError::kWebKitDomain, 101},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, WebError::kWebKitDomain, 101},
        {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
         WebError::kWebKitDomain, 102},
    };
    for (const auto& c : cases) {
        GError* error = g_error_new_literal(c.domain, c.code, "failed");
        const WebError mapped = platform::GtkWebViewErrorMap::fromGError(error, "http://example.invalid/");
        // Freed before the checks, so the mapped error must not point into the GError.
        g_error_free(error);
        EXPECT_EQ(mapped.domain, c.phoneDomain) << g_quark_to_string(c.domain) << " " << c.code;
        EXPECT_EQ(mapped.code, c.phoneCode) << g_quark_to_string(c.domain) << " " << c.code;
        EXPECT_EQ(mapped.failingUrl, "http://example.invalid/");
    }
}

}  // namespace
}  // namespace desktoptest

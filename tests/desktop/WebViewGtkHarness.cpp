/*
 * Sets up the world of a web view test on the Linux platform and drives pages in it. The
 * constructor scripts the server's answers, makes the WebKit engine, then the cookie sync and the
 * view factory that use it, and publishes engine and factory through the platform's services.
 * Tests take views from make() and start navigations by script, turning the run loop until a
 * decision count or a page title shows the outcome.
 */
#include "WebViewGtkHarness.h"

#include <gtest/gtest.h>

#include "platform/linux/LinuxCookieStorage.h"
#include "unit/platform/WebViewContract.h"

namespace desktoptest {

namespace {

// Runs in the constructor's initializer list, so folder_ has to stay declared before platform_:
// the folder must exist when its path becomes the data root.
platform::LinuxPlatformOptions optionsIn(const testsupport::TempFolder& folder) {
    platform::LinuxPlatformOptions options;
    options.dataRoot = folder.path();
    return options;
}

// Contract cases that hold only for backends without a real engine, each with what WebKit does
// instead. WebViewGtkTest covers what the desktop app relies on in each of them.
struct EngineDifference {
    // Compared whole with the running test's name, without its suite, so a renamed contract case
    // needs the same change here.
    const char* test;
    const char* reason;
};
constexpr EngineDifference kEngineDifferences[] = {
    {"DocumentUrlAnswersCommittedAddress", "WebKit runs the page scripts it is given, navigations included"},
    {"RefusedNavigationLoadsNothing",
     "WebKit stops a provisional load as soon as the page starts another navigation, before the decision"},
    {"OtherSchemesCannotBeShown",
     "WebKit stops a provisional load as soon as the page starts another navigation, before the decision"},
    {"PageRequestsCarryRegisteredUserAgentAndOwnHeaders",
     "WebKit takes only agents of the HTTP grammar; others are sent with their tail as a comment"},
};

// GTEST_SKIP returns from this function alone, so the constructor that calls it still builds
// everything and the destructor finds its members set.
void skipWhereTheEngineDiffers() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return;
    for (const auto& difference : kEngineDifferences)
        if (std::string(info->name()) == difference.test)
            GTEST_SKIP() << difference.reason;
}

// The address is put between single quotes unescaped, so it must hold no single quote, backslash
// or line break of its own.
std::string navigationScript(const std::string& url, platform::NavigationType type) {
    const std::string quoted = "'" + url + "'";
    const std::string parent = "(document.body || document.documentElement)";
    switch (type) {
        case platform::NavigationType::LinkClicked:
            return "var a = document.createElement('a'); a.href = " + quoted + "; " + parent +
                   ".appendChild(a); a.click();";
        case platform::NavigationType::FormSubmitted:
            return "var f = document.createElement('form'); f.method = 'post'; f.action = " + quoted + "; " +
                   parent + ".appendChild(f); f.submit();";
        default:
            return "location.href = " + quoted + ";";
    }
}

}  // namespace

WebViewGtkHarness::WebViewGtkHarness() : platform_(optionsIn(folder_)) {
    skipWhereTheEngineDiffers();
    for (const std::string page : {"/a", "/b", "/c"})
        server_.setPage(page, {200, "<html><body><p>" + page + "</p></body></html>", {}, false});
    server_.setPage("/redirect", {302, "", {{"Location", "/a"}}, false});
    server_.setPage("/to-pseudo-host", {302, "", {{"Location", webcontract::kRedirectedCommand}}, false});
    server_.setPage("/to-link", {302, "", {{"Location", webcontract::kRedirectedLink}}, false});
    server_.setPage("/missing", {404, "not here", {}, false});
    server_.setPage("/slow", {200, "", {}, true});
    // The engine comes first because the sync takes its data manager and the factory a reference
    // to it; the members are destroyed in the reverse order.
    engine_ = std::make_unique<platform::GtkWebEngine>(platform_.paths());
    cookieSync_ =
        std::make_unique<platform::GtkCookieSync>(platform_.cookieStorage(), engine_->dataManager());
    factory_ =
        std::make_unique<platform::GtkWebViewFactory>(platform_.runLoop(), *engine_, cookieSync_.get());
    platform_.services().webEngine = engine_.get();
    platform_.services().webViewFactory = factory_.get();
    platform_.install();
}

// Pending work runs while engine and factory still exist. The services hold bare pointers, so they
// are cleared and installed again before the members are destroyed.
WebViewGtkHarness::~WebViewGtkHarness() {
    runUntilIdle();
    platform_.services().webEngine = nullptr;
    platform_.services().webViewFactory = nullptr;
    platform_.install();
}

// The cast is unchecked and relies on the factory making GtkWebViewBackend objects; release()
// hands ownership on to the returned pointer.
std::unique_ptr<WebViewGtkHarness::Backend> WebViewGtkHarness::make() {
    return std::unique_ptr<Backend>(static_cast<Backend*>(factory_->makeWebView().release()));
}

platform::UrlRequest WebViewGtkHarness::timingOutRequest() const {
    platform::UrlRequest request;
    request.url = url("/slow");
    request.timeoutSeconds = 0.2;
    return request;
}

platform::HeaderList WebViewGtkHarness::lastSentHeaders() const {
    return server_.received().empty() ? platform::HeaderList{} : server_.received().back().headers;
}

void WebViewGtkHarness::simulateNavigation(Backend& backend, const std::string& url,
                                           platform::NavigationType type) {
    // Counted before the script runs, so that only a later decision ends the wait, not one the
    // page made earlier.
    const auto before = backend.pageDecisions();
    webkit_web_view_evaluate_javascript(backend.webView(), navigationScript(url, type).c_str(), -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(runUntil([&] { return backend.pageDecisions() > before && !backend.awaitingPageStart(); }))
        << "the page's navigation to " << url << " came to no decision";
}

bool WebViewGtkHarness::runScriptUntilTitle(Backend& backend, const std::string& script,
                                            const std::string& title) {
    backend.stringByEvaluatingJavaScript(script);
    return runUntil([&] {
        const char* now = webkit_web_view_get_title(backend.webView());
        return now && title == now;
    });
}

}  // namespace desktoptest

/*
 * Runs the shared WebViewContract tests against the fake web view. FakeHarness scripts a site in
 * the factory, hands out web views that load from it, and moves their loads forward step by step
 * when a test waits for something. The contract reaches the fake through the harness, which also
 * supplies the addresses and reads back the logged requests.
 */
#include <memory>
#include <string>

#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWebViewFactory.h"
#include "unit/platform/WebViewContract.h"

namespace webfake {

using platform::HeaderList;
using platform::NavigationType;
using platform::UrlError;
using platform::UrlRequest;
using platform::fake::FakeWebPage;
using platform::fake::FakeWebViewBackend;

// The contract's world on the fake: a scripted site, and a loop that the harness turns step by step.
class FakeHarness {
  public:
    using Backend = FakeWebViewBackend;

    FakeHarness() {
        auto& site = factory_.site();
        for (const std::string page : {"/a", "/b", "/c", "/slow"})
            site.setPage(url(page), 200, "<p>" + page + "</p>");
        site.setPage(url("/redirect"), FakeWebPage::redirect(url("/a")));
        site.setPage(url("/to-pseudo-host"), FakeWebPage::redirect(webcontract::kRedirectedCommand));
        site.setPage(url("/to-link"), FakeWebPage::redirect(webcontract::kRedirectedLink));
        site.setPage(url("/missing"), 404, "not here");
        // Network failures are tied to addresses, so a refused port, an unknown host or a time-out
        // needs neither a network nor any waiting.
        site.setPage(refusedUrl(), FakeWebPage::failing(UrlError::CannotConnectToHost));
        site.setPage(unknownHostUrl(), FakeWebPage::failing(UrlError::CannotFindHost));
        site.setPage(timingOutRequest().url, FakeWebPage::failing(UrlError::TimedOut));
    }

    std::unique_ptr<Backend> make() {
        // The cast relies on the factory making FakeWebViewBackend objects; release() passes
        // ownership on to the returned pointer.
        return std::unique_ptr<Backend>(static_cast<Backend*>(factory_.makeWebView().release()));
    }
    std::string url(const std::string& path) const { return "http://site.test" + path; }
    std::string foreignUrl(const std::string& path) const { return "http://foreign.test" + path; }
    std::string refusedUrl() const { return "http://site.test:9/"; }
    std::string unknownHostUrl() const { return "http://nowhere.invalid/"; }
    UrlRequest timingOutRequest() const { return webcontract::get("http://site.test/timeout"); }

    // Tests the condition before each step, so no step is delivered once it holds. When no steps
    // are left, the result is the condition's final value.
    bool runUntil(const std::function<bool()>& done) {
        while (!done()) {
            if (!deliverOne())
                return done();
        }
        return true;
    }
    void runUntilIdle() { factory_.settleAll(); }

    std::size_t requestsSent() const {
        std::size_t sent = 0;
        // Adds up the logs of the live web views. Redirect hops count as loads too.
        for (const auto* backend : factory_.backends())
            sent += backend->loads().size();
        return sent;
    }
    HeaderList lastSentHeaders() const {
        // Needs at least one live web view, since last() is dereferenced.
        const auto& loads = factory_.last()->loads();
        return loads.empty() ? HeaderList{} : loads.back().headers;
    }
    void registerUserAgent(const std::string& agent) {
        platform_.webEngine().registerDefaultUserAgent(agent);
    }
    void simulateNavigation(Backend& backend, const std::string& url, NavigationType type) {
        backend.simulateNavigation(url, type);
    }

  private:
    bool deliverOne() {
        // The first web view with a waiting step goes first, so earlier ones are served before
        // later ones.
        for (auto* backend : factory_.backends())
            if (backend->deliverNext())
                return true;
        return false;
    }

    platform::fake::FakePlatform platform_;
    platform::fake::FakeWebViewFactory factory_;
};

}  // namespace webfake

namespace webcontract {
// The macro has to stand in the namespace that defines the suite.
INSTANTIATE_TYPED_TEST_SUITE_P(Fake, WebViewContract, webfake::FakeHarness);
}  // namespace webcontract

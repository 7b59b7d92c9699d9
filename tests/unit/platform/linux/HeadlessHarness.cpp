/*
 * Sets up the pages and services that the web view tests run against. The constructor fills the
 * test server, puts the counting loader and the headless factory into the platform's service table
 * and then installs the platform. Requests then pass through the counter to the platform's own
 * loader.
 */
#include "unit/platform/linux/HeadlessHarness.h"

#include "unit/platform/WebViewContract.h"

namespace webheadless {

void CountingUrlLoader::sendAsynchronous(const platform::UrlRequest& request, Completion completion) {
    ++count_;
    inner_.sendAsynchronous(request, std::move(completion));
}

std::unique_ptr<platform::UrlConnection> CountingUrlLoader::openConnection(
    const platform::UrlRequest& request, platform::UrlConnectionDelegate& delegate) {
    ++count_;
    return inner_.openConnection(request, delegate);
}

namespace {
platform::LinuxPlatformOptions optionsIn(const testsupport::TempFolder& folder) {
    platform::LinuxPlatformOptions options;
    options.dataRoot = folder.path();
    return options;
}
}  // namespace

HeadlessHarness::HeadlessHarness()
    : platform_(optionsIn(folder_)), counting_(platform_.urlLoader()), factory_(platform_.runLoop()) {
    for (const std::string page : {"/a", "/b", "/c"})
        server_.setPage(page, {200, "<p>" + page + "</p>", {}, false});
    server_.setPage("/redirect", {302, "", {{"Location", "/a"}}, false});
    server_.setPage("/to-pseudo-host", {302, "", {{"Location", webcontract::kRedirectedCommand}}, false});
    server_.setPage("/to-link", {302, "", {{"Location", webcontract::kRedirectedLink}}, false});
    server_.setPage("/missing", {404, "not here", {}, false});
    server_.setPage("/slow", {200, "", {}, true});
    // Both entries are replaced before install() below. They point at members, so the harness must
    // outlive whatever still uses these services.
    platform_.services().urlLoader = &counting_;
    platform_.services().webViewFactory = &factory_;
    platform_.install();
}

HeadlessHarness::~HeadlessHarness() {
    // Transfers of web views that went are released on a later turn, while the loader still lives.
    runUntilIdle();
}

std::unique_ptr<HeadlessHarness::Backend> HeadlessHarness::make() {
    // The downcast relies on the factory making HeadlessWebViewBackend objects. release() gives up
    // the old ownership, so the view has one owner.
    return std::unique_ptr<Backend>(static_cast<Backend*>(factory_.makeWebView().release()));
}

platform::UrlRequest HeadlessHarness::timingOutRequest() const {
    platform::UrlRequest request;
    request.url = url("/slow");
    request.timeoutSeconds = 0.2;
    return request;
}

platform::HeaderList HeadlessHarness::lastSentHeaders() const {
    // back() on an empty list is undefined, so a server that has received nothing yields an empty
    // header list.
    return server_.received().empty() ? platform::HeaderList{} : server_.received().back().headers;
}

}  // namespace webheadless

#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/UrlLoader.h"
#include "platform/WebViewNavigator.h"
#include "platform/linux/LinuxRunLoop.h"

namespace platform {

class HeadlessWebViewTransfer;

// One page of a web view fetched through the shared URL loader (and so with the one cookie storage).
// The loader follows no redirect itself: the navigator decides each one first, so that an address the
// decision refuses, the pseudo-host and other schemes are never looked up or fetched. The fetch may be
// destroyed inside any of its handlers, and inside the navigator's calls it makes.
class LoaderPageFetch {
  public:
    struct Handlers {
        // The request of each hop as the web view's engine sends it (its user agent).
        std::function<UrlRequest(UrlRequest)> prepare;
        // The page's answer, once no redirect follows.
        std::function<void(const UrlResponse&)> answered;
        std::function<void(const Bytes&)> data;
        std::function<void()> finished;
        std::function<void(const UrlError&)> failed;
    };

    LoaderPageFetch(LinuxRunLoop& loop, WebViewNavigator& navigator, std::uint64_t loadId, Handlers handlers);
    // Stops silently.
    ~LoaderPageFetch();
    LoaderPageFetch(const LoaderPageFetch&) = delete;
    LoaderPageFetch& operator=(const LoaderPageFetch&) = delete;

    void start(const UrlRequest& request);
    std::uint64_t loadId() const { return loadId_; }

  private:
    void open(const UrlRequest& request);
    void answer(const UrlResponse& response);
    void retire();

    LinuxRunLoop& loop_;
    WebViewNavigator& navigator_;
    std::uint64_t loadId_;
    Handlers handlers_;
    std::shared_ptr<HeadlessWebViewTransfer> transfer_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace platform

#pragma once

#include <functional>
#include <memory>

#include "platform/UrlLoader.h"

namespace platform {

// One page request of a headless web view, as a connection of the shared loader. It forwards the
// connection's calls to its handlers until it is detached; the connection is cancelled when it goes.
class HeadlessWebViewTransfer : public UrlConnectionDelegate {
  public:
    struct Handlers {
        std::function<void(const UrlResponse&)> response;
        std::function<void(const Bytes&)> data;
        std::function<void()> finish;
        std::function<void(const UrlError&)> fail;
    };

    explicit HeadlessWebViewTransfer(Handlers handlers) : handlers_(std::move(handlers)) {}
    ~HeadlessWebViewTransfer() override = default;
    HeadlessWebViewTransfer(const HeadlessWebViewTransfer&) = delete;
    HeadlessWebViewTransfer& operator=(const HeadlessWebViewTransfer&) = delete;

    void open(UrlLoader& loader, const UrlRequest& request);
    // No handler runs after this.
    void detach() { handlers_ = {}; }

    void connectionDidReceiveResponse(const UrlResponse& response) override;
    void connectionDidReceiveData(const Bytes& chunk) override;
    void connectionDidFinishLoading() override;
    void connectionDidFailWithError(const UrlError& error) override;

  private:
    Handlers handlers_;
    std::unique_ptr<UrlConnection> connection_;
};

}  // namespace platform

#pragma once

#include <memory>
#include <vector>

#include "platform/WebViewBackend.h"
#include "platform/linux/HeadlessWebViewBackend.h"
#include "platform/linux/LinuxRunLoop.h"

namespace platform {

// Makes the headless web views on the loop, and keeps a list of the live ones so the headless driver can
// reach them (its navigate and web commands).
class HeadlessWebViewFactory : public WebViewFactory {
  public:
    explicit HeadlessWebViewFactory(LinuxRunLoop& loop);

    std::unique_ptr<WebViewBackend> makeWebView() override;

    // The backends not yet destroyed, in the order they were made.
    const std::vector<HeadlessWebViewBackend*>& backends() const { return *live_; }

  private:
    LinuxRunLoop& loop_;
    std::shared_ptr<std::vector<HeadlessWebViewBackend*>> live_;
};

}  // namespace platform

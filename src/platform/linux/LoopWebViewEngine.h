#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/WebViewNavigator.h"
#include "platform/linux/LinuxRunLoop.h"

namespace platform {

// What the web view backends on the GLib loop share on their side of the navigator: posted work that is
// dropped once the backend has gone, and the loop's I/O count held from the moment a load goes ahead
// until it ends, so that the fast clock never jumps over a page on its way.
class LoopWebViewEngine : public WebViewNavigator::Engine {
  protected:
    explicit LoopWebViewEngine(LinuxRunLoop& loop) : loop_(loop) {}

    void post(std::function<bool()> work) override;
    void loadBegan(std::uint64_t id) override;
    // Ends the hold of the load with that id, if it is the one held.
    void releaseIo(std::uint64_t id);

    // Expires when the backend goes, or earlier through endLifetime().
    std::weak_ptr<int> lifetime() const { return lifetime_; }
    void endLifetime() { lifetime_.reset(); }

    LinuxRunLoop& loop_;

  private:
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    std::uint64_t ioLoad_ = 0;
    IoToken io_;
};

}  // namespace platform

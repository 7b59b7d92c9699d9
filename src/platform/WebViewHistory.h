#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/UrlLoader.h"

namespace platform {

// The back list that the web view navigator keeps for an engine without one of its own: every committed
// page with the request that shows it again.
class WebViewHistory {
  public:
    // How a committed load changes the list: a new page, the same page again (reload), or one back.
    enum class Move { Forward, Reload, Back };

    void commit(Move move, const UrlRequest& request);
    bool canGoBack() const { return index_ > 0; }
    std::optional<UrlRequest> current() const;
    std::optional<UrlRequest> previous() const;
    std::size_t size() const { return entries_.size(); }

  private:
    std::vector<UrlRequest> entries_;
    std::size_t index_ = 0;
};

}  // namespace platform

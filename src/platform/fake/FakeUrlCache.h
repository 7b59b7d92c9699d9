#pragma once

#include <cstddef>

#include "platform/UrlCache.h"

namespace platform::fake {

// Keeps nothing; counts how often the cache was cleared.
class FakeUrlCache : public UrlCache {
  public:
    void removeAllCachedResponses() override { ++clearCount_; }
    std::size_t clearCount() const { return clearCount_; }

  private:
    std::size_t clearCount_ = 0;
};

}  // namespace platform::fake

#pragma once

namespace platform {

// The shared URL cache of the app's requests and web views.
class UrlCache {
  public:
    virtual ~UrlCache() = default;
    virtual void removeAllCachedResponses() = 0;
};

}  // namespace platform

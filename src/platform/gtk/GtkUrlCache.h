#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/UrlCache.h"

namespace platform {

class GtkWebEngine;

// The shared URL cache of the desktop app: clearing it empties the HTTP cache of the app's own requests
// (the session's cache, given) and WebKit's disk and memory caches, through its website data manager.
class GtkUrlCache : public UrlCache {
  public:
    GtkUrlCache(GtkWebEngine& engine, UrlCache* sessionCache);
    ~GtkUrlCache() override;
    GtkUrlCache(const GtkUrlCache&) = delete;
    GtkUrlCache& operator=(const GtkUrlCache&) = delete;

    void removeAllCachedResponses() override;
    // Clears that WebKit has reported done, for tests that wait on it.
    int engineClears() const { return *engineClears_; }

  private:
    static void onCleared(GObject* source, GAsyncResult* result, gpointer counter);

    GtkWebEngine& engine_;
    UrlCache* sessionCache_;
    std::shared_ptr<int> engineClears_ = std::make_shared<int>(0);
};

}  // namespace platform

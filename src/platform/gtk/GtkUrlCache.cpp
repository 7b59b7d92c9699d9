#include "platform/gtk/GtkUrlCache.h"

#include "platform/gtk/GtkWebEngine.h"

namespace platform {

GtkUrlCache::GtkUrlCache(GtkWebEngine& engine, UrlCache* sessionCache)
    : engine_(engine), sessionCache_(sessionCache) {}

GtkUrlCache::~GtkUrlCache() = default;

void GtkUrlCache::removeAllCachedResponses() {
    if (sessionCache_)
        sessionCache_->removeAllCachedResponses();
    const auto kinds = static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_DISK_CACHE |
                                                           WEBKIT_WEBSITE_DATA_MEMORY_CACHE);
    // A time span of 0 clears everything the caches hold, whenever it was stored.
    // The call holds the data manager until it ends, so the engine may go first.
    webkit_website_data_manager_clear(WEBKIT_WEBSITE_DATA_MANAGER(g_object_ref(engine_.dataManager())), kinds,
                                      0, nullptr, onCleared, new std::weak_ptr<int>(engineClears_));
}

void GtkUrlCache::onCleared(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::weak_ptr<int>> counter(static_cast<std::weak_ptr<int>*>(data));
    (void)webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
    g_object_unref(source);
    if (auto count = counter->lock())
        ++*count;
}

}  // namespace platform

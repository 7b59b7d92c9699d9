/*
 * Ties a disk cache to a session for this object's lifetime. The saved index is loaded before the
 * session can use the cache, and written back before the cache is removed.
 */
#include "platform/linux/LinuxUrlCache.h"

#include "platform/Files.h"

namespace platform {

LinuxUrlCache::LinuxUrlCache(SoupSession* session, const std::string& folder)
    : session_(static_cast<SoupSession*>(g_object_ref(session))) {
    Files::makeDirectories(folder, 0700);
    cache_ = soup_cache_new(folder.c_str(), SOUP_CACHE_SINGLE_USER);
    soup_cache_load(cache_);
    soup_session_add_feature(session_, SOUP_SESSION_FEATURE(cache_));
}

LinuxUrlCache::~LinuxUrlCache() {
    soup_cache_dump(cache_);
    soup_session_remove_feature(session_, SOUP_SESSION_FEATURE(cache_));
    g_object_unref(cache_);
    g_object_unref(session_);
}

void LinuxUrlCache::removeAllCachedResponses() {
    ++clearCount_;
    // Asks the session, not cache_; without a cache there, only the count changes.
    if (auto* cache = soup_session_get_feature(session_, SOUP_TYPE_CACHE))
        soup_cache_clear(SOUP_CACHE(cache));
}

}  // namespace platform

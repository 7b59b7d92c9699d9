#pragma once

#include <libsoup/soup.h>

#include <string>

#include "platform/UrlCache.h"

namespace platform {

// The HTTP cache of the shared session: a SoupCache in its own folder, added to the session. Clearing
// empties whatever cache the session holds and is counted, so a headless run can show that it happened.
class LinuxUrlCache : public UrlCache {
  public:
    LinuxUrlCache(SoupSession* session, const std::string& folder);
    // Keeps the cache's index for the next run.
    ~LinuxUrlCache() override;
    LinuxUrlCache(const LinuxUrlCache&) = delete;
    LinuxUrlCache& operator=(const LinuxUrlCache&) = delete;

    void removeAllCachedResponses() override;
    int clearCount() const { return clearCount_; }

  private:
    SoupSession* session_;
    SoupCache* cache_;
    int clearCount_ = 0;
};

}  // namespace platform

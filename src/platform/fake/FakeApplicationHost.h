#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/ApplicationHost.h"

namespace platform::fake {

// An application host that opens nothing: it answers from a set of openable schemes and records every
// address the app asks about or opens.
class FakeApplicationHost : public ApplicationHost {
  public:
    struct OpenedUrl {
        std::string url;
        bool opened = false;
        bool operator==(const OpenedUrl&) const = default;
    };

    FakeApplicationHost(RunLoop& loop, NotificationCenter& notifications);

    // True when the address's scheme is openable.
    bool canOpenURL(const std::string& url) override;
    // Records the call; opens (answers true) when canOpenURL would.
    bool openURL(const std::string& url) override;

    // "http" and "https" at first; compared in lower case.
    void addOpenableScheme(const std::string& scheme);
    void removeOpenableScheme(const std::string& scheme);
    const std::vector<OpenedUrl>& openedUrls() const { return opened_; }
    const std::vector<std::string>& canOpenQueries() const { return queries_; }

  private:
    bool isOpenable(const std::string& url) const;

    std::set<std::string> schemes_{"http", "https"};
    std::vector<OpenedUrl> opened_;
    std::vector<std::string> queries_;
};

}  // namespace platform::fake

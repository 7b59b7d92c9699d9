#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <vector>

#include "platform/UrlLoader.h"
#include "platform/linux/LinuxRunLoop.h"

namespace platform {

class SoupTransfer;

// URL loading on one libsoup session shared by the whole app; the cookie jar and the cache are added to
// that session as features, and the web views of the desktop shell use it too. Redirects are followed
// and TLS certificates are checked against the system's CA database (libsoup's defaults); the proxies are
// those of the environment when the loader is made (ProxyFromEnvironment). Every request
// holds an I/O token of the loop while it is outstanding. An answer whose body is longer than the
// answer-size limit fails with DataLengthExceedsMaximum as soon as that shows, before more of it is held.
class LinuxUrlLoader : public UrlLoader {
  public:
    explicit LinuxUrlLoader(LinuxRunLoop& loop, std::size_t maxAnswerBytes = kUnlimited);

    static constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);
    // Requests still outstanding are cancelled silently.
    ~LinuxUrlLoader() override;
    LinuxUrlLoader(const LinuxUrlLoader&) = delete;
    LinuxUrlLoader& operator=(const LinuxUrlLoader&) = delete;

    void sendAsynchronous(const UrlRequest& request, Completion completion) override;
    std::unique_ptr<UrlConnection> openConnection(const UrlRequest& request,
                                                  UrlConnectionDelegate& delegate) override;

    SoupSession* session() const { return session_; }

  private:
    void track(std::weak_ptr<SoupTransfer> transfer);

    LinuxRunLoop& loop_;
    std::size_t maxAnswerBytes_;
    SoupSession* session_;
    std::vector<std::weak_ptr<SoupTransfer>> transfers_;
};

}  // namespace platform

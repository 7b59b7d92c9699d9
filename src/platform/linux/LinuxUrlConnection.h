#pragma once

#include <memory>

#include "platform/UrlLoader.h"
#include "platform/linux/SoupTransfer.h"

namespace platform {

// The delegate form of a request. Cancelling or destroying it stops the transfer, and the delegate is
// never called again.
class LinuxUrlConnection : public UrlConnection {
  public:
    LinuxUrlConnection(SoupSession* session, LinuxRunLoop& loop, const UrlRequest& request,
                       UrlConnectionDelegate& delegate, std::size_t maxAnswerBytes);
    ~LinuxUrlConnection() override;

    void cancel() override;
    std::weak_ptr<SoupTransfer> transfer() const { return transfer_; }

  private:
    std::shared_ptr<SoupTransfer> transfer_;
};

}  // namespace platform

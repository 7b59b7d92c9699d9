#pragma once

#include <memory>

#include "platform/UrlLoader.h"
#include "platform/fake/FakeUrlExchange.h"

namespace platform::fake {

// The connection handed out by FakeUrlLoader: cancelling or destroying it silences its delegate at once.
class FakeUrlConnection : public UrlConnection {
  public:
    explicit FakeUrlConnection(std::shared_ptr<FakeUrlExchange> exchange) : exchange_(std::move(exchange)) {}
    ~FakeUrlConnection() override { cancel(); }

    void cancel() override;

  private:
    std::shared_ptr<FakeUrlExchange> exchange_;
};

}  // namespace platform::fake

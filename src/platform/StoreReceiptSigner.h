#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/UrlLoader.h"

namespace platform {

// Signs the simulated store's receipts as PKCS #7 signed-data (DER), under a key and a self-signed
// certificate of this installation. Both are made at first use and kept in the folder, readable by the
// owner only; they never come from the repository.
class StoreReceiptSigner {
  public:
    static constexpr const char* kKeyFile = "receipt-signing-key.pem";
    static constexpr const char* kCertificateFile = "receipt-signing-certificate.pem";

    enum class Content { Attached, Detached };

    explicit StoreReceiptSigner(std::string folder);
    ~StoreReceiptSigner();
    StoreReceiptSigner(const StoreReceiptSigner&) = delete;
    StoreReceiptSigner& operator=(const StoreReceiptSigner&) = delete;

    // None when no key could be read or made.
    std::optional<Bytes> sign(const Bytes& content, Content kind = Content::Attached);
    static Bytes sha1(const Bytes& data);

  private:
    struct Keys;
    bool ensureKeys();
    bool readKeys();
    bool makeKeys();

    std::string folder_;
    std::unique_ptr<Keys> keys_;
};

}  // namespace platform

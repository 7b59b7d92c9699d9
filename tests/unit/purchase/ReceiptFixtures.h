#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DerWriter.h"
#include "platform/StoreReceiptContent.h"
#include "platform/StoreReceiptSigner.h"
#include "support/TempFolder.h"

// Receipts built and signed while the test runs, under a key made for the test: well-formed ones from the
// store's own layout, and broken ones put together object by object.
class ReceiptFixtures {
  public:
    using Bytes = platform::Bytes;
    using Der = platform::DerWriter;
    using Content = platform::StoreReceiptContent;

    static platform::StoreReceiptPurchase purchase(const std::string& product, const std::string& transaction,
                                                   std::uint64_t quantity = 1) {
        platform::StoreReceiptPurchase out;
        out.productIdentifier = product;
        out.transactionIdentifier = transaction;
        out.originalTransactionIdentifier = transaction;
        out.quantity = quantity;
        out.purchaseDate = "2015-01-02T03:04:05Z";
        out.originalPurchaseDate = "2014-11-20T10:00:00Z";
        return out;
    }

    static Content content(std::vector<platform::StoreReceiptPurchase> purchases) {
        Content out;
        out.bundleIdentifier = "app.quarlo.crystalcourt";
        out.appVersion = "110";
        out.originalAppVersion = "100";
        out.opaqueValue = "opaque";
        out.hash = platform::StoreReceiptSigner::sha1("opaque");
        out.creationDate = "2015-01-02T03:04:06Z";
        out.purchases = std::move(purchases);
        return out;
    }

    // The SET of attributes with one more attribute at its end.
    static Bytes withAttribute(const Bytes& set, const Bytes& attribute) {
        const auto lengthByte = static_cast<unsigned char>(set.at(1));
        const std::size_t header = lengthByte < 0x80 ? 2 : 2 + (lengthByte & 0x7f);
        return Der::set(set.substr(header) + attribute);
    }

    // The container of the data; detached leaves the data out of it.
    Bytes sign(const Bytes& data, bool detached = false) {
        auto signedData = signer_.sign(data, detached ? platform::StoreReceiptSigner::Content::Detached
                                                      : platform::StoreReceiptSigner::Content::Attached);
        return signedData.value_or(Bytes());
    }

    // A PKCS #7 container of the plain data type instead of signed-data.
    static Bytes plainDataContainer(const Bytes& data) {
        const Bytes dataType("\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01", 11);
        return Der::sequence(dataType + Der::object(0xa0, Der::octetString(data)));
    }

    std::string write(const std::string& name, const Bytes& bytes) { return folder_.write(name, bytes); }

  private:
    testsupport::TempFolder folder_;
    platform::StoreReceiptSigner signer_{folder_ / "keys"};
};

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/UrlLoader.h"

// One in-app purchase of the receipt: "Quantity" and "WebItemId" are numbers, every other key a text.
using ReceiptEntryValue = std::variant<std::string, std::uint64_t>;
using ReceiptEntry = std::map<std::string, ReceiptEntryValue>;

// The receipt's top-level attributes: "BundleIdentifierData", "OpaqueValue" and "Hash" as their bytes,
// "BundleIdentifier", "Version" and "OrigVer" as texts, and the purchases of every in-app attribute in
// file order.
struct ReceiptDictionary {
    std::map<std::string, std::string> values;
    // Absent when the receipt has no in-app attribute.
    std::optional<std::vector<ReceiptEntry>> inApp;

    std::optional<std::string> value(const std::string& key) const;
};

// The store's receipt file: a DER PKCS #7 signed-data container whose attached data is a SET of
// attributes. Every object header is read with OpenSSL's ASN.1 parser and must lie, with its content,
// inside the object around it; an indefinite length counts as malformed. None when the file cannot be
// opened, is no signed-data container with attached data, or its data does not begin with a SET.
std::optional<ReceiptDictionary> readReceiptFile(const std::string& path);
// The same for the container's bytes.
std::optional<ReceiptDictionary> readReceiptData(const platform::Bytes& der);
// The same for the container's data: the SET of attributes.
std::optional<ReceiptDictionary> readReceiptContent(const platform::Bytes& content);

// The purchases in the value of one in-app attribute: a SET of attributes per purchase. Numbers are read
// into 64 bits.
std::vector<ReceiptEntry> parseInAppReceiptSet(const platform::Bytes& value);

/*
 * Opens a PKCS #7 container, copies out its attached data and walks the nested ASN.1 objects in it
 * into a dictionary of receipt values and purchases. The walk uses cursors: readHeader steps to an
 * object's content, and the caller then moves the cursor to the content's end to reach the next
 * object. Headers and cursors only point into the bytes being parsed, so these must outlive them;
 * what goes into the dictionary is copied. A broken object ends the walk at its level, and what
 * was read before it is kept.
 */
#include "purchase/ReceiptReader.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/Text.h"

namespace {

constexpr int kInAppType = 17;

struct Pkcs7Deleter {
    void operator()(PKCS7* container) const { PKCS7_free(container); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Pkcs7Deleter>;

// A window of bytes: the rest of the object being walked.
struct Cursor {
    const unsigned char* at;
    const unsigned char* end;

    bool more() const { return at < end; }
};

// One object's tag and the place of its content. For the bytes 02 01 05 the tag is 2, the length
// 1, and content points at 05.
struct Header {
    int tag = 0;
    const unsigned char* content = nullptr;
    long length = 0;

    const unsigned char* contentEnd() const { return content + length; }
    platform::Bytes bytes() const {
        return platform::Bytes(reinterpret_cast<const char*>(content), static_cast<std::size_t>(length));
    }
};

// The header of the object at the cursor, which moves to its content. None for a malformed header, one
// whose content would reach past the cursor's end, an indefinite length or a tag of another class than
// the universal one.
std::optional<Header> readHeader(Cursor& cursor) {
    if (!cursor.more())
        return std::nullopt;
    const unsigned char* at = cursor.at;
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    const int flags = ASN1_get_object(&at, &length, &tag, &tagClass, cursor.end - cursor.at);
    constexpr int kError = 0x80;
    constexpr int kIndefinite = 0x01;
    // The length is compared with the bytes left instead of adding it to the pointer, which could
    // go past the buffer. After this check contentEnd() lies within the enclosing object.
    if ((flags & (kError | kIndefinite)) != 0 || tagClass != V_ASN1_UNIVERSAL || length < 0 ||
        length > cursor.end - at)
        return std::nullopt;
    // The cursor moves only on success, and only past the header; a caller that wants the next
    // object must skip the content itself.
    cursor.at = at;
    return Header{tag, at, length};
}

// The object inside an OCTET STRING's content, when it is of the tag given and fills no more than it.
std::optional<Header> innerObject(const Header& octets, int tag) {
    // The cursor is bounded by the OCTET STRING, so an inner length cannot reach into the next
    // attribute. Bytes after the inner object are ignored.
    Cursor inner{octets.content, octets.contentEnd()};
    auto header = readHeader(inner);
    if (!header || header->tag != tag)
        return std::nullopt;
    return header;
}

std::optional<std::string> utf8Text(const Header& octets) {
    auto text = innerObject(octets, V_ASN1_UTF8STRING);
    if (!text)
        return std::nullopt;
    std::string bytes = text->bytes();
    // The platform makes no text of bytes that are not UTF-8, so such a value is not stored.
    if (!platform::Text::isValidUtf8(bytes))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> asciiText(const Header& octets) {
    auto text = innerObject(octets, V_ASN1_IA5STRING);
    if (!text)
        return std::nullopt;
    const std::string bytes = text->bytes();
    // The loop variable is unsigned so that bytes from 0x80 up compare as such; one of them
    // rejects the whole text.
    for (const unsigned char c : bytes)
        if (c >= 0x80)
            return std::nullopt;
    return bytes;
}

// An INTEGER's content as a big-endian unsigned number; leading zero bytes aside it may have at most 8.
std::optional<std::uint64_t> number(const Header& integer) {
    std::uint64_t value = 0;
    int significant = 0;
    for (long i = 0; i < integer.length; ++i) {
        const unsigned char byte = integer.content[i];
        // Zeros are skipped only before the first significant byte: 00 01 00 counts two bytes and
        // gives 256.
        if (significant == 0 && byte == 0)
            continue;
        // A ninth significant byte would push the first one out of the 64 bits, so the number is
        // refused rather than cut.
        if (++significant > 8)
            return std::nullopt;
        value = (value << 8) | byte;
    }
    // Empty content is no number, whereas content of zero bytes alone gives 0.
    if (integer.length == 0)
        return std::nullopt;
    return value;
}

// An attribute type from its INTEGER of at most maxBytes content bytes, big-endian.
std::optional<int> attributeType(const std::optional<Header>& type, long maxBytes) {
    // The byte limit also keeps the shifts below within an int. With a limit of 2, the content 06
    // A6 gives 6 * 256 + 166 = 1702.
    if (!type || type->tag != V_ASN1_INTEGER || type->length < 1 || type->length > maxBytes)
        return std::nullopt;
    int value = 0;
    for (long i = 0; i < type->length; ++i)
        value = (value << 8) | type->content[i];
    return value;
}

// One attribute, SEQUENCE { type, version, value }: its type (none for an unreadable one) and the OCTET
// STRING of its value when it has one. The cursor moves past the whole attribute.
struct Attribute {
    std::optional<int> type;
    std::optional<Header> value;
};

// Gives none only when the SEQUENCE itself cannot be read, which ends the caller's loop. A fault
// inside it gives an attribute with parts missing, which callers skip before going on with the
// next.
std::optional<Attribute> readAttribute(Cursor& cursor, long maxTypeBytes) {
    auto sequence = readHeader(cursor);
    if (!sequence || sequence->tag != V_ASN1_SEQUENCE)
        return std::nullopt;
    Cursor inside{sequence->content, sequence->contentEnd()};
    // The outer cursor moves on before the inside is parsed, so each early return below still
    // leaves it at the next attribute.
    cursor.at = sequence->contentEnd();
    Attribute attribute;
    auto type = readHeader(inside);
    attribute.type = attributeType(type, maxTypeBytes);
    if (!type)
        return attribute;
    // The next object is found from the end of this one, so a type of the wrong tag or size can be
    // stepped over, but an unreadable header cannot.
    inside.at = type->contentEnd();
    auto version = readHeader(inside);
    if (!version)
        return attribute;
    // The version is only stepped over; neither its tag nor its value matters.
    inside.at = version->contentEnd();
    auto value = readHeader(inside);
    if (value && value->tag == V_ASN1_OCTET_STRING)
        attribute.value = value;
    return attribute;
}

// Ties an attribute type to its key in the entry and to the reader for the string type its value
// must have.
struct TextKey {
    int type;
    const char* key;
    std::optional<std::string> (*read)(const Header&);
};

constexpr TextKey kEntryTexts[] = {
    {1702, "ProductIdentifier", utf8Text},     {1703, "TransactionIdentifier", utf8Text},
    {1704, "PurchaseDate", asciiText},         {1705, "OriginalTransactionIdentifier", utf8Text},
    {1706, "OriginalPurchaseDate", asciiText}, {1708, "SubExpDate", asciiText},
    {1712, "CancelDate", asciiText},
};

struct NumberKey {
    int type;
    const char* key;
};
constexpr NumberKey kEntryNumbers[] = {{1701, "Quantity"}, {1711, "WebItemId"}};

void readEntryValue(int type, const Header& octets, ReceiptEntry& entry) {
    for (const auto& text : kEntryTexts) {
        if (text.type != type)
            continue;
        // A value the reader refuses leaves the key out of the entry. When a type is repeated, the
        // last readable value stands.
        if (auto value = text.read(octets))
            entry[text.key] = *value;
        return;
    }
    for (const auto& key : kEntryNumbers) {
        if (key.type != type)
            continue;
        auto integer = innerObject(octets, V_ASN1_INTEGER);
        if (auto value = integer ? number(*integer) : std::nullopt)
            entry[key.key] = *value;
        return;
    }
}

ReceiptEntry readEntry(const Header& set) {
    ReceiptEntry entry;
    Cursor cursor{set.content, set.contentEnd()};
    while (cursor.more()) {
        // Purchase attribute types such as 1702 need two bytes; the top level allows one.
        auto attribute = readAttribute(cursor, 2);
        if (!attribute)
            break;
        if (attribute->type && attribute->value)
            readEntryValue(*attribute->type, *attribute->value, entry);
    }
    return entry;
}

// A null key means the value is not stored in that form. Type 2 has both, so it is stored as bytes
// and as text.
struct TopLevelKeys {
    int type;
    const char* rawKey;
    const char* textKey;
};
constexpr TopLevelKeys kTopLevel[] = {
    {2, "BundleIdentifierData", "BundleIdentifier"},
    {3, nullptr, "Version"},
    {4, "OpaqueValue", nullptr},
    {5, "Hash", nullptr},
    {19, nullptr, "OrigVer"},
};

void readTopLevelValue(int type, const Header& octets, ReceiptDictionary& receipt) {
    if (type == kInAppType) {
        auto entries = parseInAppReceiptSet(octets.bytes());
        // The list is created even when no purchase was read, which keeps an empty in-app
        // attribute apart from a receipt without one. Further in-app attributes append to it.
        if (!receipt.inApp)
            receipt.inApp.emplace();
        receipt.inApp->insert(receipt.inApp->end(), entries.begin(), entries.end());
        return;
    }
    for (const auto& keys : kTopLevel) {
        if (keys.type != type)
            continue;
        // The raw form is the whole OCTET STRING content, including the header of an object inside
        // it, and is kept even when the text form cannot be read.
        if (keys.rawKey)
            receipt.values[keys.rawKey] = octets.bytes();
        if (auto text = keys.textKey ? utf8Text(octets) : std::nullopt)
            receipt.values[keys.textKey] = *text;
    }
}

}  // namespace

std::optional<std::string> ReceiptDictionary::value(const std::string& key) const {
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional(found->second);
}

std::vector<ReceiptEntry> parseInAppReceiptSet(const platform::Bytes& value) {
    std::vector<ReceiptEntry> entries;
    const auto* start = reinterpret_cast<const unsigned char*>(value.data());
    Cursor cursor{start, start + value.size()};
    while (cursor.more()) {
        auto set = readHeader(cursor);
        // Anything but a SET ends the list, but the purchases before it are returned.
        if (!set || set->tag != V_ASN1_SET)
            break;
        cursor.at = set->contentEnd();
        // A SET without a readable known attribute still adds an entry, an empty one.
        entries.push_back(readEntry(*set));
    }
    return entries;
}

std::optional<ReceiptDictionary> readReceiptContent(const platform::Bytes& content) {
    const auto* start = reinterpret_cast<const unsigned char*>(content.data());
    Cursor cursor{start, start + content.size()};
    auto set = readHeader(cursor);
    // Empty content ends here too, since readHeader finds nothing to read.
    if (!set || set->tag != V_ASN1_SET)
        return std::nullopt;
    ReceiptDictionary receipt;
    Cursor attributes{set->content, set->contentEnd()};
    while (attributes.more()) {
        auto attribute = readAttribute(attributes, 1);
        if (!attribute)
            break;
        if (attribute->type && attribute->value)
            readTopLevelValue(*attribute->type, *attribute->value, receipt);
    }
    return receipt;
}

namespace {

// The attached data of a signed-data container; none for any other kind of container or detached data.
std::optional<platform::Bytes> signedContent(const Pkcs7Ptr& container) {
    // The container's d member is a union, so its type has to be checked before d.sign is read;
    // the same goes for d.data below.
    if (!container || !PKCS7_type_is_signed(container.get()) || !container->d.sign)
        return std::nullopt;
    PKCS7* contents = container->d.sign->contents;
    if (!contents || !PKCS7_type_is_data(contents) || !contents->d.data)
        return std::nullopt;
    const ASN1_OCTET_STRING* data = contents->d.data;
    // The bytes are copied, so the result does not depend on the container's lifetime.
    return platform::Bytes(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                           static_cast<std::size_t>(ASN1_STRING_length(data)));
}

void loadCryptoTexts() {
    // The current form of loading the PKCS #7 and X.509 error texts and registering every digest.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
}

}  // namespace

std::optional<ReceiptDictionary> readReceiptData(const platform::Bytes& der) {
    loadCryptoTexts();
    const auto* at = reinterpret_cast<const unsigned char*>(der.data());
    // The parser advances the pointer it is given, hence the local one. Bytes it cannot parse give
    // null, which signedContent turns into none.
    Pkcs7Ptr container(d2i_PKCS7(nullptr, &at, static_cast<long>(der.size())));
    auto content = signedContent(container);
    return content ? readReceiptContent(*content) : std::nullopt;
}

std::optional<ReceiptDictionary> readReceiptFile(const std::string& path) {
    loadCryptoTexts();
    // Normalizing works on the text alone, without looking at the disk: "a/../b" becomes "b".
    const std::string standardized = std::filesystem::path(path).lexically_normal().string();
    std::FILE* file = std::fopen(standardized.c_str(), "rb");
    if (!file)
        return std::nullopt;
    Pkcs7Ptr container(d2i_PKCS7_fp(file, nullptr));
    // The parsed container no longer needs the file, so closing it here covers success and failure
    // alike.
    std::fclose(file);
    auto content = signedContent(container);
    return content ? readReceiptContent(*content) : std::nullopt;
}

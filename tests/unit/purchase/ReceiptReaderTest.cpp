/*
 * Checks the receipt reader with receipts that are encoded and signed while the test runs. Most
 * cases build a SET of attributes, sign it, write it to a file and read that file back. Others
 * enter further in: container bytes go to readReceiptData, a bare SET to readReceiptContent, and
 * one purchase SET to parseInAppReceiptSet. The two entry-text tests carry the result on, first
 * through pickEntry, which chooses a purchase, and then through build, which writes it out as
 * JSON.
 */
#include <gtest/gtest.h>

#include <string>

#include "purchase/ReceiptEntryText.h"
#include "purchase/ReceiptReader.h"
#include "unit/purchase/ReceiptFixtures.h"

namespace {

using Bytes = platform::Bytes;
using Der = platform::DerWriter;
using Content = platform::StoreReceiptContent;

std::string text(const ReceiptEntry& entry, const std::string& key) {
    const auto found = entry.find(key);
    return found == entry.end() ? "<none>" : std::get<std::string>(found->second);
}

// Both at() and std::get throw, on a missing key and on a text value, so ask only for a key that
// should hold a number.
std::uint64_t number(const ReceiptEntry& entry, const std::string& key) {
    return std::get<std::uint64_t>(entry.at(key));
}

class ReceiptReaderTest : public ::testing::Test {
  protected:
    // sign() gives empty bytes when the signer yields nothing, so a failed signing shows up as a
    // missing receipt at the caller's ASSERT_TRUE.
    std::optional<ReceiptDictionary> readSigned(const Bytes& data) {
        return readReceiptFile(fixtures.write("receipt", fixtures.sign(data)));
    }
    // GoogleTest makes a new object of the class for each test, so folder and signer are not
    // shared between tests.
    ReceiptFixtures fixtures;
};

TEST_F(ReceiptReaderTest, ReadsTheTopLevelAttributesAndEveryInAppSetInFileOrder) {
    Content content =
        ReceiptFixtures::content({ReceiptFixtures::purchase("A", "1"), ReceiptFixtures::purchase("B", "2")});
    // A second value holding two purchases at once, after the two of their own.
    const Bytes both = Content::encodePurchase(ReceiptFixtures::purchase("C", "3")) +
                       Content::encodePurchase(ReceiptFixtures::purchase("D", "4"));
    // withAttribute takes the header off the encoded SET and wraps the longer content in a new
    // one. A length byte of 0x82 means two length bytes follow, so 2 + 2 = 4 bytes are dropped.
    const auto receipt = readSigned(
        ReceiptFixtures::withAttribute(content.encode(), Content::attribute(Content::InAppPurchase, both)));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->value("BundleIdentifier"), "app.quarlo.crystalcourt");
    EXPECT_EQ(receipt->value("Version"), "110");
    EXPECT_EQ(receipt->value("OrigVer"), "100");
    EXPECT_EQ(receipt->value("OpaqueValue"), "opaque");
    // The hash is raw SHA-1 output, 20 bytes, and not its 40 hex digits.
    EXPECT_EQ(receipt->value("Hash")->size(), 20u);
    // The Data key keeps the whole encoded string with its tag and length, while BundleIdentifier
    // holds only the decoded text.
    EXPECT_EQ(receipt->value("BundleIdentifierData"), Der::utf8String("app.quarlo.crystalcourt"));
    ASSERT_TRUE(receipt->inApp);
    ASSERT_EQ(receipt->inApp->size(), 4u);
    // Joining the products checks the order of the list as well: C and D share one attribute and
    // must still follow A and B one by one.
    std::string order;
    for (const auto& entry : *receipt->inApp)
        order += text(entry, "ProductIdentifier");
    EXPECT_EQ(order, "ABCD");
    const ReceiptEntry& first = receipt->inApp->front();
    EXPECT_EQ(text(first, "PurchaseDate"), "2015-01-02T03:04:05Z");
    EXPECT_EQ(text(first, "OriginalPurchaseDate"), "2014-11-20T10:00:00Z");
    EXPECT_EQ(text(first, "TransactionIdentifier"), "1");
    EXPECT_EQ(text(first, "SubExpDate"), "");
    EXPECT_EQ(number(first, "Quantity"), 1u);
}

TEST_F(ReceiptReaderTest, ReadsNumbersIntoSixtyFourBits) {
    struct Case {
        Bytes integer;
        std::optional<std::uint64_t> value;
    };
    // The explicit sizes are needed because the bytes contain zeros, which would end a plain C
    // string. DER integers are signed, so 200 (c8) needs a leading 00, and 2^64 - 1 takes nine
    // bytes and must still be accepted. 01 followed by eight zero bytes is 2^64, one too many for
    // the type, and an integer of length 0 has no value either.
    const std::vector<Case> cases = {
        {Bytes("\x02\x02\x00\xc8", 4), 200},
        {Bytes("\x02\x05\x01\x00\x00\x00\x00", 7), 4294967296ULL},
        {Bytes("\x02\x09\x00\xff\xff\xff\xff\xff\xff\xff\xff", 11), 18446744073709551615ULL},
        {Bytes("\x02\x09\x01\x00\x00\x00\x00\x00\x00\x00\x00", 11), std::nullopt},
        {Bytes("\x02\x00", 2), std::nullopt},
    };
    for (const auto& c : cases) {
        // The same integer goes in under two attribute types, so both keys are checked against one
        // expected value.
        const Bytes set = Der::set(Content::attribute(Content::Quantity, c.integer) +
                                   Content::attribute(Content::WebOrderLineItemId, c.integer));
        const auto entries = parseInAppReceiptSet(set);
        // A refused number leaves out its key but not the purchase: the entry is there even when
        // neither attribute could be read.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].count("Quantity") == 1, c.value.has_value());
        if (c.value) {
            EXPECT_EQ(number(entries[0], "Quantity"), *c.value);
            EXPECT_EQ(number(entries[0], "WebItemId"), *c.value);
        }
    }
}

TEST_F(ReceiptReaderTest, PassesOverWhatItDoesNotKnow) {
    const Bytes data = Der::set(
        // A type of two bytes at the top level is no type.
        Der::sequence(Bytes("\x02\x02\x00\x02", 4) + Der::integer(1) +
                      Der::octetString(Der::utf8String("two"))) +
        // A bundle identifier that is no UTF8String keeps only its bytes.
        Content::attribute(Content::BundleIdentifier, Der::ia5String("ascii")) +
        // A version whose value is no OCTET STRING stores nothing.
        Der::sequence(Der::integer(3) + Der::integer(1) + Der::utf8String("9.9")) +
        // A version that is not UTF-8.
        Content::attribute(Content::OriginalAppVersion, Der::utf8String("\xff\xfe")) +
        Content::attribute(Content::ExpirationDate, Der::ia5String("")) +
        Content::attribute(
            Content::InAppPurchase,
            Der::set(Content::attribute(Content::ProductIdentifier, Der::ia5String("wrong kind")) +
                     Content::attribute(Content::PurchaseDate, Der::ia5String("2015-\xe2\x80\x93")) +
                     Content::attribute(1707, Der::utf8String("other")) +
                     Content::attribute(Content::TransactionIdentifier, Der::utf8String("7")))));
    const auto receipt = readSigned(data);
    ASSERT_TRUE(receipt);
    // The one value left is BundleIdentifierData. The count also proves that the unreadable
    // versions and the empty expiration date leave no key behind.
    EXPECT_EQ(receipt->values.size(), 1u);
    EXPECT_EQ(receipt->value("BundleIdentifierData"), Der::ia5String("ascii"));
    ASSERT_TRUE(receipt->inApp);
    ASSERT_EQ(receipt->inApp->size(), 1u);
    // Three of the four attributes drop out: the product has the wrong string type, the date holds
    // bytes above 0x7f, which an IA5String cannot contain, and type 1707 is not taken up.
    EXPECT_EQ(receipt->inApp->front().size(), 1u);
    EXPECT_EQ(text(receipt->inApp->front(), "TransactionIdentifier"), "7");
}

// Lengths that reach past the object around them, indefinite lengths, and containers of the wrong kind.
TEST_F(ReceiptReaderTest, NeverReadsPastAnObjectAndRefusesWhatIsNoSignedReceipt) {
    const Bytes bundle = Content::attribute(Content::BundleIdentifier, Der::utf8String("app"));
    // Placed after the damaged object in the cases below: whether Version is found tells if the
    // walk stopped there or went on.
    const Bytes good = Content::attribute(Content::AppVersion, Der::utf8String("110"));
    // A SEQUENCE claiming more bytes than the SET has left ends the walk; what came before stays.
    const Bytes overLong = Der::set(bundle + Bytes("\x30\x7f\x02\x01\x03", 5) + good);
    auto receipt = readSigned(overLong);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->value("BundleIdentifier"), "app");
    EXPECT_FALSE(receipt->value("Version"));
    // An OCTET STRING claiming more than its attribute holds is no value.
    const Bytes innerOverLong =
        Der::set(Der::sequence(Der::integer(3) + Der::integer(1) + Bytes("\x04\x10\x0c\x01x", 5)) + good);
    // The string claims 0x10 = 16 bytes where 3 are left. The SEQUENCE around it has a correct
    // length, so only this attribute is lost and the walk goes on to the good one.
    receipt = readSigned(innerOverLong);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->value("Version"), "110");
    EXPECT_EQ(receipt->values.size(), 1u);
    // An in-app SET claiming more than its value holds ends the list there.
    const Bytes inAppOverLong =
        Der::set(Content::attribute(Content::InAppPurchase, Bytes("\x31\x40", 2) + Der::set(Bytes())));
    // The SET claims 0x40 = 64 bytes but only the 2 of an empty SET follow. The list then exists
    // and is empty, which is not the same as a receipt without a list.
    receipt = readSigned(inAppOverLong);
    ASSERT_TRUE(receipt && receipt->inApp);
    EXPECT_TRUE(receipt->inApp->empty());

    // A length byte of 0x80 means "until two zero bytes", which BER allows and DER does not. As
    // the outermost SET it makes the whole receipt unreadable.
    const Bytes indefinite = Bytes("\x31\x80", 2) + bundle + Bytes("\x00\x00", 2);
    EXPECT_FALSE(readSigned(indefinite));
    // Further in, the same form only ends the walk: the identifier and its Data twin stay, which
    // makes two values, and the version inside is not reached.
    const Bytes indefiniteInside = Der::set(bundle + Bytes("\x30\x80", 2) + good + Bytes("\x00\x00", 2));
    receipt = readSigned(indefiniteInside);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->values.size(), 2u);
    EXPECT_FALSE(receipt->value("Version"));

    // The content has to be a SET; the same attribute in a SEQUENCE is refused, although the
    // container around it is well formed.
    EXPECT_FALSE(readSigned(Der::sequence(bundle)));
    // The full container is read first, so the refusal after it can only come from the 12 bytes
    // cut off the end.
    const Bytes whole = fixtures.sign(Der::set(bundle));
    EXPECT_TRUE(readReceiptData(whole));
    EXPECT_FALSE(readReceiptData(whole.substr(0, whole.size() - 12)));
    // A detached container carries no content, so there is nothing to read attributes from.
    EXPECT_FALSE(readReceiptData(fixtures.sign(Der::set(bundle), true)));
    EXPECT_FALSE(readReceiptData(ReceiptFixtures::plainDataContainer(Der::set(bundle))));
    EXPECT_FALSE(readReceiptData("not a receipt"));
    EXPECT_FALSE(readReceiptFile(fixtures.write("folder/../missing", "")));
    EXPECT_FALSE(readReceiptFile("/nonexistent/receipt"));
}

TEST_F(ReceiptReaderTest, TheEntryTextTakesTheLastEntryOfTheProduct) {
    auto a1 = ReceiptFixtures::purchase("jp.quarlo.dia100", "1001");
    auto b = ReceiptFixtures::purchase("jp.quarlo.dia500", "1002");
    auto a2 = ReceiptFixtures::purchase("jp.quarlo.dia100", "1003", 200);
    // This is the date purchase() gives to the other entries too, so the date cannot decide the
    // pick: 1003 wins over 1001 by its later place.
    a2.purchaseDate = "2015-01-02T03:04:05Z";
    // readReceiptContent takes the encoded SET itself, so no signature or file is needed here.
    const auto receipt = readReceiptContent(ReceiptFixtures::content({a1, b, a2}).encode());
    ASSERT_TRUE(receipt);
    const StringDictionary picked = ReceiptEntryText::pickEntry(*receipt, std::string("jp.quarlo.dia100"));
    EXPECT_EQ(picked.at("TransactionIdentifier"), "1003");
    EXPECT_EQ(picked.at("Quantity"), "200");
    // The bundle and Version come from the receipt, the rest from the picked purchase. Keys are in
    // alphabetical order, the quantity is written as text, and dates lose their T and Z:
    // 2015-01-02T03:04:05Z becomes 2015-01-02 03:04:05.
    EXPECT_EQ(
        ReceiptEntryText::build(*receipt, picked),
        "{\"BundleIdentifier\":\"app.quarlo.crystalcourt\",\"OriginalPurchaseDate\":\"2014-11-20 10:00:00\","
        "\"OriginalTransactionIdentifier\":\"1003\",\"ProductIdentifier\":\"jp.quarlo.dia100\","
        "\"PurchaseDate\":\"2015-01-02 03:04:05\",\"Quantity\":\"200\",\"TransactionIdentifier\":\"1003\","
        "\"Version\":\"110\"}");
    // An unknown product and no product at all have to behave alike: an empty pick, from which
    // build still writes every key, with the text (null) for the purchase's own.
    for (const std::optional<std::string>& product :
         {std::optional<std::string>("jp.quarlo.other"), std::optional<std::string>()}) {
        const StringDictionary none = ReceiptEntryText::pickEntry(*receipt, product);
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(ReceiptEntryText::build(*receipt, none),
                  "{\"BundleIdentifier\":\"app.quarlo.crystalcourt\",\"OriginalPurchaseDate\":\"(null)\","
                  "\"OriginalTransactionIdentifier\":\"(null)\",\"ProductIdentifier\":\"(null)\","
                  "\"PurchaseDate\":\"(null)\",\"Quantity\":\"(null)\",\"TransactionIdentifier\":\"(null)\","
                  "\"Version\":\"110\"}");
    }
}

TEST_F(ReceiptReaderTest, TheEntryTextEscapesWhatItQuotes) {
    auto odd = ReceiptFixtures::purchase("jp.\"quarlo\".dia100", "10\\01");
    odd.purchaseDate = "\"2015-01-02T03:04:05Z\"";
    const auto receipt = readReceiptContent(ReceiptFixtures::content({odd}).encode());
    ASSERT_TRUE(receipt);
    // The pick compares the identifier as stored, quotes included; they disappear only in the text
    // that build writes.
    const StringDictionary picked =
        ReceiptEntryText::pickEntry(*receipt, std::string("jp.\"quarlo\".dia100"));
    const std::string json = ReceiptEntryText::build(*receipt, picked);
    // Double quotes inside a value are dropped and not escaped, whereas a backslash is doubled:
    // 10\01 is written as 10\\01, which takes four backslashes in the literal below.
    EXPECT_NE(json.find("\"ProductIdentifier\":\"jp.quarlo.dia100\""), std::string::npos);
    EXPECT_NE(json.find("\"PurchaseDate\":\"2015-01-02 03:04:05\""), std::string::npos);
    EXPECT_NE(json.find("\"TransactionIdentifier\":\"10\\\\01\""), std::string::npos);
}

}  // namespace

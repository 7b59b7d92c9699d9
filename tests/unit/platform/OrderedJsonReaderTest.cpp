/*
 * Holds OrderedJsonReader to the results of nlohmann's own ordered_json parser, for nested values,
 * repeated keys and bare values, and checks that broken text gives nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/OrderedJsonReader.h"

using platform::OrderedJsonReader;

// The reader must give what ordered_json's own parser gives, member order included.
TEST(OrderedJsonReader, ReadsAsTheLibraryParserDoes) {
    const char* const texts[] = {
        R"({"b":1,"a":{"z":[1,2,{"y":null,"x":true}],"w":"text"},"c":-2.5e3})",
        R"({"aps":{"alert":"Hello","badge":3},"aps":{"sound":"a.caf"},"extra":[]})",
        R"([{"k":1,"k":2,"j":3},"s",0,false,{}])",
        R"("bare")",
        R"(  {"nested":{"deep":{"deeper":{"k":"v"}}}}  )",
        R"({"":"","é":"ü"})",
    };
    for (const char* text : texts) {
        const auto read = OrderedJsonReader::read(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(*read, nlohmann::ordered_json::parse(text)) << text;
        // Comparing the dumps as well checks the written form, with the order of the members.
        EXPECT_EQ(read->dump(), nlohmann::ordered_json::parse(text).dump()) << text;
    }
}

TEST(OrderedJsonReader, AKeyGivenTwiceKeepsItsFirstPlaceAndTakesTheLastValue) {
    // The first "a" sets the place and the second sets the value, so 3 is written before b.
    const auto read = OrderedJsonReader::read(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->dump(), R"({"a":3,"b":2})");
}

TEST(OrderedJsonReader, TextThatIsNotJsonGivesNone) {
    // Text left over after a complete value fails the whole read too; no partial value is handed
    // out.
    for (const char* text : {"", "{", R"({"a":})", "{\"a\":1} trailing", "\xff", "[1,2"})
        EXPECT_FALSE(OrderedJsonReader::read(text)) << text;
}

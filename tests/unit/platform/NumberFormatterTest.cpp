/*
 * Checks that a formatter, switched from locale to locale, turns decimal text into a whole number
 * in that locale's digits, and gives empty text for input such as "1e3" or "1,080".
 */
#include <gtest/gtest.h>

#include "platform/NumberFormatter.h"

using platform::NumberFormatter;

TEST(NumberFormatter, WritesWholeNumbersRoundedHalfToEvenInTheLocalesDigits) {
    struct Case {
        const char* locale;
        const char* price;
        const char* text;
    };
    // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; 2.5000001 is past the tie
    // and gives 3.
    const Case cases[] = {
        {"ja_JP", "1080", "1080"},
        {"ja_JP", "120.00", "120"},
        {"en_US", "0.99", "1"},
        {"en_US", "2.5", "2"},
        {"en_US", "3.5", "4"},
        {"en_US", "2.5000001", "3"},
        {"en_US", "999.5", "1000"},
        {"de_DE", "1234567.4", "1234567"},
        {"en_US", "-12.6", "-13"},
        {"en_US", ".4", "0"},
        {"ar_EG", "1080", "١٠٨٠"},
        {"ar_MA", "1080", "1080"},
        {"fa_IR", "25", "۲۵"},
        {"en_US@numbers=deva", "42", "४२"},
        {"", "7", "7"},
        {"ja_JP", "1,080", ""},
        {"ja_JP", "", ""},
        {"ja_JP", "abc", ""},
        {"ja_JP", "1e3", ""},
    };
    NumberFormatter formatter;
    for (const auto& c : cases) {
        formatter.setLocale(c.locale);
        EXPECT_EQ(formatter.stringFromNumber(c.price), c.text) << c.locale << " " << c.price;
    }
}

/*
 * Checks which file contents MaterialDLViewController's static functions count as a failed
 * download, and where they end a first line. Both tests need only the fake platform, with no
 * delegate and no request. The first writes its samples to the downloads directory, since
 * isDownloadError takes a path, while the second passes text straight in.
 */
#include <string>

#include "unit/title/DownloadTestFixture.h"

using namespace download_test;

namespace {

class DownloadValidationTest : public platform::fake::FakePlatformTest {};

struct ValidationCase {
    const char* name;
    std::optional<std::string> bytes;  // none: no file at the path
    bool error;
};

}  // namespace

TEST_F(DownloadValidationTest, AFilePassesOnlyWithAFirstLineNotBeginningWithAnAngleBracket) {
    // The overlong case spells '<' (0x3C) as the two bytes C0 BC, a form UTF-8 forbids, so it must
    // fail as unreadable text.
    const ValidationCase cases[] = {
        {"missing", std::nullopt, true},
        {"empty", "", true},
        {"white space only", " \t\r\n\n  ", true},
        {"error page", "<html><body>503</body></html>", true},
        {"error page after white space", "\n  \t<!DOCTYPE html>\nkey=value", true},
        {"error page after an ideographic space", "\xE3\x80\x80<p>", true},
        {"not UTF-8", "key=\xFF\xFE", true},
        {"overlong UTF-8",
         "\xC0\xBC"
         "abc",
         true},
        {"a list", "key=value\nother=<b>\n", false},
        {"a list after blank lines", "\n\r\n   key=value", false},
        {"one line without a break", "single", false},
        {"UTF-8 text", "名前=ヒロイン\n", false},
        {"angle bracket later on the first line", "a<b\n", false},
    };
    const std::string folder = MaterialDLViewController::downloadsDirectory();
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own number, so the missing case, case0.txt, never finds a file
        // written by another.
        const std::string path = folder + "/case" + std::to_string(n++) + ".txt";
        if (c.bytes) {
            ASSERT_TRUE(platform::Files::writeAtomically(path, *c.bytes));
        }
        EXPECT_EQ(MaterialDLViewController::isDownloadError(path), c.error) << c.name;
    }
}

TEST_F(DownloadValidationTest, TheFirstLineEndsAtAnyNewlineCharacter) {
    EXPECT_EQ(MaterialDLViewController::firstLine("  a=1\rb"), "a=1");
    EXPECT_EQ(MaterialDLViewController::firstLine("a=1\xE2\x80\xA8"
                                                  "b"),
              "a=1");                                                      // line separator
    EXPECT_EQ(MaterialDLViewController::firstLine("\xC2\x85x=y"), "x=y");  // next line, skipped
    // Only leading white space is dropped; the blank and tab at the end stay.
    EXPECT_EQ(MaterialDLViewController::firstLine("a=1 \t"), "a=1 \t");
}

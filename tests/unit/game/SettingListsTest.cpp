/*
 * Checks how the text lists in the downloads directory are parsed into SettingLists, and where a
 * list comes from when it was not downloaded. readWith writes one list, then read() makes a fresh
 * screen and has it load all of them, so a case controls its own list while the others hold
 * whatever is on disk. The parsed result belongs to the screen, and the next read replaces both.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "unit/game/GameScreenFixture.h"

namespace game_test {
namespace {

using Lists = TavrineViewController::SettingLists;
using Strings = std::vector<std::string>;

class SettingListsTest : public GameScreenFixture {
  protected:
    // Reads all six lists as the view load does, after writing the one list given.
    const Lists& readWith(const std::string& listName, const std::string& text) {
        writeList(listName, text);
        return read();
    }
    // The reference points into the screen made here, so it is good only until the next read() or
    // readWith(). A test that compares two reads has to copy from the first.
    const Lists& read() {
        screen = makeScreen();
        screen->loadDownloadFile();
        return screen->settingLists();
    }
    // Gives the raw text on disk, not the parsed list, and nullopt when there is no file; this
    // tells a copied list from one that merely reads as empty.
    std::optional<std::string> downloaded(const std::string& listName) {
        return platform::Files::read(TavrineViewController::downloadsDirectory() + "/" + listName);
    }

    std::unique_ptr<TavrineViewController> screen;
};

// A null localPush means no usable value. An empty string is a value of its own, from a line that
// ends at the equals sign.
struct SettingsCase {
    const char* text;
    std::optional<std::string> localPush;
};

TEST_F(SettingListsTest, SettingsListKeepsTheLastLocalPushValue) {
    // The last LOCAL_PUSH line decides even when it is unusable: 1 followed by a bare LOCAL_PUSH
    // gives nothing, not 1. A second equals sign spoils the line. Blanks before the key are
    // skipped, a blank between key and equals sign makes it another key, and blanks after the
    // value stay in it.
    const SettingsCase cases[] = {
        {"LOCAL_PUSH=1\nOTHER=2\nLOCAL_PUSH=0\n", "0"},
        {"LOCAL_PUSH=1\nLOCAL_PUSH\n", std::nullopt},
        {"LOCAL_PUSH==1\n", std::nullopt},
        {"   \tLOCAL_PUSH=1", "1"},
        {"LOCAL_PUSH =1\n", std::nullopt},
        {"LOCAL_PUSH=\n", ""},
        {"LOCAL_PUSH=1  \n", "1  "},
        {"\n\n  \n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readWith("settings_list.txt", c.text).localPushSetting, c.localPush);
    }
}

struct KeywordCase {
    const char* listName;
    const char* text;
    // Members of Lists rather than values, so one loop can compare whichever pair of lists a file
    // fills.
    Strings Lists::*first;
    Strings expectedFirst;
    Strings Lists::*second;  // null: the list has none
    Strings expectedSecond;
};

TEST_F(SettingListsTest, KeywordListsSplitAtTheFirstColon) {
    // A line without a colon goes whole into the first list. Otherwise the text before the first
    // colon is dropped and the rest goes into the second: x:def:ghi gives def:ghi, and a lone
    // colon gives an empty entry. The stop list has no second, so its x:def disappears.
    const KeywordCase cases[] = {
        {"battle_keywords_list.txt",
         "abc\nx:def:ghi\n:\n",
         &Lists::battleKeywordList,
         {"abc"},
         &Lists::nonBattlePlayList,
         {"def:ghi", ""}},
        {"album_keywords_list.txt",
         "/album/\r\n\r\n  /memory/ \r\nNOPLAY:/album/voice",
         &Lists::albumKeywordList,
         {"/album/", "/memory/ "},
         &Lists::nonAlbumPlayList,
         {"/album/voice"}},
        {"stop_keywords_list.txt", "abc\nx:def\n", &Lists::stopKeywordList, {"abc"}, nullptr, {}},
        {"battle_keywords_list.txt", "", &Lists::battleKeywordList, {}, &Lists::nonBattlePlayList, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Lists& lists = readWith(c.listName, c.text);
        EXPECT_EQ(lists.*c.first, c.expectedFirst);
        // A null member pointer must not be applied to an object, so the stop list skips this
        // check.
        if (c.second) {
            EXPECT_EQ(lists.*c.second, c.expectedSecond);
        }
    }
}

TEST_F(SettingListsTest, ReminderMessagesAreFiledByPrefixAndCharacterId) {
    const Lists& lists = readWith("local_push_message_list.txt",
                                  "BIRTHDAY=any\n"
                                  "BIRTHDAY12=twelve\n"
                                  "BIRTHDAYBIRTHDAY5=five\n"
                                  "BIRTHDAY12=twelve again\n"
                                  "HAPPY_END_CLEAR3=happy [HEROIN_NAME]\n"
                                  "NORMAL_END_CLEAR_3=normal\n"
                                  "HEROIN_DEFAULT_NAME1=Rina\n"
                                  "ORIGINAL_STAMINA_RECOVERY=full\n"
                                  "FES_STAMINA_RECOVERY2=fes=two\n"
                                  "FES_STAMINA_RECOVERY\n"
                                  "UNKNOWN1=ignored\n");
    // The prefix picks the dictionary and what is left of the key is the id, 0 when nothing is
    // left. BIRTHDAYBIRTHDAY5 is filed under 5, so a repeated prefix goes too, and the later of
    // two lines for 12 wins.
    EXPECT_EQ(lists.birthday, (StringDictionary{{"0", "any"}, {"12", "twelve again"}, {"5", "five"}}));
    EXPECT_EQ(lists.happyEndclear, (StringDictionary{{"3", "happy [HEROIN_NAME]"}}));
    // Only the prefix is taken off, so the underscore stays and this message is not found under 3.
    EXPECT_EQ(lists.normalEndclear, (StringDictionary{{"_3", "normal"}}));
    EXPECT_EQ(lists.defaultHeroinName, (StringDictionary{{"1", "Rina"}}));
    EXPECT_EQ(lists.originalStaminaRecovery, (StringDictionary{{"0", "full"}}));
    // One line has two equals signs and the other none; neither is filed.
    EXPECT_TRUE(lists.fesStaminaRecovery.empty());
}

TEST_F(SettingListsTest, FooterPatternsAreFiledBySectionInFileOrder) {
    const Lists& lists = readWith("footer_pattern_list.txt",
                                  "MYPAGE1=/mypage/top\n"
                                  "SHOPPING1=/shop/\n"
                                  "MYPAGE2=/mypage/detail\n"
                                  "MYPAGE3=\n"
                                  "ROOM1\n"
                                  "RANK1=/rank/\n"
                                  "COLLECTION=/collection_sheet/\n");
    // The start of the key picks the section, so SHOPPING1 lands in SHOP, and the number plays no
    // part. MYPAGE3 adds an empty pattern, while ROOM1, without an equals sign, and RANK1, of no
    // known section, leave nothing.
    const std::map<std::string, Strings> expected = {
        {"MYPAGE", {"/mypage/top", "/mypage/detail", ""}},
        {"SHOP", {"/shop/"}},
        {"COLLECTION", {"/collection_sheet/"}},
    };
    EXPECT_EQ(lists.footerPattern, expected);
    EXPECT_EQ(screen->footerPattern(), expected);
}

TEST_F(SettingListsTest, LineEndsAndBlankLinesDoNotMatter) {
    // Copied, not referenced, because the next readWith replaces the screen that owns the list.
    const Strings lf = readWith("battle_keywords_list.txt", "a\nb\nc:d\n").battleKeywordList;
    // Mixes CRLF, a lone CR between b and c:d, blank lines and a leading blank; the entries must
    // still match those of the plain text.
    const Lists& crlf = readWith("battle_keywords_list.txt", "\r\n a\r\n\r\n\r\nb\rc:d\r\n\r\n");
    EXPECT_EQ(crlf.battleKeywordList, lf);
    EXPECT_EQ(crlf.nonBattlePlayList, Strings{"d"});
}

TEST_F(SettingListsTest, MissingListsAreCopiedFromTheResources) {
    ASSERT_FALSE(downloaded("settings_list.txt"));
    // A list already downloaded must win over the copy in the resources, and so be left as it is.
    writeList("stop_keywords_list.txt", "/downloaded/\n");

    const Lists& lists = read();

    EXPECT_EQ(lists.localPushSetting, "1");
    EXPECT_FALSE(lists.battleKeywordList.empty());
    EXPECT_FALSE(lists.footerPattern.empty());
    EXPECT_FALSE(lists.birthday.empty());
    EXPECT_EQ(lists.stopKeywordList, Strings{"/downloaded/"});
    const auto resource =
        platform::Files::read(fakes.paths().resourcesDirectory + "/settings/" + "footer_pattern_list.txt");
    ASSERT_TRUE(resource);
    // The copy is the resource text unchanged, not something rebuilt from the parsed list.
    EXPECT_EQ(downloaded("footer_pattern_list.txt"), resource);
}

TEST_F(SettingListsTest, ListThatIsNotUtf8ReadsAsEmpty) {
    // The bytes ff and fe never occur in UTF-8, and c0 af below is an overlong form, which UTF-8
    // forbids.
    const Lists& lists = readWith("footer_pattern_list.txt", "MYPAGE1=/my\xff\xfepage/\n");
    EXPECT_TRUE(lists.footerPattern.empty());
    EXPECT_TRUE(readWith("settings_list.txt", "LOCAL_PUSH=\xc0\xaf").localPushSetting == std::nullopt);
}

// Without the application's copies every list reads as empty and nothing is copied.
TEST_F(SettingListsTest, ListMissingEverywhereReadsAsEmpty) {
    // Has to come before read(), since loading is the moment when missing lists are copied.
    fakes.services().bundle = nullptr;
    const Lists& lists = read();
    EXPECT_EQ(lists.localPushSetting, std::nullopt);
    EXPECT_TRUE(lists.battleKeywordList.empty());
    EXPECT_TRUE(lists.stopKeywordList.empty());
    EXPECT_TRUE(lists.birthday.empty());
    EXPECT_TRUE(lists.footerPattern.empty());
    EXPECT_FALSE(downloaded("settings_list.txt"));
}

}  // namespace
}  // namespace game_test

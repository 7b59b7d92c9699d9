#include <gtest/gtest.h>

#include <string>

#include "common/TavrineCommon.h"

namespace {

struct KeyCase {
    const char* command;  // without the "link:app_control" prefix
    int code;
};

// The test order, not the codes, decides: url before app_start before regist_device_time before
// play_movie before save_image before the two web-view keys.
TEST(LinksGrammarTest, FirstKeyInTestOrderDecidesTheCode) {
    const KeyCase cases[] = {
        {"", TavrineCommon::LinkActionNone},
        {"@unknown=1", TavrineCommon::LinkActionNone},
        {"url=http://a.example/", TavrineCommon::LinkActionNone},   // a key counts only after "@"
        {"@URL=http://a.example/", TavrineCommon::LinkActionNone},  // case-sensitive
        {"@url=http://a.example/", TavrineCommon::LinkActionUrl},
        {"@save_image=x@url=y", TavrineCommon::LinkActionUrl},
        {"@app_start=app&1", TavrineCommon::LinkActionAppStart},
        {"@regist_device_time=1", TavrineCommon::LinkActionRegistDeviceTime},
        {"@save_image=x@play_movie=1", TavrineCommon::LinkActionPlayMovie},
        {"@save_image=http://a.example/i.png", TavrineCommon::LinkActionSaveImage},
        {"@new_webview_url=x@new_fullscreen_webview_url=y", TavrineCommon::LinkActionNewFullscreenWebviewUrl},
        {"@new_webview_url=http://a.example/", TavrineCommon::LinkActionNewWebviewUrl},
        {"@play_movie_later=1", TavrineCommon::LinkActionPlayMovie},  // "@" + key anywhere is enough
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(TavrineCommon::checkLinkKey(c.command), c.code);
    }
}

struct ValueCase {
    const char* text;
    const char* key;
    const char* value;
};

TEST(LinksGrammarTest, ValueRunsToTheNextAtAndLosesEveryKeyAssignment) {
    const ValueCase cases[] = {
        {"@url=http://a.example/p?x=1", "url", "http://a.example/p?x=1"},
        {"@url=http://a.example/%E3%81%82", "url", "http://a.example/%E3%81%82"},  // escapes kept
        {"@url=http://user@a.example/", "url", "http://user"},                     // cut at "@"
        {"@url=http://a.example/?next=url=b", "url", "http://a.example/?next=b"},  // every "url=" goes
        {"@save_image=x@url=y", "url", "y"},
        {"@save_image=x@url=y", "save_image", "x"},
        {"@url=first@url=second", "url", "first"},
        {"@app_start=tavrine-other&123456", "app_start", "tavrine-other&123456"},
        {"@play_movie", "play_movie", "play_movie"},  // no "=": the part stays as it is
        {"@other=1", "url", ""},
        {"", "url", ""},
        {"url=lead@x=1", "url", "lead"},  // the part before the first "@" is walked too
        {"@urlx=1", "url", "urlx=1"},     // a part that only begins with the key still gives it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.key);
        EXPECT_EQ(TavrineCommon::getLinkKeyValue(c.text, c.key), c.value);
    }
}

TEST(LinksGrammarTest, SearchFindsAtAndKeyAnywhere) {
    EXPECT_TRUE(TavrineCommon::searchLinkKey("x@url=1", "url"));
    EXPECT_TRUE(TavrineCommon::searchLinkKey("@a=b@url", "url"));
    EXPECT_FALSE(TavrineCommon::searchLinkKey("url=1", "url"));
    EXPECT_FALSE(TavrineCommon::searchLinkKey("@Url=1", "url"));
}

}  // namespace

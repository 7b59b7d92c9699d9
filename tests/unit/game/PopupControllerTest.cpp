#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/PopupViewController.h"
#include "platform/fake/FakeProgressOverlay.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "unit/game/GameScreenFixture.h"

namespace game_test {
namespace {

using platform::NavigationType;
using platform::WebError;
using platform::fake::FakeWebViewBackend;
using platform::ui::Rect;

// The popup controller alone, its view added to a plain screen as the game screen adds it.
class PopupController : public GameScreenFixture {
  protected:
    explicit PopupController(platform::fake::FakePlatformOptions options = phone4Inch())
        : GameScreenFixture(std::move(options)),
          overlay(fakes.provide<platform::fake::FakeProgressOverlay>(&platform::Services::progressOverlay)) {
        makeWindow();
        window->setStatusBarHidden(false);
        delegate.setSiteUrl(kSite);
        popup->setTvxPfUrl(kPf);
    }

    void showPopup(nlohmann::json id) {
        popup->setPopupId(std::move(id));
        window->rootViewController()->view().addSubview(*popup);
        webViews.settleAll();
    }
    FakeWebViewBackend& backendOf(platform::ui::WebView* webView) {
        auto* backend = webView ? dynamic_cast<FakeWebViewBackend*>(webView->backend()) : nullptr;
        EXPECT_NE(backend, nullptr);
        return *backend;
    }
    FakeWebViewBackend& page() { return backendOf(popup->outlets().popupWebView); }
    FakeWebViewBackend& layer() { return backendOf(popup->outlets().newPopupWebView); }
    // A link tapped in the popup's page; the answer of the popup's decision.
    bool tapLink(FakeWebViewBackend& web, const std::string& url) {
        web.simulateLinkClick(url);
        return web.decisions().back().answer;
    }

    platform::fake::FakeProgressOverlay& overlay;
    std::unique_ptr<PopupViewController> popup = std::make_unique<PopupViewController>();
};

// Each appearance asks the platform for the popup's page by its id and keeps popups from being asked for
// again meanwhile; the layout follows the screen's application frame.
TEST_F(PopupController, EachAppearanceLoadsThePopupOfItsId) {
    delegate.setPopupRequest(true);
    showPopup(102);
    EXPECT_FALSE(delegate.popupRequest());
    ASSERT_EQ(page().loads().size(), 1u);
    const auto& request = page().loads().back();
    EXPECT_EQ(request.url, std::string(kPf) + "ios_app/pop_up_display");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "pop_up_id=102");
    EXPECT_EQ(popup->layout().popupTop, 30);
    EXPECT_EQ(popup->outlets().popupWebView->frame(), (Rect{26, 87, 267, 304}));
    EXPECT_EQ(popup->outlets().closeButton->frame(), (Rect{112, 391, 94, 34}));
    EXPECT_EQ(popup->outlets().indicatorView->frame(), (Rect{141.5, 248, 37, 37}));
    EXPECT_EQ(PopupViewController::idText("101"), "101");
}

// A close scales the popup away for 0.5 s and blanks its page; a second tap meanwhile changes nothing,
// and the view goes only when the animation ends.
TEST_F(PopupController, CloseTapsEndInOneRemovalAfterTheAnimation) {
    showPopup("101");
    popup->tapCloseButton();
    EXPECT_TRUE(popup->popupOpen());
    EXPECT_EQ(popup->outlets().popupBaseView->transform(), platform::ui::Transform::scale(0, 0));
    EXPECT_EQ(page().decisions().back().url, "about:blank");
    loop().advance(0.25);
    popup->tapCloseButton();
    EXPECT_TRUE(popup->isShown());
    loop().advance(0.25);
    EXPECT_FALSE(popup->isShown());
    EXPECT_TRUE(popup->outlets().popupBaseView->transform().isIdentity());
    webViews.settleAll();
    EXPECT_TRUE(alerts().alerts().empty()) << "the close's cancelled load is no failure";
}

// The two kinds of second layer: framed over the popup or full size, with the spinner where each wants
// it; while it shows, every link of either web view loads as it is.
TEST_F(PopupController, LinksOpenTheSecondLayerFramedOrFullSize) {
    showPopup("101");
    const auto& l = popup->layout();
    EXPECT_FALSE(tapLink(page(), "link:app_control@new_webview_url=http://site.example/notice/1"));
    EXPECT_TRUE(popup->newPopupShown());
    EXPECT_EQ(layer().decisions().back().url, "http://site.example/notice/1");
    EXPECT_EQ(popup->outlets().newPopupWebView->frame(), (Rect{26, 87, 267, 304}));
    EXPECT_EQ(popup->outlets().newPopupWebView->alpha(), 1);
    EXPECT_EQ(popup->outlets().indicatorView->frame().y, l.indicatorTop);
    EXPECT_TRUE(tapLink(layer(), "link:app_control@url=http://elsewhere.example/"));
    EXPECT_TRUE(tapLink(page(), "link:app_control@new_fullscreen_webview_url=http://x/"));
    EXPECT_TRUE(fakes.app().applicationHost().openedUrls().empty());

    popup->tapnewPopupCloseButton();
    loop().advance(PopupViewController::kCloseAnimationDuration);
    EXPECT_FALSE(popup->newPopupShown());
    EXPECT_EQ(popup->outlets().newPopupWebView->alpha(), 0);
    EXPECT_FALSE(popup->popupOpen());

    EXPECT_FALSE(tapLink(page(), "link:app_control@new_fullscreen_webview_url=http://site.example/full"));
    EXPECT_EQ(popup->outlets().newPopupWebView->frame(), (Rect{0, 17, 320, l.fullWebHeight}));
    EXPECT_EQ(popup->outlets().newPopupCloseButton->frame(), (Rect{112, l.fullWebHeight + 17, 94, 34}));
    EXPECT_EQ(popup->outlets().indicatorView->frame().y, l.fullIndicatorTop);
}

// A url link opens outside and the popup stays; the commands the popup does not act on go through; a
// page from elsewhere gives no command.
TEST_F(PopupController, OtherLinksOpenOutsideOrGoThrough) {
    showPopup("101");
    EXPECT_FALSE(tapLink(page(), "link:app_control@url=http://shop.example/item"));
    EXPECT_EQ(fakes.app().applicationHost().openedUrls().back().url, "http://shop.example/item");
    EXPECT_TRUE(popup->isShown());
    for (const char* command : {"link:app_control@play_movie=1", "link:app_control@save_image=http://x/a.png",
                                "link:app_control@regist_device_time=1", "link:app_control@other=1"})
        EXPECT_TRUE(tapLink(page(), command)) << command;
    EXPECT_TRUE(tapLink(page(), "http://site.example/plain"));

    webViews.site().setPage("http://elsewhere.example/", 200, "<p>elsewhere</p>");
    platform::UrlRequest elsewhere;
    elsewhere.url = "http://elsewhere.example/";
    page().loadRequest(elsewhere);
    webViews.settleAll();
    EXPECT_FALSE(tapLink(page(), "link:app_control@url=http://evil.example/"));
    EXPECT_EQ(fakes.app().applicationHost().openedUrls().size(), 1u);
}

// The sender of a command is the document of the frame that navigates: inside the popup's own page, a
// frame of another site or one whose document is not known gives no command; a frame of the game's
// servers does.
TEST_F(PopupController, CommandsOfAFrameActOnlyForADocumentOfTheGameServers) {
    using Kind = platform::NavigationFrame::Kind;
    const struct {
        Kind kind;
        const char* document;  // "" for none
        bool trusted;
    } cases[] = {
        {Kind::Sub, "http://evil.example/ad", false},
        {Kind::Sub, "", false},
        {Kind::Unknown, "", false},
        {Kind::Sub, "http://site.example/frame", true},
        {Kind::Unknown, "http://pf.example/", true},
    };
    showPopup("101");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const std::size_t openedBefore = fakes.app().applicationHost().openedUrls().size();
        page().simulateNavigation("link:app_control@url=http://shop.example/item",
                                  NavigationType::LinkClicked,
                                  platform::NavigationFrame{c.kind, platform::WebOrigin::of(c.document)});
        EXPECT_FALSE(page().decisions().back().answer);
        EXPECT_EQ(fakes.app().applicationHost().openedUrls().size(), openedBefore + (c.trusted ? 1 : 0));
    }
    EXPECT_FALSE(popup->newPopupShown());
}

// Only a failure of the network strands the player behind the mask and the restart alert.
TEST_F(PopupController, OnlyNetworkFailuresShowTheRestartAlert) {
    showPopup("101");
    const struct {
        const char* domain;
        int code;
        const char* url;
        bool alert;
    } cases[] = {
        {platform::UrlError::kDomain, platform::UrlError::NotConnectedToInternet, "http://pf.example/x",
         true},
        {platform::UrlError::kDomain, platform::UrlError::TimedOut, "http://pf.example/x", true},
        {platform::UrlError::kDomain, platform::UrlError::Cancelled, "http://pf.example/x", false},
        {platform::UrlError::kDomain, platform::UrlError::CannotFindHost, "http://tavrine/x", false},
        {platform::UrlError::kDomain, platform::UrlError::UnsupportedUrl, "link:app_control@x", false},
        {platform::UrlError::kDomain, platform::UrlError::Unknown, "link:app_control@x", false},
        {WebError::kWebKitDomain, WebError::kCannotShowUrl, "link:app_control@x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
        const std::size_t before = alerts().alerts().size();
        WebError error;
        error.domain = c.domain;
        error.code = c.code;
        error.failingUrl = c.url;
        popup->webViewDidFailLoadWithError(*popup->outlets().popupWebView, error);
        EXPECT_EQ(alerts().alerts().size(), before + (c.alert ? 1 : 0));
        if (c.alert) {
            EXPECT_EQ(alerts().alerts().back().title, "通信エラー");
            EXPECT_EQ(alerts().alerts().back().message,
                      "タスクを終了して、もう一度アプリを起動してください。");
            EXPECT_TRUE(overlay.isShowing());
        }
    }
    EXPECT_EQ(overlay.showCount(), 2u);

    // A command let through in the popup's page fails on its own, without the alert.
    overlay.dismiss();
    const std::size_t before = alerts().alerts().size();
    EXPECT_TRUE(tapLink(page(), "link:app_control@play_movie=1"));
    webViews.settleAll();
    EXPECT_EQ(alerts().alerts().size(), before);
    EXPECT_FALSE(overlay.isShowing());
}

class TabletPopupController : public PopupController {
  protected:
    TabletPopupController() : PopupController(defaultOptions().withDevice("tablet")) {}
};

TEST_F(TabletPopupController, TheTabletCentresThePopup) {
    showPopup("101");
    const auto& l = popup->layout();
    EXPECT_EQ(l.popupTop, 164);
    EXPECT_EQ(popup->outlets().popupWebView->frame(), (Rect{(l.width - 400) * 0.5, 189, 400, 456}));
    EXPECT_EQ(popup->outlets().indicatorView->frame().y, 164 + 266);
    EXPECT_FALSE(tapLink(page(), "link:app_control@new_fullscreen_webview_url=http://site.example/full"));
    EXPECT_EQ(popup->outlets().newPopupWebView->frame(), (Rect{0, 25, l.width, l.height - 76}));
}

}  // namespace
}  // namespace game_test

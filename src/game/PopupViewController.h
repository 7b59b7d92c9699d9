#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Subscription.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace platform::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class View;
}  // namespace platform::ui

// One notice popup over the dimmed game screen: the popup page that the platform server chooses for an
// id, loaded into the popup's web view, with a close button and a second web-view layer (framed or full
// size) that links of the page can open. The game screen adds the controller's view for each popup of a
// sequence and moves on to the next one in its layout pass once a closed popup's view has gone.
class PopupViewController : public platform::ui::ViewController, public platform::ui::WebViewDelegate {
  public:
    static constexpr const char* kInterfaceName = "PopupViewController";
    static constexpr const char* kPopupDisplayPath = "ios_app/pop_up_display";
    static constexpr double kCloseAnimationDuration = 0.5;
    // The alert of a popup page that cannot be loaded; the mask under it stays, so the player can only
    // restart the app.
    static constexpr const char* kLoadErrorTitle = "通信エラー";
    static constexpr const char* kLoadErrorMessage = "タスクを終了して、もう一度アプリを起動してください。";
    static constexpr const char* kLoadErrorButton = "OK";

    PopupViewController();
    ~PopupViewController() override;

    std::string className() const override { return "PopupViewController"; }

    const std::string& tvxPfUrl() const { return tvxPfUrl_; }
    void setTvxPfUrl(std::string url) { tvxPfUrl_ = std::move(url); }
    // The id of the popup to show next, a text or a number as the popup answer had it.
    const nlohmann::json& popupId() const { return popupId_; }
    void setPopupId(nlohmann::json id) { popupId_ = std::move(id); }
    // YES from a close tap until the game screen has moved on.
    bool popupOpen() const { return popupOpen_; }
    void setPopupOpen(bool open) { popupOpen_ = open; }
    bool newPopupShown() const { return newPopupShown_; }
    // Whether the popup's view lies on a screen: it goes only at the end of the close animation.
    bool isShown() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didReceiveMemoryWarning() {}

    void tapCloseButton();
    void tapnewPopupCloseButton();
    void endCloseAnimation();
    void endNewPopupCloseAnimation();

    bool webViewShouldStartLoadWithRequestNavigationType(platform::ui::WebView& webView,
                                                         const platform::UrlRequest& request,
                                                         platform::NavigationType navigationType) override;
    void webViewDidStartLoad(platform::ui::WebView& webView) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;
    void webViewDidFailLoadWithError(platform::ui::WebView& webView,
                                     const platform::WebError& error) override;

    void newPopupSizeSetting(bool full);
    void newPopupAlphaSetting(float alpha, bool full);

    // The text of an id as the request body carries it: a text as it is, any other value as JSON.
    static std::string idText(const nlohmann::json& id);

    struct Outlets {
        platform::ui::ImageView* popupBackImageView = nullptr;
        platform::ui::View* popupBaseView = nullptr;
        platform::ui::ImageView* popupImageView = nullptr;
        platform::ui::WebView* popupWebView = nullptr;
        platform::ui::Button* closeButton = nullptr;
        platform::ui::ImageView* newPopupBackImageView = nullptr;
        platform::ui::View* newPopupBaseView = nullptr;
        platform::ui::ImageView* newPopupImageView = nullptr;
        platform::ui::WebView* newPopupWebView = nullptr;
        platform::ui::Button* newPopupCloseButton = nullptr;
        platform::ui::ActivityIndicatorView* indicatorView = nullptr;
    };

    // Computed once when the view loads, from the application frame of that moment.
    struct Layout {
        double width = 0;
        double height = 0;
        bool tablet = false;
        double popupTop = 0;
        double topInset = 0;
        double indicatorTop = 0;
        double fullIndicatorTop = 0;
        double fullWebHeight = 0;
    };

    const Outlets& outlets() const { return outlets_; }
    const Layout& layout() const { return layout_; }

  private:
    void findOutlets();
    void computeLayout();
    void placeViews();
    void loadPopupPage();
    void openInSecondLayer(const std::string& url, bool full);
    bool closeLayer(platform::ui::View* base, platform::ui::WebView* page, bool& closing,
                    std::function<void(bool)> ended);
    bool isCommandSenderTrusted(const platform::ui::WebView& webView) const;
    static bool isNetworkFailure(const platform::WebError& error);

    std::string tvxPfUrl_;
    nlohmann::json popupId_;
    bool popupOpen_ = false;
    bool newPopupShown_ = false;
    // A close animation runs: further close taps wait for its end.
    bool closing_ = false;
    bool closingNewPopup_ = false;
    Outlets outlets_;
    Layout layout_;
    platform::Subscription popupWebViewDelegate_;
    platform::Subscription newPopupWebViewDelegate_;
};

#pragma once

#include <string>

namespace platform::ui {
class WebView;
}

// Address handling shared by the web views of the game screen, its notice popups and its menu.
class PageAddress {
  public:
    PageAddress() = delete;

    // The platform's standardized form of an address: the "." and ".." segments of the path resolved.
    // Texts that are no "scheme://authority/path" address, such as in-page commands, stay as they are.
    static std::string standardized(const std::string& url);

    // Whether the document in the frame that navigates, while the web view's delegate decides, lies on the
    // site (scheme, host and port) of one of the base addresses. That document, not the page the web view
    // shows, is the sender of an in-page command: a frame of another site inside a game page, or a frame
    // whose document the web view cannot tell, is no sender of commands.
    static bool isCommandSenderOnSiteOf(const platform::ui::WebView& webView, const std::string& base,
                                        const std::string& otherBase);
};

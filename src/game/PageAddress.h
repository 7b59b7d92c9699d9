#pragma once

#include <optional>
#include <string>

// Address handling shared by the web views of the game screen, its notice popups and its menu.
class PageAddress {
  public:
    PageAddress() = delete;

    // The platform's standardized form of an address: the "." and ".." segments of the path resolved.
    // Texts that are no "scheme://authority/path" address, such as in-page commands, stay as they are.
    static std::string standardized(const std::string& url);

    // Scheme, host and port of an absolute address, the parts that tell one site from another.
    struct Origin {
        std::string scheme;
        std::string host;
        std::string port;
        bool operator==(const Origin&) const = default;
    };
    static std::optional<Origin> originOf(const std::string& url);
    // Whether the page's address lies on the site of one of the base addresses.
    static bool isOnSiteOf(const std::string& page, const std::string& base, const std::string& otherBase);
};

#pragma once

#include <string>
#include <vector>

namespace headless {

// The addresses that a page's links and forms lead to, read from its HTML text, so that whoever drives
// the headless web view can follow what the page really offers instead of guessing addresses. No script
// runs in that web view, so only the markup counts.
class PageLinks {
  public:
    struct Link {
        std::string tag;  // "a" (its href) or "form" (its action)
        std::string url;
    };

    // The links in the order of the text. Character references are decoded; an address that begins with
    // a single "/" gets the page's scheme, host and port, and one without a scheme that begins with a
    // path segment gets the page's folder (the app's own pages link that way), as a tap on it would; any
    // other address stays as written. Markup that is cut short or malformed ends the reading quietly.
    static std::vector<Link> find(const std::string& html, const std::string& pageUrl);

    static std::string decodeCharacterReferences(const std::string& text);
    // The page's "scheme://host[:port]"; "" when the address has no such part.
    static std::string originOf(const std::string& pageUrl);
    // The page's address up to the last "/" of its path, "" when the address has no path part.
    static std::string folderOf(const std::string& pageUrl);
};

}  // namespace headless

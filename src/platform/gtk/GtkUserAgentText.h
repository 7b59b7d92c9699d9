#pragma once

#include <string>

namespace platform {

// WebKitGTK takes only a user agent of the HTTP grammar (products "name/version" and comments in
// parentheses, separated by spaces) and silently keeps its own for any other text. The app's agent adds
// "; Name/value" pieces to the engine's, which that grammar does not allow, so the part from the first
// piece WebKit would refuse on is sent as one comment: every field reaches the server, in parentheses.
class GtkUserAgentText {
  public:
    static bool isAcceptedByWebKit(const std::string& agent);
    // The agent itself when WebKit takes it; else its longest accepted beginning followed by the rest
    // as a comment.
    static std::string forWebKit(const std::string& agent);

  private:
    // The end of the longest beginning that the grammar accepts, 0 when not even a first product is.
    static std::size_t acceptedPrefix(const std::string& agent);
};

}  // namespace platform

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace headless {

// Reading the arguments of a driver command: words split at blanks, numbers read in full or not at all.
class CommandArguments {
  public:
    static std::vector<std::string> words(const std::string& text);
    // A finite number; none for anything else, trailing characters included.
    static std::optional<double> number(const std::string& text);
    static std::optional<int> integer(const std::string& text);
    // Pairs of hexadecimal digits as bytes; none for an empty text, an odd length or another character.
    static std::optional<std::string> hexBytes(const std::string& text);
};

}  // namespace headless

/*
 * Strict parsing without exceptions: each number or hex reader returns a value only if the whole
 * text was used up, so callers tell bad input from a real zero.
 */
#include "main/headless/CommandArguments.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace headless {

// Runs of whitespace count as one separator, so no word is empty and a blank text gives an empty
// list.
std::vector<std::string> CommandArguments::words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        out.push_back(word);
    return out;
}

std::optional<double> CommandArguments::number(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars reads "inf" and "nan" as numbers, hence the isfinite test. "1e3" gives 1000,
    // while "1.5x" stops before the x and gives none.
    if (text.empty() || error != std::errc() || last != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> CommandArguments::integer(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // A value beyond the range of int sets the error and gives none; it is not clamped.
    if (text.empty() || error != std::errc() || last != end)
        return std::nullopt;
    return value;
}

std::optional<std::string> CommandArguments::hexBytes(const std::string& text) {
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const char* begin = text.data() + i;
        const auto [last, error] = std::from_chars(begin, begin + 2, value, 16);
        // Both digits must be consumed: "4g" stops after one character and is refused, while
        // "0aFF" gives the bytes 10 and 255.
        if (error != std::errc() || last != begin + 2)
            return std::nullopt;
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

}  // namespace headless

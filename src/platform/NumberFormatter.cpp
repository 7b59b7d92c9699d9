/*
 * Turns a decimal text into a rounded whole number written in a locale's digits. stringFromNumber
 * parses the text into sign, whole and fraction strings, rounds on those strings, then swaps each
 * ASCII digit for its entry in the table that digits() picks from the locale. No step converts to
 * a binary number, so long inputs neither overflow nor lose precision.
 */
#include "platform/NumberFormatter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace platform {

namespace {

using DigitSet = std::array<const char*, 10>;

constexpr DigitSet kLatin{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr DigitSet kArabic{"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
constexpr DigitSet kExtendedArabic{"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
constexpr DigitSet kBengali{"০", "১", "২", "৩", "৪", "৫", "৬", "৭", "৮", "৯"};
constexpr DigitSet kDevanagari{"०", "१", "२", "३", "४", "५", "६", "७", "८", "९"};
constexpr DigitSet kMyanmar{"၀", "၁", "၂", "၃", "၄", "၅", "၆", "၇", "၈", "၉"};

struct NumberingSystem {
    const char* name;
    const DigitSet* digits;
};
constexpr NumberingSystem kSystems[] = {
    {"latn", &kLatin},   {"arab", &kArabic},     {"arabext", &kExtendedArabic},
    {"beng", &kBengali}, {"deva", &kDevanagari}, {"mymr", &kMyanmar},
};

// The languages whose default numbering system is not the Latin one, and the regions of Arabic that
// write Latin digits all the same.
struct LanguageDefault {
    const char* language;
    const char* system;
};
constexpr LanguageDefault kLanguageDefaults[] = {
    {"ar", "arab"}, {"fa", "arabext"}, {"ps", "arabext"}, {"bn", "beng"},
    {"mr", "deva"}, {"ne", "deva"},    {"my", "mymr"},
};
constexpr const char* kLatinArabicRegions[] = {"DZ", "EH", "LY", "MA", "TN"};

// Falls back to the Latin digits for an unknown name, so the caller always gets a full table. The
// tables have static storage, which keeps the pointers that digits() returns valid.
const DigitSet& systemNamed(const std::string& name) {
    for (const auto& system : kSystems)
        if (name == system.name)
            return *system.digits;
    return kLatin;
}

struct Decimal {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

// Accepts one optional sign, digits and one optional point; "5." and ".5" pass, while "", "-", "."
// and "1e3" give none.
std::optional<Decimal> parseDecimal(const std::string& text) {
    Decimal out;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        out.negative = text[at++] == '-';
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        out.whole += text[at++];
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
            out.fraction += text[at++];
    }
    // Leftover text means a character outside the grammar, such as a space, an exponent or a
    // second point.
    if (at != text.size() || (out.whole.empty() && out.fraction.empty()))
        return std::nullopt;
    return out;
}

// Rounds half to even: a fraction above one half, or exactly one half after an odd last digit, rounds up.
std::string roundedWhole(const Decimal& number) {
    std::string whole = number.whole.empty() ? "0" : number.whole;
    const std::string& fraction = number.fraction;
    bool up = false;
    if (!fraction.empty()) {
        // Searches from the second fraction digit, since the first is judged by itself: "2.5" is a
        // tie and stays 2, "2.501" is above the half and becomes 3, "3.5" is a tie after an odd
        // digit and becomes 4.
        const bool restNonZero = fraction.find_first_not_of('0', 1) != std::string::npos;
        if (fraction[0] > '5' || (fraction[0] == '5' && restNonZero))
            up = true;
        else if (fraction[0] == '5')
            up = (whole.back() - '0') % 2 == 1;
    }
    if (up) {
        // Carries through trailing nines: "199.5" turns 199 into 100, then raises the 1 to give
        // 200. When every digit was a nine, as in "99.5", the 00 left over gets a leading 1.
        std::size_t at = whole.size();
        while (at > 0 && whole[at - 1] == '9')
            whole[--at] = '0';
        if (at == 0)
            whole.insert(whole.begin(), '1');
        else
            ++whole[at - 1];
    }
    // Leading zeros go only after rounding, and a number of nothing but zeros keeps one: "007"
    // gives 7, "000" gives 0.
    const auto first = whole.find_first_not_of('0');
    return first == std::string::npos ? "0" : whole.substr(first);
}

}  // namespace

const char* const* NumberFormatter::digits() const {
    // An explicit keyword wins over the language, so "ar_EG@numbers=latn" gets Latin digits.
    if (const auto keyword = locale_.find("@numbers="); keyword != std::string::npos)
        return systemNamed(locale_.substr(keyword + 9)).data();
    const std::string base = locale_.substr(0, locale_.find('@'));
    const auto separator = base.find_first_of("_-");
    const std::string language = base.substr(0, separator);
    const std::string region = separator == std::string::npos ? "" : base.substr(separator + 1);
    for (const auto& entry : kLanguageDefaults) {
        if (language != entry.language)
            continue;
        const bool latinRegion =
            language == "ar" && std::any_of(std::begin(kLatinArabicRegions), std::end(kLatinArabicRegions),
                                            [&](const char* r) { return region == r; });
        return latinRegion ? kLatin.data() : systemNamed(entry.system).data();
    }
    return kLatin.data();
}

std::string NumberFormatter::stringFromNumber(const std::string& decimal) const {
    const auto number = parseDecimal(decimal);
    if (!number)
        return "";
    const char* const* set = digits();
    std::string out = number->negative ? "-" : "";
    for (const char digit : roundedWhole(*number))
        out += set[digit - '0'];
    return out;
}

}  // namespace platform

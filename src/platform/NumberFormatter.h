#pragma once

#include <string>

namespace platform {

// The platform's number formatter as the store's prices use it: no number style, so a whole number
// rounded half to even, without grouping separators, in the digits of the locale's default numbering
// system.
class NumberFormatter {
  public:
    // A locale identifier such as "ja_JP" or "ar_EG"; a "@numbers=..." keyword chooses the digits.
    void setLocale(std::string identifier) { locale_ = std::move(identifier); }
    const std::string& locale() const { return locale_; }

    // The decimal text ("1080", "0.99", "-12.5") formatted; "" when the text is no decimal number.
    std::string stringFromNumber(const std::string& decimal) const;

  private:
    // The ten digits of the locale, as UTF-8 texts.
    const char* const* digits() const;

    std::string locale_;
};

}  // namespace platform

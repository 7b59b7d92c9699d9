#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The footer bar's tables, one instance per process: which bar type a page address gives, which four
// buttons each bar type shows, and which page each button leads to. It keeps no footer state of its own,
// only the base addresses last handed to getLoadUrl.
class TavrineViewFooter {
  public:
    // Keys of the four slots, also used to address one slot.
    static constexpr const char* kFirstSlot = "FIRST_BUTTON_IMAGE";
    static constexpr const char* kSecondSlot = "SECOND_BUTTON_IMAGE";
    static constexpr const char* kThirdSlot = "THIRD_BUTTON_IMAGE";
    static constexpr const char* kFourthSlot = "FOURTH_BUTTON_IMAGE";
    static constexpr const char* kSlots[] = {kFirstSlot, kSecondSlot, kThirdSlot, kFourthSlot};

    // Bar types that the game screen sets itself.
    static constexpr std::int32_t kTransferBar = 10;
    static constexpr std::int32_t kOutsideSiteBar = 11;

    // The names of the buttons with a release flag, in the order the flags are read.
    static const std::vector<std::string>& releasableButtons();

    static TavrineViewFooter& sharedManager();
    TavrineViewFooter(const TavrineViewFooter&) = delete;
    TavrineViewFooter& operator=(const TavrineViewFooter&) = delete;

    // The bar type (0 to 9) of a game-site address: the first section, in the order of the sections'
    // names, with a pattern the address contains; 0 when none has.
    std::int32_t footerBarTypeWithUrlWithFooterPattern(
        const std::string& url, const std::map<std::string, std::vector<std::string>>& footerPattern) const;
    // Whether the address contains one of the patterns; an empty pattern never matches.
    static bool checkUrlWithFooterUrlPattern(const std::string& url,
                                             const std::vector<std::string>& patterns);
    // Slot key to button name for the bar type.
    static std::map<std::string, std::string> getFooterBarImages(std::int32_t type);
    // The page of a button; "" for a name without one.
    std::string getLoadUrl(const std::string& name, const std::string& siteUrl, const std::string& tvxPfUrl,
                           const std::string& appId);
    std::string setLoadUrl(bool sitePage, bool withSnsId, const std::string& path) const;

  private:
    TavrineViewFooter() = default;

    std::string siteUrl_;
    std::string tvxPfUrl_;
    std::string appId_;
};

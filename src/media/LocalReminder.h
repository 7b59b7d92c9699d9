#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/StringDictionary.h"

// The rules of the three local reminders that do not depend on the game screen: the player's switch,
// picking and filling a message, the stamina delay, the birthday window and the remaining delay of a
// recorded reminder. The game screen calls them with its message tables (see TavrineViewController's
// reminder operations); scheduling and the records are TavrineCommon's.
class LocalReminder {
  public:
    LocalReminder() = delete;

    static constexpr const char* kStaminaKind = "1";
    static constexpr const char* kEndClearKind = "2";
    static constexpr const char* kBirthdayKind = "3";
    static constexpr const char* kKinds[] = {kStaminaKind, kEndClearKind, kBirthdayKind};
    static constexpr const char* kNamePlaceholder = "[HEROIN_NAME]";
    static constexpr std::int32_t kEndClearDelay = 3600;
    // The birthday reminder is wanted from 7 days ahead, today excluded; it falls due at this time.
    static constexpr double kBirthdayWindowSeconds = 604800;
    static constexpr const char* kBirthdayTime = "10:00:00";

    // The player's reminder switch; a missing one is stored as "1" first.
    static std::string getLocalNotificationOnOff();
    // Both gates: the settings list allows reminders and the player's switch is on.
    static bool isEnabled(const std::optional<std::string>& localPushSetting);

    // The text of the table for the character ("0" serves characters without an entry of their own),
    // filled with the name and scheduled for the delay.
    static void setNotice(const std::optional<std::string>& charaId,
                          const std::optional<std::string>& heroinName, std::int32_t delay,
                          const StringDictionary& table, const StringDictionary& defaultHeroinName,
                          const std::string& kind);
    // Every "[HEROIN_NAME]" becomes the page's name, else the character's default name, else "".
    static std::optional<std::string> convertLocalNotificationMessage(
        const std::optional<std::string>& text, const std::string& charaId,
        const std::optional<std::string>& heroinName, const StringDictionary& defaultHeroinName);

    // The leading integer of the page's interval, 0 without one, held within the 32-bit range.
    static std::int32_t staminaDelay(const std::string& interval);
    // The seconds from now until 10:00 on the birthday ("yyyyMMdd", the year not used) when that day lies
    // 1 to 7 days ahead; around the turn of the year a birthday early in January counts in the next
    // year. None outside the window or for a text that names no day of the chosen year.
    static std::optional<std::int32_t> birthdayDelay(const std::string& heroinBirthday);
    // What remains of a recorded reminder's delay; none when the kind is not recorded, its set time
    // cannot be read, or its delay has run out.
    static std::optional<std::int32_t> remainingDelay(const std::string& kind);
    // Schedules a recorded reminder again for what remains of its delay.
    static void setLocalNotification(const std::string& kind);
};

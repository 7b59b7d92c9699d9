/*
 * Works out the text and the delay of local notifications and hands them to TavrineCommon to be
 * started. A new notice takes its message from a table by character id, gets the heroine's name
 * filled in and starts with the caller's delay. A notice set earlier is started again with its
 * stored message and what is left of its delay. Delays are whole seconds, and an empty optional
 * means that there is nothing to arm. The starting methods do not look at the on/off setting
 * themselves; isEnabled answers that separately.
 */
#include "media/LocalReminder.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace {

using platform::Text;

// The layout in which set times are read back, such as 20240131093000.
constexpr const char* kCompactPattern = "%Y%m%d%H%M%S";
constexpr const char* kDayPattern = "%Y%m%d";
constexpr const char* kDayTimePattern = "%Y%m%d %H:%M:%S";

// A 32-bit float truncated to a whole number of seconds, held within the 32-bit range.
std::int32_t truncatedSeconds(float seconds) {
    // Tested first because clamping does not remove a NaN, and converting one to an integer is
    // undefined.
    if (std::isnan(seconds))
        return 0;
    // Clamped as double because a float cannot hold INT_MAX: it would round up to 2147483648, one
    // past the range. Truncation goes towards zero, so 12.9 gives 12 and -12.9 gives -12.
    const double clamped = std::clamp<double>(std::trunc(seconds), INT_MIN, INT_MAX);
    return static_cast<std::int32_t>(clamped);
}

// The search goes on behind the inserted text, so a name that itself contains the placeholder is
// not expanded again. The piece must not be empty, since it would be found everywhere and the loop
// would not end.
void replaceAll(std::string& text, const std::string& piece, const std::string& with) {
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + with.size()))
        text.replace(at, piece.size(), with);
}

}  // namespace

// The first read without a stored value writes "1", which makes "on" the lasting default. A stored
// value is returned as it is, even if empty.
std::string LocalReminder::getLocalNotificationOnOff() {
    platform::UserDefaults& defaults = *platform::current().userDefaults;
    if (auto stored = defaults.stringForKey(UserDefaultsKeys::kLocalNotificationOnOff))
        return *stored;
    defaults.setString(UserDefaultsKeys::kLocalNotificationOnOff, "1");
    defaults.synchronize();
    return "1";
}

// Both settings must be exactly "1". An absent argument counts as off, and the stored setting is
// then not read, so no default is written either.
bool LocalReminder::isEnabled(const std::optional<std::string>& localPushSetting) {
    return localPushSetting == std::string("1") && getLocalNotificationOnOff() == "1";
}

void LocalReminder::setNotice(const std::optional<std::string>& charaId,
                              const std::optional<std::string>& heroinName, std::int32_t delay,
                              const StringDictionary& table, const StringDictionary& defaultHeroinName,
                              const std::string& kind) {
    // An absent, empty or unknown id becomes "0", whose entry serves as the common message. The
    // default name is looked up with the id after this step, so text and name match.
    std::string id = charaId && !charaId->empty() ? *charaId : "0";
    if (!table.count(id))
        id = "0";
    const auto entry = table.find(id);
    const std::optional<std::string> text =
        entry == table.end() ? std::nullopt : std::optional<std::string>(entry->second);
    TavrineCommon::localNotificationStart(
        convertLocalNotificationMessage(text, id, heroinName, defaultHeroinName), delay, kind);
}

std::optional<std::string> LocalReminder::convertLocalNotificationMessage(
    const std::optional<std::string>& text, const std::string& charaId,
    const std::optional<std::string>& heroinName, const StringDictionary& defaultHeroinName) {
    if (!text)
        return std::nullopt;
    // The given name wins over the default for the id. With neither, the placeholder is replaced
    // by nothing.
    std::string name;
    if (heroinName && !heroinName->empty())
        name = *heroinName;
    else if (const auto fallback = defaultHeroinName.find(charaId); fallback != defaultHeroinName.end())
        name = fallback->second;
    std::string filled = *text;
    replaceAll(filled, kNamePlaceholder, name);
    return filled;
}

std::int32_t LocalReminder::staminaDelay(const std::string& interval) {
    return Text::leadingInteger(interval);
}

// Gives the seconds until kBirthdayTime on the birthday, provided that day lies after today and
// within the window. The year of birth is dropped: "19900105" leaves "0105".
std::optional<std::int32_t> LocalReminder::birthdayDelay(const std::string& heroinBirthday) {
    if (heroinBirthday.size() != 8)
        return std::nullopt;
    const std::string birthdayDay = heroinBirthday.substr(4);
    const std::string thisYear = TavrineCommon::formatNow("%Y");
    const std::string nextYear = std::to_string(static_cast<long long>(Text::leadingInteger(thisYear)) + 1);
    const std::string today = TavrineCommon::formatNow("%m%d");
    const auto inYearEnd = [](const std::string& day) {
        const std::int32_t value = Text::leadingInteger(day);
        return value >= 1225 && value <= 1231;
    };
    // From 25 to 31 December a birthday outside those days is taken in the next year. On 1228,
    // 0102 would otherwise lie months in the past and be rejected, while 1230 stays in this year.
    const std::string year = inYearEnd(today) && !inYearEnd(birthdayDay) ? nextYear : thisYear;
    const auto birthdayDate = TavrineCommon::readDate(year + birthdayDay, kDayPattern);
    const auto todayDate = TavrineCommon::readDate(thisYear + today, kDayPattern);
    if (!birthdayDate || !todayDate)
        return std::nullopt;
    const float daysAhead = static_cast<float>(*birthdayDate - *todayDate);
    // Both dates are at day precision, so a birthday that is today gives 0 and arms nothing.
    if (!(daysAhead > 0 && daysAhead <= kBirthdayWindowSeconds))
        return std::nullopt;
    // The window was judged by days, but the delay runs from the current second to the set time on
    // that day.
    const auto fire = TavrineCommon::readDate(year + birthdayDay + " " + kBirthdayTime, kDayTimePattern);
    const auto now = TavrineCommon::readDate(TavrineCommon::formatNow(kDayTimePattern), kDayTimePattern);
    if (!fire || !now)
        return std::nullopt;
    return truncatedSeconds(static_cast<float>(*fire - *now));
}

// A set time that cannot be read tells nothing of what remains, so the kind is not armed again rather
// than armed for its whole delay.
std::optional<std::int32_t> LocalReminder::remainingDelay(const std::string& kind) {
    const std::string nowText = TavrineCommon::getNowDate("0");
    const auto setTime = TavrineCommon::getLocalNotificationSetTime(kind);
    const float noticeTime =
        Text::leadingDecimal(TavrineCommon::getLocalNotificationNoticeTime(kind).value_or(""));
    const auto message = TavrineCommon::getLocalNotificationMessage(kind);
    if (!message || message->empty())
        return std::nullopt;
    const auto now = TavrineCommon::readDate(nowText, kCompactPattern);
    const auto set = setTime ? TavrineCommon::readDate(*setTime, kCompactPattern) : std::nullopt;
    if (!now || !set)
        return std::nullopt;
    // What is left is the full delay minus the time since it was set: 3600 seconds set 600 seconds
    // ago leave 3000.
    const float remaining = noticeTime - static_cast<float>(*now - *set);
    // The negated test also turns away a NaN, along with a notice already due.
    if (!(remaining > 0))
        return std::nullopt;
    return truncatedSeconds(remaining);
}

// The message can be read again without a check because remainingDelay gives a value only when one
// is stored and not empty.
void LocalReminder::setLocalNotification(const std::string& kind) {
    if (const auto remaining = remainingDelay(kind))
        TavrineCommon::localNotificationStart(TavrineCommon::getLocalNotificationMessage(kind), *remaining,
                                              kind);
}

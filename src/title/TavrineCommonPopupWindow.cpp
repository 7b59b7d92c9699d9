/*
 * Splits the day into two popup windows, starting at 04:00:00 and 16:00:00, and tells whether the
 * stored popup time lies before the window that holds the current moment. The window's start is
 * first built as text from the current time; then it and the stored text are both read in the
 * device's zone and compared as Unix seconds.
 */
#include <glib.h>

#include <cctype>
#include <string_view>

#include "common/TavrineCommon.h"
#include "common/UserDefaultsKeys.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kMorningBoundary = "04:00:00";
constexpr const char* kEveningBoundary = "16:00:00";
// The date part of a long-form time: the date and the blank after it.
constexpr std::size_t kDatePartLength = 11;

// The device's zone; an empty or unknown identifier means the machine's own zone.
GTimeZone* newDeviceTimeZone() {
    const std::string& identifier = platform::current().deviceProfile.timeZone;
    if (!identifier.empty())
        if (GTimeZone* zone = g_time_zone_new_identifier(identifier.c_str()))
            return zone;
    return g_time_zone_new_local();
}

// Checks digits and separators but not ranges: a month of 13 passes here and is turned down later
// by g_date_time_new. The cast matters because isdigit is undefined for negative char values.
bool hasLongFormShape(const std::string& text) {
    static constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == 'd' ? !digit : text[i] != shape[i])
            return false;
    }
    return true;
}

// "yyyy-MM-dd HH:mm:ss" in the device's zone; none for a text that names no real date and time.
GDateTime* newLongFormDate(const std::string& text) {
    if (!hasLongFormShape(text))
        return nullptr;
    auto field = [&text](std::size_t at, std::size_t length) {
        return platform::Text::leadingInteger(std::string_view(text).substr(at, length));
    };
    g_autoptr(GTimeZone) zone = newDeviceTimeZone();
    return g_date_time_new(zone, field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2),
                           static_cast<gdouble>(field(17, 2)));
}

std::optional<gint64> readLongForm(const std::string& text) {
    g_autoptr(GDateTime) date = newLongFormDate(text);
    if (!date)
        return std::nullopt;
    return g_date_time_to_unix(date);
}

// The date part of the day before, by the calendar of the device's zone.
std::optional<std::string> datePartOfDayBefore(const std::string& now) {
    g_autoptr(GDateTime) date = newLongFormDate(now);
    if (!date)
        return std::nullopt;
    // Steps by calendar day rather than by 86400 seconds, so a day made longer or shorter by a
    // clock change still gives the previous date.
    g_autoptr(GDateTime) dayBefore = g_date_time_add_days(date, -1);
    if (!dayBefore)
        return std::nullopt;
    // The trailing blank keeps the 11-character date part, so a time can be appended directly.
    g_autofree char* text = g_date_time_format(dayBefore, "%Y-%m-%d ");
    return text ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

// For example, 17:30:00 gives today's 16:00:00, 09:00:00 gives today's 04:00:00, and 02:30:00
// gives 16:00:00 of the day before.
std::optional<std::string> TavrineCommon::popupWindowStart(const std::string& now) {
    if (!hasLongFormShape(now))
        return std::nullopt;
    const std::string timeOfDay = now.substr(kDatePartLength);
    const std::string today = now.substr(0, kDatePartLength);
    // Zero-padded times of equal length sort as text in time order. The evening test comes first
    // because an evening time would also pass the morning test.
    if (timeOfDay >= kEveningBoundary)
        return today + kEveningBoundary;
    if (timeOfDay >= kMorningBoundary)
        return today + kMorningBoundary;
    const auto yesterday = datePartOfDayBefore(now);
    if (!yesterday)
        return std::nullopt;
    return *yesterday + kEveningBoundary;
}

bool TavrineCommon::isPopupOpen() {
    const auto stored = platform::current().userDefaults->stringForKey(UserDefaultsKeys::kPopupOpenDate);
    if (!stored)
        return true;
    const auto windowStart = popupWindowStart(getNowDate("1"));
    if (!windowStart)
        return false;
    const auto storedTime = readLongForm(*stored);
    const auto startTime = readLongForm(*windowStart);
    // A stored time equal to the window's start counts as inside the window, so the answer is
    // false; so it is for a stored text that cannot be read.
    return storedTime && startTime && *storedTime < *startTime;
}

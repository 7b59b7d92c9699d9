/*
 * Turns the run loop's clock into text and such text back into seconds, both in the device's time
 * zone, and uses the two to tell when the shared URL cache is due to be emptied. removeAllCache
 * stores the time of the emptying in the user defaults, and isCacheClear reads it back through
 * getCacheClearDate. Both must keep to the long pattern: a date stored in another shape reads as
 * none, and the cache would then count as due.
 */
#include <glib.h>

#include <cctype>
#include <cmath>
#include <string_view>

#include "common/TavrineCommon.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/UrlCache.h"
#include "platform/UserDefaults.h"

namespace {

constexpr const char* kLongPattern = "%Y-%m-%d %H:%M:%S";
constexpr const char* kCompactPattern = "%Y%m%d%H%M%S";
constexpr const char* kCacheClearDateKey = "udDeviceCacheClearDate";
// Thirty days of 86,400 seconds.
constexpr double kCachePeriodSeconds = 2592000;

// The device's zone; an empty or unknown identifier means the machine's own zone.
GTimeZone* newDeviceTimeZone() {
    const std::string& identifier = platform::current().deviceProfile.timeZone;
    if (!identifier.empty())
        if (GTimeZone* zone = g_time_zone_new_identifier(identifier.c_str()))
            return zone;
    return g_time_zone_new_local();
}

std::string formatNowIn(const char* pattern) {
    // The fraction of a second is dropped, so a clock of 12.9 is written as second 12.
    const double now = platform::current().runLoop->now();
    g_autoptr(GDateTime) utc = g_date_time_new_from_unix_utc(static_cast<gint64>(std::floor(now)));
    if (!utc)
        return std::string();
    g_autoptr(GTimeZone) zone = newDeviceTimeZone();
    g_autoptr(GDateTime) local = g_date_time_to_timezone(utc, zone);
    if (!local)
        return std::string();
    g_autofree char* text = g_date_time_format(local, pattern);
    return text ? std::string(text) : std::string();
}

}  // namespace

std::string TavrineCommon::formatNow(const std::string& pattern) {
    return formatNowIn(pattern.c_str());
}

// Each field has a fixed number of digits, so a text of the pattern's shape has exactly one reading; GLib
// refuses fields that make no real date or time.
std::optional<double> TavrineCommon::readDate(const std::string& text, const std::string& pattern) {
    // Year, month, day, hour, minute and second, in the order of the letters below. A field that
    // the pattern leaves out keeps its start value; GLib takes no year 0, so a pattern without %Y
    // gives no date.
    int fields[6] = {0, 1, 1, 0, 0, 0};
    std::size_t at = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A "%" at the very end of the pattern has no letter after it and is matched as a literal
        // character.
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            if (at >= text.size() || text[at] != pattern[i])
                return std::nullopt;
            ++at;
            continue;
        }
        static constexpr std::string_view letters = "YmdHMS";
        const auto field = letters.find(pattern[++i]);
        if (field == std::string_view::npos)
            return std::nullopt;
        const std::size_t digits = field == 0 ? 4 : 2;
        if (at + digits > text.size())
            return std::nullopt;
        int value = 0;
        // Digits are gathered from the left: "2024" for %Y goes through 2, 20 and 202 to 2024.
        for (std::size_t k = 0; k < digits; ++k, ++at) {
            if (!std::isdigit(static_cast<unsigned char>(text[at])))
                return std::nullopt;
            value = value * 10 + (text[at] - '0');
        }
        fields[field] = value;
    }
    // Text left over after the pattern has ended is another shape, so "2024-01-01 00:00:00Z" does
    // not read in the long pattern.
    if (at != text.size())
        return std::nullopt;
    g_autoptr(GTimeZone) zone = newDeviceTimeZone();
    g_autoptr(GDateTime) date = g_date_time_new(zone, fields[0], fields[1], fields[2], fields[3], fields[4],
                                                static_cast<gdouble>(fields[5]));
    if (!date)
        return std::nullopt;
    return static_cast<double>(g_date_time_to_unix(date));
}

std::string TavrineCommon::getNowDate(const std::optional<std::string>& kind) {
    return formatNow(kind && *kind == "1" ? kLongPattern : kCompactPattern);
}

std::string TavrineCommon::getCacheClearDate(const std::string& stored, std::optional<double>& nowDate,
                                             std::optional<double>& storedDate) {
    std::string now = getNowDate("1");
    if (!stored.empty()) {
        // The current time also goes through its text, so both dates are whole seconds read by the
        // same rules.
        nowDate = readDate(now, kLongPattern);
        storedDate = readDate(stored, kLongPattern);
    }
    return now;
}

bool TavrineCommon::isCacheClear() {
    const auto stored = platform::current().userDefaults->stringForKey(kCacheClearDateKey);
    if (!stored)
        return true;
    std::optional<double> nowDate;
    std::optional<double> storedDate;
    getCacheClearDate(*stored, nowDate, storedDate);
    // A stored text that is "" or reads as no date cannot tell when the cache was emptied, so it is due
    // like a missing one rather than never.
    if (!nowDate || !storedDate)
        return true;
    // Exactly 30 days is already due. A stored date later than the current time gives a negative
    // difference and is not due.
    return *nowDate - *storedDate >= kCachePeriodSeconds;
}

void TavrineCommon::removeAllCache() {
    auto& services = platform::current();
    // The date is recorded after the emptying, so it never stands for an emptying that has not
    // been asked for yet.
    services.urlCache->removeAllCachedResponses();
    services.userDefaults->setString(kCacheClearDateKey, getNowDate("1"));
    services.userDefaults->synchronize();
}

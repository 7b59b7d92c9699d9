#include <glib.h>

#include <cctype>
#include <cmath>
#include <string_view>

#include "common/TavrineCommon.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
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

std::string formatNow(const char* pattern) {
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

// Reads "yyyy-MM-dd HH:mm:ss" in the device's zone; GLib refuses fields that make no real date or time.
std::optional<double> readLongForm(const std::string& text) {
    static constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size())
        return std::nullopt;
    for (size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == 'd' ? !digit : text[i] != shape[i])
            return std::nullopt;
    }
    auto field = [&text](size_t at, size_t length) {
        return platform::Text::leadingInteger(std::string_view(text).substr(at, length));
    };
    g_autoptr(GTimeZone) zone = newDeviceTimeZone();
    g_autoptr(GDateTime) date = g_date_time_new(zone, field(0, 4), field(5, 2), field(8, 2), field(11, 2),
                                                field(14, 2), static_cast<gdouble>(field(17, 2)));
    if (!date)
        return std::nullopt;
    return static_cast<double>(g_date_time_to_unix(date));
}

}  // namespace

std::string TavrineCommon::getNowDate(const std::optional<std::string>& kind) {
    return formatNow(kind && *kind == "1" ? kLongPattern : kCompactPattern);
}

std::string TavrineCommon::getCacheClearDate(const std::string& stored, std::optional<double>& nowDate,
                                             std::optional<double>& storedDate) {
    std::string now = getNowDate("1");
    if (!stored.empty()) {
        nowDate = readLongForm(now);
        storedDate = readLongForm(stored);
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
    return *nowDate - *storedDate >= kCachePeriodSeconds;
}

void TavrineCommon::removeAllCache() {
    auto& services = platform::current();
    services.urlCache->removeAllCachedResponses();
    services.userDefaults->setString(kCacheClearDateKey, getNowDate("1"));
    services.userDefaults->synchronize();
}

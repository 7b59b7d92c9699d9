#pragma once

#include <optional>
#include <string>

#include "common/StringDictionary.h"

// Small services that many screens share. The class has class operations only; each concern keeps its
// operations in a source file of its own (TavrineCommonDates.cpp, TavrineCommonQuery.cpp, ...).
class TavrineCommon {
  public:
    TavrineCommon() = delete;

    // Dates and the monthly emptying of the URL cache (TavrineCommonDates.cpp).

    // The current time as "yyyy-MM-dd HH:mm:ss" for the kind "1", else as "yyyyMMddHHmmss", in the
    // device's time zone.
    static std::string getNowDate(const std::optional<std::string>& kind);
    // Whether the shared URL cache is due to be emptied: never emptied, or at least 30 days ago.
    static bool isCacheClear();
    // Empties the shared URL cache and records when.
    static void removeAllCache();
    // Gives the current time in the long form. For a stored text that is not "", also reads that current
    // time and the stored text back into dates (seconds since the epoch; none when a text does not read
    // as a date).
    static std::string getCacheClearDate(const std::string& stored, std::optional<double>& nowDate,
                                         std::optional<double>& storedDate);

    // Query texts (TavrineCommonQuery.cpp).

    // Splits "k=v&k2=v2" into a dictionary, without any decoding.
    static StringDictionary parseParam(const std::optional<std::string>& text);
};

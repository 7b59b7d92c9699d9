#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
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
    // The current time as text in a pattern of %Y, %m, %d, %H, %M, %S and literal characters, in the
    // device's time zone.
    static std::string formatNow(const std::string& pattern);
    // A text of exactly the pattern's shape read as a time of the device's zone, in seconds since the
    // epoch; none when the text has another shape or names no real date or time.
    static std::optional<double> readDate(const std::string& text, const std::string& pattern);

    // Local reminders (src/media/TavrineCommonReminders.cpp): one scheduled notification per kind ("1"
    // stamina, "2" story ending, "3" birthday), each with three records in the user defaults (set time,
    // delay and message) so that it can be scheduled again for what remains of its delay.

    static constexpr const char* kLocalNotificationKey = "LOCAL_NOTIF_KEY";
    static constexpr const char* kLocalNotificationAction = "Open";

    // Replaces the kind's reminder with one that falls due after the delay; a missing or empty text
    // schedules nothing and leaves an earlier reminder of the kind as it is.
    static void localNotificationStart(const std::optional<std::string>& text, std::int32_t delay,
                                       const std::string& kind);
    // Clears the kind's records and cancels its reminder.
    static void localNotificationStop(const std::string& kind);
    static void setLocalNotificationInfo(const std::string& text, std::int32_t delay,
                                         const std::string& kind);
    static void clearLocalNotificationInfo(const std::string& kind);
    // The stored records of the kind; none for a kind other than "1", "2" and "3" or a record never set.
    static std::optional<std::string> getLocalNotificationSetTime(const std::string& kind);
    static std::optional<std::string> getLocalNotificationNoticeTime(const std::string& kind);
    static std::optional<std::string> getLocalNotificationMessage(const std::string& kind);

    // Query texts (TavrineCommonQuery.cpp).

    // Splits "k=v&k2=v2" into a dictionary, without any decoding.
    static StringDictionary parseParam(const std::optional<std::string>& text);

    // ---------------------------------------------------------------------------------------------------
    // Start-up requests to the platform server (src/title/TavrineCommonStartupRequests.cpp and
    // src/title/TavrineCommonPopupWindow.cpp): session check, popup request, app-start notice and terminal
    // registration. Each outstanding connection carries its own StartupRequest, so an answer is always
    // handled as the request that got it, even when requests overlap.

    // One outstanding connection: its kind, answer buffer, and the base URL and app id it was sent with.
    struct StartupRequest;

    // Call kind "0" at launch (always ends in "SessionCheck"), "1" after a successful data transfer.
    static void postRequestSessionCheck(const std::string& pfUrl, const std::string& appId,
                                        const std::string& callKind);
    // The popup request while the popup window is open, else the app-start notice at once.
    static void postRequestPopup(const std::string& pfUrl, const std::string& appId);
    static void getRequestAppStart(const std::string& pfUrl, const std::string& appId);
    // The first send of a terminal registration series (up to 5 sends).
    static void postVIDToTavrine(const std::string& pfUrl, const std::string& appId);
    // Sends the failed registration's series again while it has made fewer than 5 sends.
    static void retryConnectionTavrineDeviceId(const StartupRequest& failed);
    // Whether no popup sequence was shown since the latest 04:00:00 or 16:00:00 of the device's zone.
    static bool isPopupOpen();
    // "yyyy-MM-dd HH:mm:ss" of the latest 04:00:00 or 16:00:00 at or before the given current time in the
    // same form; none when the text is not such a time.
    static std::optional<std::string> popupWindowStart(const std::string& now);

    // What the answers left: the popup ids of the last popup answer (none before one, or after an answer
    // that was no JSON), the statuses of the last readable session answer ("0" and "1" at first; none for
    // a key the answer lacked).
    static std::optional<nlohmann::json> getPopupId();
    static std::optional<std::string> getSessionCheckStatus();
    static std::optional<std::string> getMemberStatus();
    // Connections of these requests still outstanding.
    static std::size_t outstandingStartupRequests();

    // Connection callbacks of one request.
    static void connectionDidReceiveResponse(StartupRequest& request);
    static void connectionDidReceiveData(StartupRequest& request, const std::string& data);
    static void connectionDidFinishLoading(StartupRequest& request);
    static void connectionDidFailWithError(StartupRequest& request);

    // ---------------------------------------------------------------------------------------------------
    // In-page command grammar (src/game/TavrineCommonLinks.cpp), shared by the game screen and the notice
    // popups: "link:app_control" followed by parts, each made of "@", a key, "=" and a value that runs to
    // the next "@" or to the end.

    static constexpr const char* kLinkCommandPrefix = "link:app_control";

    // The action codes of the keys. The keys are tested in the order url, app_start, regist_device_time,
    // play_movie, save_image, new_fullscreen_webview_url, new_webview_url; the first key found decides.
    enum LinkAction : int {
        LinkActionNone = 0,
        LinkActionUrl = 1,
        LinkActionAppStart = 2,
        LinkActionNewFullscreenWebviewUrl = 3,
        LinkActionNewWebviewUrl = 4,
        LinkActionSaveImage = 5,
        LinkActionPlayMovie = 6,
        LinkActionRegistDeviceTime = 7,
    };

    // The action code of the first key the command holds; LinkActionNone when it holds none.
    static int checkLinkKey(const std::string& command);
    // Whether the text holds "@" followed by the key anywhere (case-sensitive).
    static bool searchLinkKey(const std::string& text, const std::string& key);
    // The value of the first part that begins with the key, with every "key=" in it removed; "" when no
    // part begins with the key.
    static std::string getLinkKeyValue(const std::string& text, const std::string& key);
};

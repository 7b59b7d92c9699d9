/*
 * Keeps at most one pending local notification per kind, together with a record of it in the user
 * defaults that the getters read back. A start stops the earlier reminder of the kind, writes the
 * new record and then hands the notification to the center; a stop empties the record and cancels.
 * The kind string ties both halves together: it selects the row of storage keys and travels in the
 * notification's user info, where the stop finds it again.
 */
#include <array>
#include <cstdint>
#include <cstdio>

#include "common/TavrineCommon.h"
#include "platform/LocalNotificationCenter.h"
#include "platform/Platform.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace {

struct Records {
    const char* kind;
    const char* setTime;
    const char* noticeTime;
    const char* message;
};

constexpr std::array<Records, 3> kRecords = {{
    {"1", "udStaminaRecoverySetTime", "udStaminaRecoveryNoticeTime", "udStaminaRecoveryMessage"},
    {"2", "udEndClearSetTime", "udEndClearNoticeTime", "udEndClearMessage"},
    {"3", "udBirthdaySetTime", "udBirthdayNoticeTime", "udBirthdayMessage"},
}};

// Null for a kind outside the table; the callers then write nothing, or answer none.
const Records* recordsOf(const std::string& kind) {
    for (const Records& records : kRecords)
        if (kind == records.kind)
            return &records;
    return nullptr;
}

std::optional<std::string> stored(const char* key) {
    return platform::current().userDefaults->stringForKey(key);
}

}  // namespace

void TavrineCommon::localNotificationStart(const std::optional<std::string>& text, std::int32_t delay,
                                           const std::string& kind) {
    // An empty text returns before the stop below, so an earlier reminder of the kind stays
    // scheduled and recorded.
    if (!text || text->empty())
        return;
    // This has to precede setLocalNotificationInfo: the stop empties the same three keys and would
    // wipe a record written before it.
    localNotificationStop(kind);
    auto& services = platform::current();
    platform::LocalNotification notification;
    notification.fireDate = services.runLoop->now() + delay;
    notification.soundName = platform::LocalNotification::kDefaultSoundName;
    notification.alertAction = kLocalNotificationAction;
    notification.alertBody = *text;
    notification.userInfo = {{kLocalNotificationKey, kind}};
    // The record is written even when the platform has no notification center.
    setLocalNotificationInfo(*text, delay, kind);
    if (services.localNotificationCenter)
        services.localNotificationCenter->scheduleLocalNotification(notification);
}

// Only the first reminder of the kind is cancelled: every start cancels the earlier one first, so there is
// never more than one.
void TavrineCommon::localNotificationStop(const std::string& kind) {
    clearLocalNotificationInfo(kind);
    auto* center = platform::current().localNotificationCenter;
    if (!center)
        return;
    // Kinds are compared as numbers. A notification without the key counts as 0, which none of the
    // kinds "1" to "3" equals.
    const std::int32_t wanted = platform::Text::leadingInteger(kind);
    for (const auto& notification : center->scheduledLocalNotifications()) {
        const auto found = notification.userInfo.find(kLocalNotificationKey);
        const std::int32_t value =
            found == notification.userInfo.end() ? 0 : platform::Text::leadingInteger(found->second);
        if (value == wanted) {
            center->cancelLocalNotification(notification);
            return;
        }
    }
}

void TavrineCommon::setLocalNotificationInfo(const std::string& text, std::int32_t delay,
                                             const std::string& kind) {
    auto* defaults = platform::current().userDefaults;
    if (const Records* records = recordsOf(kind)) {
        // 24 characters hold any 64-bit value: at most 20 with the sign, plus the terminator.
        char noticeTime[24];
        std::snprintf(noticeTime, sizeof noticeTime, "%ld", static_cast<long>(delay));
        defaults->setString(records->setTime, getNowDate("0"));
        defaults->setString(records->noticeTime, noticeTime);
        defaults->setString(records->message, text);
    }
    defaults->synchronize();
}

void TavrineCommon::clearLocalNotificationInfo(const std::string& kind) {
    auto* defaults = platform::current().userDefaults;
    if (const Records* records = recordsOf(kind)) {
        // The keys are emptied, not removed, so after a stop the getters find "" where a kind that
        // was never set gives none.
        for (const char* key : {records->setTime, records->noticeTime, records->message})
            defaults->setString(key, "");
    }
    defaults->synchronize();
}

std::optional<std::string> TavrineCommon::getLocalNotificationSetTime(const std::string& kind) {
    const Records* records = recordsOf(kind);
    return records ? stored(records->setTime) : std::nullopt;
}

std::optional<std::string> TavrineCommon::getLocalNotificationNoticeTime(const std::string& kind) {
    const Records* records = recordsOf(kind);
    return records ? stored(records->noticeTime) : std::nullopt;
}

std::optional<std::string> TavrineCommon::getLocalNotificationMessage(const std::string& kind) {
    const Records* records = recordsOf(kind);
    return records ? stored(records->message) : std::nullopt;
}

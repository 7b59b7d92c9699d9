/*
 * Stores the device token as text and turns the entries of a remote notification into an alert, a
 * badge number or a sound. The walk goes two levels deep, and each inner entry goes to handleEntry
 * with the application state read at that moment. A false from there ends the whole walk, but what
 * earlier entries did stays done.
 */
#include "app/PushNotification.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "common/UserDefaultsKeys.h"
#include "platform/AudioTrack.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"

namespace {

constexpr std::size_t kBytesPerGroup = 4;

std::string displayName() {
    const auto* bundle = platform::current().bundle;
    return bundle ? bundle->infoDictionary().displayName : std::string();
}

// The badge number an entry gives; none for a value that has no integer reading.
std::optional<int> badgeNumber(const platform::NotificationPayload& value) {
    if (value.is_string())
        return platform::Text::leadingInteger(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer() || value.is_number_unsigned() || value.is_number_float()) {
        const double number = value.get<double>();
        // Clamped first, because casting a double outside the int range is undefined: 3e9 gives
        // INT_MAX, and 2.9 is cut to 2.
        return static_cast<int>(std::clamp<double>(number, INT_MIN, INT_MAX));
    }
    return std::nullopt;
}

}  // namespace

// Defined here because the header only declares AudioTrack, and destroying soundPlayer_ needs the
// complete type.
PushNotification::PushNotification() = default;
PushNotification::~PushNotification() = default;

std::string PushNotification::deviceTokenText(const platform::Bytes& token) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < token.size(); ++i) {
        // Five bytes 01 02 03 04 ab give "01020304-ab"; the test for i > 0 keeps a dash from the
        // front.
        if (i > 0 && i % kBytesPerGroup == 0)
            text += '-';
        const auto byte = static_cast<unsigned char>(token[i]);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

void PushNotification::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    const platform::Bytes& token) {
    auto* defaults = platform::current().userDefaults;
    defaults->setString(UserDefaultsKeys::kLatestDeviceToken, deviceTokenText(token));
    defaults->synchronize();
}

// The stored token stays as it was, so one from an earlier registration remains readable.
void PushNotification::applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string&) {}

void PushNotification::showNotificationAlert(const std::string& message) {
    if (auto* alerts = platform::current().alertCenter)
        alert_ = alerts->show(displayName(), message, {kCloseButtonTitle});
}

void PushNotification::applicationDidReceiveRemoteNotification(const platform::NotificationPayload& payload) {
    if (!payload.is_object())
        return;
    for (const auto& [topKey, part] : payload.items()) {
        if (!part.is_object())
            return;
        for (const auto& [key, value] : part.items()) {
            const auto* host = platform::current().applicationHost;
            // Without a host the state counts as Background, so handleEntry never reaches its
            // unchecked use of the host for the badge.
            const auto state = host ? host->applicationState() : platform::ApplicationState::Background;
            if (!handleEntry(state, key, value))
                return;
        }
    }
}

bool PushNotification::handleEntry(platform::ApplicationState state, const std::string& key,
                                   const platform::NotificationPayload& value) {
    // Passed over before its type is looked at, so a malformed entry does not stop the walk in the
    // background.
    if (state == platform::ApplicationState::Background)
        return true;
    if (key == "alert") {
        if (!value.is_string())
            return false;
        showNotificationAlert(value.get<std::string>());
        return true;
    }
    // While active only "alert" has an effect; badge and sound are applied in the inactive state
    // alone.
    if (state != platform::ApplicationState::Inactive)
        return true;
    if (key == "badge") {
        const auto number = badgeNumber(value);
        if (!number)
            return false;
        platform::current().applicationHost->setApplicationIconBadgeNumber(*number);
        return true;
    }
    if (key == "sound")
        return playSound(value);
    return true;
}

bool PushNotification::playSound(const platform::NotificationPayload& value) {
    if (!value.is_string())
        return false;
    const std::string sound = value.get<std::string>();
    const auto dot = sound.find('.');
    if (dot == std::string::npos)
        return false;
    const std::string name = sound.substr(0, dot);
    // "bell.caf" gives "bell" and "caf", "a.b.c" gives "a" and "b". Without a second dot the count
    // is huge and substr cuts it at the end.
    const std::string type = sound.substr(dot + 1, sound.find('.', dot + 1) - dot - 1);
    const auto& services = platform::current();
    const auto path = services.bundle ? services.bundle->pathForResource(name, type) : std::nullopt;
    if (!path || !services.audioTrackFactory)
        return true;
    soundPlayer_ = services.audioTrackFactory->makeTrack(*path);
    if (!soundPlayer_)
        return true;
    auto* playing = soundPlayer_.get();
    // The pointer is only compared, never followed: a late finish of a replaced track must not
    // release the newer one.
    soundPlayer_->setFinishedHandler([this, playing](bool) {
        if (soundPlayer_.get() == playing)
            soundPlayer_.reset();
    });
    soundPlayer_->prepareToPlay();
    soundPlayer_->play();
    return true;
}

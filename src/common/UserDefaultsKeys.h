#pragma once

// User-defaults keys that more than one class or source file reads or writes, each written once here.
// The texts are the stored keys and stay exactly as they are, whatever their spelling: a changed key
// would lose what earlier runs stored.
namespace UserDefaultsKeys {

// The player's sns id: written from the answers of the app-start notice, the game start, the recovery
// and the data transfer; sent in the user agent and the game screen's requests.
inline constexpr const char* kSnsId = "udSnsId";
// "1" when the platform asks for the problem report (from the app-start notice).
inline constexpr const char* kLogFlag = "udLogFlag";
// The ad id received through the URL scheme, sent with the game start and its registration.
inline constexpr const char* kAdId = "udAdId";
// The time of the last successful game start, "yyyy-MM-dd HH:mm:ss".
inline constexpr const char* kInstallDate = "udInstallDate";
// The music volume as the text of a float; "1.0f" when none was ever stored.
inline constexpr const char* kBgmVolume = "udBgmVolume";
// The current push device token as text.
inline constexpr const char* kLatestDeviceToken = "latestDeviceToken";
// "complete" once the ad id is registered with the game site, or there was nothing to register.
inline constexpr const char* kRegistAdId = "udRegistAdId";
// The player's reminder switch, "1" on and "0" off; the slide menu writes it.
inline constexpr const char* kLocalNotificationOnOff = "udLocalNotificationOnOff";
// The boolean YES once every footer button is released for good.
inline constexpr const char* kFutterButtonStatus = "udFutterButtonStatus";
// "yyyy-MM-dd HH:mm:ss" of the end of the last popup sequence; the popup request waits for the next
// 04:00 or 16:00 after it.
inline constexpr const char* kPopupOpenDate = "udPopupOpenDate";
// How far the last purchase got ("1" command, "2" transaction seen, "3" report answered, "4" finished) and
// the store's last outcome on the transaction-receipt path ("0" purchased ... "6" restored or deferred),
// for the problem report.
inline constexpr const char* kActionType = "udActionType";
inline constexpr const char* kResponseType = "udResponseType";

}  // namespace UserDefaultsKeys

#pragma once

// Names of the notifications that one class posts and another observes, each written once here.
namespace NotificationNames {

// The launch's session check has ended (answer, failure or no connection).
inline constexpr const char* kSessionCheck = "SessionCheck";
// The popup ids of a popup answer are ready for the game screen.
inline constexpr const char* kPopupOpen = "PopupOpen";
// The application became active, or the game screen's view loaded: the reminders are armed again.
inline constexpr const char* kTavrineViewActive = "TavrineViewActive";
// The slide menu holds a selection for the game screen.
inline constexpr const char* kSupportClose = "SupportClose";

}  // namespace NotificationNames

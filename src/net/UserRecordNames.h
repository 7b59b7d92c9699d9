#pragma once

// The names of the user record that more than one class uses: its model, its one entity and the
// attributes read or written outside TavrineCookieManager. The texts name what is stored and stay as
// they are.
namespace UserRecordNames {

inline constexpr const char* kModel = "UserInfoModel";
inline constexpr const char* kEntity = "UserInfo";
inline constexpr const char* kCallbackUrl = "e_callback_url";
inline constexpr const char* kVsid = "e_vsid";

}  // namespace UserRecordNames

#pragma once

// User-defaults keys that more than one class or source file reads or writes, each written once here.
// The texts are the stored keys and stay exactly as they are, whatever their spelling: a changed key
// would lose what earlier runs stored.
namespace UserDefaultsKeys {

// "complete" once the ad id is registered with the game site, or there was nothing to register.
inline constexpr const char* kRegistAdId = "udRegistAdId";

}  // namespace UserDefaultsKeys

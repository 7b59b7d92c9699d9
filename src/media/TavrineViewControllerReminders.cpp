/*
 * Turns a page's parameters into reminder requests. Each of the three set methods works out a
 * delay, a message table and a character, and passes them through the private-style helper
 * setNotice, which adds the default names from the settings before LocalReminder takes over. When
 * a parameter that decides the delay or the table is missing or unsuitable, the method makes no
 * request, and a reminder set earlier is left as it was.
 */
#include <optional>
#include <string>

#include "game/TavrineViewController.h"
#include "media/LocalReminder.h"

namespace {

// Keeps an absent key (none) apart from a present but empty one (""); the choice of the festival
// texts depends on that difference.
std::optional<std::string> valueOf(const StringDictionary& params, const std::string& key) {
    const auto found = params.find(key);
    return found == params.end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace

std::string TavrineViewController::getLocalNotificationOnOff() {
    return LocalReminder::getLocalNotificationOnOff();
}

// The festival's own texts serve a page that names a festival character, even an empty one.
void TavrineViewController::setStaminaRecoveryNotice(const StringDictionary& params) {
    const auto interval = valueOf(params, "StaminaRecoveryTimeInterval");
    if (!interval)
        return;
    const std::int32_t delay = LocalReminder::staminaDelay(*interval);
    const auto festival = valueOf(params, "FesCharaId");
    const StringDictionary& table =
        festival ? settings_.fesStaminaRecovery : settings_.originalStaminaRecovery;
    // The character must come from the same side as the table, because the table is searched by
    // this id. With "FesCharaId" present, "OriginalCharaId" is not looked at.
    const auto charaId = festival ? festival : valueOf(params, "OriginalCharaId");
    setNotice(charaId, valueOf(params, "HeroinName"), delay, table, LocalReminder::kStaminaKind);
}

void TavrineViewController::setEndClearNotice(const StringDictionary& params) {
    // Types "1" and "2" take the normal texts, "3" and "4" the happy ones. Any other value, or a
    // missing one, leaves the table null and sets nothing.
    const auto branch = valueOf(params, "StoryBranchType").value_or("");
    const StringDictionary* table = nullptr;
    if (branch == "1" || branch == "2")
        table = &settings_.normalEndclear;
    else if (branch == "3" || branch == "4")
        table = &settings_.happyEndclear;
    if (table)
        setNotice(valueOf(params, "CharaId"), valueOf(params, "HeroinName"), LocalReminder::kEndClearDelay,
                  *table, LocalReminder::kEndClearKind);
}

void TavrineViewController::setBirthdayNotice(const StringDictionary& params) {
    // A missing birthday is passed on as "", which names no day and so gives no delay.
    const auto delay = LocalReminder::birthdayDelay(valueOf(params, "HeroinBirthday").value_or(""));
    if (delay)
        setNotice(valueOf(params, "CharaId"), valueOf(params, "HeroinName"), *delay, settings_.birthday,
                  LocalReminder::kBirthdayKind);
}

void TavrineViewController::setNotice(const std::optional<std::string>& charaId,
                                      const std::optional<std::string>& heroinName, std::int32_t delay,
                                      const StringDictionary& table, const std::string& kind) {
    LocalReminder::setNotice(charaId, heroinName, delay, table, settings_.defaultHeroinName, kind);
}

std::optional<std::string> TavrineViewController::convertLocalNotificationMessage(
    const std::optional<std::string>& text, const std::string& charaId,
    const std::optional<std::string>& heroinName) const {
    return LocalReminder::convertLocalNotificationMessage(text, charaId, heroinName,
                                                          settings_.defaultHeroinName);
}

void TavrineViewController::setLocalNotification(const std::string& kind) {
    LocalReminder::setLocalNotification(kind);
}

#include "game/TavrineViewController.h"
#include "net/CoreDataManager.h"
#include "net/TavrineCookieManager.h"
#include "net/UserRecordNames.h"

// The record follows the "vsid" cookie whenever the cookie holds a value the record does not; a record
// that never stored one counts as different. Without a row there is nothing to write, but the store is
// saved all the same, as every writer of the record does.
void TavrineViewController::saveVsid() {
    TavrineCookieManager& cookies = TavrineCookieManager::sharedManager();
    const std::string current = cookies.getVsidFromCookie();
    if (current.empty() || cookies.getVsid() == current)
        return;
    CoreDataManager& store = CoreDataManager::getInstance(UserRecordNames::kModel);
    const auto rows = store.selectWhere(UserRecordNames::kEntity, std::nullopt);
    if (rows && !rows->empty() && rows->front())
        rows->front()->setValueForKey(current, UserRecordNames::kVsid);
    store.save();
}

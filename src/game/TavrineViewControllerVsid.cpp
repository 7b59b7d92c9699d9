#include "game/TavrineViewController.h"
#include "net/CoreDataManager.h"
#include "net/TavrineCookieManager.h"

namespace {

constexpr const char* kUserRecordModel = "UserInfoModel";
constexpr const char* kUserRecordEntity = "UserInfo";
constexpr const char* kVsidAttribute = "e_vsid";

}  // namespace

// The record follows the "vsid" cookie whenever the cookie holds a value the record does not; a record
// that never stored one counts as different. Without a row there is nothing to write, but the store is
// saved all the same, as every writer of the record does.
void TavrineViewController::saveVsid() {
    TavrineCookieManager& cookies = TavrineCookieManager::sharedManager();
    const std::string current = cookies.getVsidFromCookie();
    if (current.empty() || cookies.getVsid() == current)
        return;
    CoreDataManager& store = CoreDataManager::getInstance(kUserRecordModel);
    const auto rows = store.selectWhere(kUserRecordEntity, std::nullopt);
    if (rows && !rows->empty() && rows->front())
        rows->front()->setValueForKey(current, kVsidAttribute);
    store.save();
}

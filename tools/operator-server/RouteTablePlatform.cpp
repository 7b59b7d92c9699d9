/*
 * Registers the platform server's paths and builds their replies, most of them small JSON objects
 * and the rest pages filled from templates. The handlers are lambdas stored by path, and the
 * longer ones hand over to member functions further down. Handlers that start or recover a session
 * set no cookies themselves: they attach a finish callback that judges the JSON as it stands when
 * the callback runs. The notice handler first asks the purchase desk for a scripted answer and
 * falls back to success.
 */
#include <glib.h>

#include "DemoPlayer.h"
#include "RouteTable.h"

namespace {

// The app's own version is 1.1.0; a browser version below it keeps the app from opening the browser.
const char* const kServerVersion = "1.1.0";

// A started or recovered session gets its cookies only when the answer that is finally sent reports
// success, so a fault that turns the answer into a failure also withholds the session.
std::function<void(Reply&)> grantSession(std::string snsId, bool recovery) {
    // Both values are captured by copy, because the callback runs after the handler that created
    // it has returned.
    return [snsId, recovery](Reply& reply) {
        if (!reply.json)
            return;
        const nlohmann::json& answer = *reply.json;
        // A missing member reads as "", so an answer without a status or with an empty call_back
        // fails here. An answer changed to status "1" therefore sends no cookies.
        bool ok =
            RouteTable::textOf(answer, "status") == "0" && !RouteTable::textOf(answer, "call_back").empty();
        if (recovery)
            ok = ok && RouteTable::textOf(answer, "recovery_status") == "1";
        if (!ok)
            return;
        // The id in the final answer wins over the captured one, so the cookies name the player
        // the app is told about. The captured id serves only when the answer's sns_id is no valid
        // id.
        std::string answered = RouteTable::textOf(answer, "sns_id");
        auto cookies = DemoPlayer::sessionCookies(DemoPlayer::isSnsId(answered) ? answered : snsId);
        reply.setCookies.insert(reply.setCookies.end(), cookies.begin(), cookies.end());
    };
}

}  // namespace

// Handlers that capture this keep a pointer to the table, so the table must stay at its address
// while they can be called. Assigning through [] means that a path registered twice keeps its
// later handler.
void RouteTable::addPlatformRequests() {
    auto& routes = platform_.exact;
    routes["/ios_app/session_check"] = [](const Request& request) {
        // Only the presence of the cookies counts, not their values. Here "1" means that a session
        // exists, unlike the answers in which "0" reports success.
        return jsonReply({{"status", request.cookie("TVX_LOGIN_SESSION").empty() ? "0" : "1"},
                          {"member_status", request.cookie("CakeCookie[guest_uid]").empty() ? "0" : "1"}});
    };
    routes["/ios_app/pop_up_request"] = [](const Request&) {
        // These ids are the ones popupPage has notice templates for, so a new id needs a change in
        // both places.
        return jsonReply({{"status", "0"}, {"pop_up_id", nlohmann::json::array({"101", "102", "103"})}});
    };
    routes["/ios_app/appStartingNotify"] = [](const Request& request) {
        return jsonReply({{"log_flag", "0"}, {"sns_id", DemoPlayer::snsIdOf(request)}});
    };
    routes["/ios_app/terminalRegistRequest"] = [](const Request& request) {
        return jsonReply({{"status", request.param("terminal_key").empty() ? "1" : "0"}});
    };
    routes["/ios_app/appVersionCheck"] = [](const Request&) {
        // A browser_version of "0" lies below 1.1.0, so the app does not open the browser.
        return jsonReply({{"version", kServerVersion}, {"browser_version", "0"}, {"update_type", "0"}});
    };
    routes["/ios_app/download_file_version_request"] = [this](const Request&) {
        auto versions = content_.versions();
        return versions ? jsonReply(*versions)
                        : serverError("The version list settings/versions.json is missing.");
    };
    routes["/ios_app/maintenance_check"] = [](const Request&) {
        return jsonReply({{"status", "0"}, {"message", ""}});
    };
    routes["/ios_app/pop_up_display"] = [this](const Request& request) { return popupPage(request); };
    routes["/ios_app/charge_start_history"] = [](const Request&) { return jsonReply({{"status", "0"}}); };
    // This answer goes through nativeReply and so carries the release flags, which the plain
    // jsonReply answers around it lack.
    routes["/ios_app/problem_report"] = [this](const Request&) { return nativeReply({{"status", "0"}}); };
    routes["/charge/max_retry_notify"] = [this](const Request& request) { return maxRetryNotice(request); };
}

// The player id is derived from the device key in each handler, so one key leads to the same
// player whether the app confirms, starts or recovers.
void RouteTable::addPlatformSessions() {
    auto& routes = platform_.exact;
    routes["/ios_app/recovery_confirm_request"] = [](const Request& request) {
        std::string key = request.param("phone_identifier_key");
        // Without a device key there is no player to name, so the answer is status "1" alone, with
        // no sns_id.
        if (key.empty())
            return jsonReply({{"status", "1"}});
        return jsonReply(
            {{"status", "0"}, {"confirm_status", "1"}, {"sns_id", DemoPlayer::snsIdForDevice(key)}});
    };
    routes["/ios_app/gameStartRequest"] = [](const Request& request) {
        std::string snsId = DemoPlayer::snsIdForDevice(request.param("phone_identifier_key"));
        Reply reply =
            jsonReply({{"status", "0"}, {"call_back", request.siteUrl + "/mypage/top"}, {"sns_id", snsId}});
        // The callback is only attached here. It needs the final status and call_back, which a
        // fault switch may still change.
        reply.finish = grantSession(snsId, false);
        return reply;
    };
    // Without the recovery-data switch the device has nothing to recover.
    routes["/ios_app/recovery_request"] = [](const Request& request) {
        std::string snsId = DemoPlayer::snsIdForDevice(request.param("phone_identifier_key"));
        Reply reply = jsonReply({{"status", "0"},
                                 {"recovery_status", "0"},
                                 {"call_back", request.siteUrl + "/mypage/top"},
                                 {"sns_id", snsId}});
        // The normal recovery_status is "0", so this callback grants nothing until a switch
        // changes that member to "1"; status and call_back already meet its conditions.
        reply.finish = grantSession(snsId, true);
        return reply;
    };
}

void RouteTable::addPlatformPages() {
    addPages(platform_,
             {
                 {"/ios_app/transferStartRequest", "transfer_start", "データ引継", ""},
                 {"/ios_app/transferTop", "transfer_top", "データ引継設定", ""},
                 {"/contact/showTopContact", "contact", "お問い合わせ", ""},
                 {"/pages/leadlink2_ios", "recommend", "おすすめアプリ", ""},
                 {"/agreement/listDeviceAvailable", "generic", "対応端末",
                  "iOS 5.1 以降の iPhone、iPod touch、iPad でご利用いただけます。"},
                 {"/agreement/showRules", "generic", "利用規約",
                  "本サービスをご利用いただく前に、この利用規約をお読みください。（デモ）"},
                 {"/agreement/showCommercialTransaction", "generic", "特定商取引法に基づく表記",
                  "販売価格はアイテム購入画面に表示されます。（デモ）"},
                 {"/agreement/showPrivacyPolicy", "generic", "プライバシーポリシー",
                  "お預かりした情報はゲームの提供のためにのみ利用します。（デモ）"},
                 {"/mypage/showTop", "generic", "プラットフォーム マイページ",
                  "アプリではスタートページが開きます。"},
                 {"/member/showTop", "generic", "会員トップ", "アプリではスタートページが開きます。"},
             });
    // The start page is registered apart from the list because it adds restored session cookies
    // after the page is built, behind those the page may have set.
    platform_.exact["/ios_app/showApp"] = [this](const Request& request) {
        Reply reply = page(request, "platform_start", {{"title", "クオルロ～Crystal Court～"}});
        auto restored = DemoPlayer::restoredSessionCookies(request);
        reply.setCookies.insert(reply.setCookies.end(), restored.begin(), restored.end());
        return reply;
    };
    platform_.exact["/ios_app/transferLogin"] = [this](const Request& request) {
        return transferLogin(request);
    };
}

// Status "0" is the final answer that lets the app finish the purchase; a scripted "1" asks it to send the
// notice again.
Reply RouteTable::maxRetryNotice(const Request&) const {
    // Taking the answer uses it up, so this must happen once per notice. A second call would skip
    // a scripted entry.
    PurchaseDesk::Answer answer = desk_.takeNoticeAnswer();
    if (auto scripted = scriptedDelivery(answer))
        return *scripted;
    // Only a Status entry overrides the "0". Other kinds that get past scriptedDelivery count as
    // normal here.
    bool chosen = answer.kind == PurchaseDesk::Answer::Kind::Status;
    return nativeReply({{"status", chosen ? answer.value : "0"}});
}

// Three notices with their links; the id "199" names a notice whose page cannot be loaded: the connection
// closes without an answer.
Reply RouteTable::popupPage(const Request& request) const {
    std::string id = request.param("pop_up_id");
    // The id becomes part of a template name only after it matched one of three fixed values, so
    // request text cannot select another template.
    if (id == "101" || id == "102" || id == "103")
        return page(request, "popup_" + id, {{"title", "お知らせ"}});
    if (id == "199") {
        Reply reply;
        reply.refuse = true;
        return reply;
    }
    return page(request, "generic", {{"title", "お知らせ"}, {"text", "現在お知らせはありません。"}});
}

// The demo accepts any numeric transfer id with a non-empty password, so no password is built in; the id
// becomes the transferred player's id.
Reply RouteTable::transferLogin(const Request& request) const {
    std::string id = request.param("transfer_id");
    // isSnsId must pass before the id is placed in the command below, where it is not escaped.
    bool ok = DemoPlayer::isSnsId(id) && !request.param("password").empty();
    // The call_back is escaped because it is a value inside another query; its own reserved
    // characters would otherwise split the command.
    std::string target = ok ? "http://tavrine/transferStartResponse?status=0&call_back=" +
                                  escapeUriComponent(request.siteUrl + "/mypage/top") + "&sns_id=" + id
                            : "http://tavrine/transferStartResponse?status=1&call_back=&sns_id=";
    Reply reply = page(request, "transfer_result",
                       {{"title", "データ引継"},
                        {"target", target},
                        {"text", ok ? "認証に成功しました。" : "IDまたはパスワードに誤りがあります。"}});
    // This assignment replaces any cookies set by page, so an accepted transfer sends just the
    // session cookies of the transferred id.
    if (ok)
        reply.setCookies = DemoPlayer::sessionCookies(id);
    return reply;
}

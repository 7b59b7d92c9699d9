/*
 * Registers the game site's paths: native JSON calls, template pages, redirects, setting files,
 * sample images and the purchase round trip. The shop page gives each product a fresh charge id
 * and packs it into a purchase command whose call_back leads to the report handler. That handler
 * records the report, lets a scripted answer take precedence, and otherwise credits the charge
 * through the purchase desk, which remembers what was credited. Fixed paths go into the exact map,
 * while paths with a variable tail go into the prefix list.
 */
#include <glib.h>

#include "BuildSettings.h"
#include "DemoPlayer.h"
#include "FaultSwitches.h"
#include "RouteTable.h"

namespace {

// The prefix ends in a slash, so what follows it in a request path is the name of a setting file.
const char* const kSettingsPrefix = "/files/appli_downloads/iosapp/settings/";

}  // namespace

void RouteTable::addSiteRequests() {
    auto& routes = site_.exact;
    routes["/nativeapp/regist_device_time"] = [this](const Request&) {
        return nativeReply({{"result", "1"}});
    };
    routes["/nativeapp/get_user_status"] = [this](const Request&) { return nativeReply({{"status", "1"}}); };
    routes["/nativeapp/set_device_token"] = [this](const Request& request) {
        // Presence alone counts here: an empty device_token_id still gives "1". The regist_ad_id
        // handler differs, as it gives "0" for an empty accd.
        return nativeReply({{"result", request.params.count("device_token_id") != 0 ? "1" : "0"}});
    };
    routes["/nativeapp/regist_ad_id"] = [this](const Request& request) {
        return nativeReply({{"result", request.param("accd").empty() ? "0" : "1"}});
    };
    routes["/charge/callback"] = [this](const Request& request) { return purchaseReport(request); };
    routes["/img/sample.png"] = [this](const Request&) { return sampleImage("sample.png", "image/png"); };
    routes["/img/sample.gif"] = [this](const Request&) { return sampleImage("sample.gif", "image/gif"); };
    site_.prefixes.emplace_back(kSettingsPrefix,
                                [this](const Request& request) { return settingFile(request); });
}

void RouteTable::addSitePages() {
    addPages(site_,
             {
                 {"/mypage/top", "mypage_top", "マイページ", ""},
                 {"/page/help", "help", "ヘルプ", ""},
                 {"/page/app_control", "app_control", "アプリ連携", ""},
                 {"/history/buy", "history_buy", "購入履歴", ""},
                 {"/charge/complete", "charge_complete", "購入完了", ""},
                 {"/story/play", "story_play", "ストーリー", ""},
                 {"/mypage/detail_room", "generic", "ルーム", "あなたの部屋です。家具を並べ替えられます。"},
                 {"/salon/top", "generic", "サロン", "キャラクターとお話しできます。"},
                 {"/avatar_closet/lists", "generic", "クローゼット", "持っているアバターの一覧です。"},
                 {"/mate/lists", "generic", "仲間", "仲間の一覧です。"},
                 {"/album/menu", "generic", "アルバム", "アルバムの曲が流れます。"},
                 {"/album/movie", "generic", "アルバム ムービー", "ムービーの間は音楽が止まります。"},
                 {"/collection_sheet/avatar_lists", "generic", "コレクション", "集めたアバターの記録です。"},
                 {"/avatar_gacha/lists", "generic", "アバターガチャ", "新しいアバターが手に入ります。"},
                 {"/ranking/weekly_charm_list", "generic", "ランキング", "今週の魅力ランキングです。"},
                 {"/battle/top", "generic", "バトル", "バトルの曲が流れます。"},
                 {"/battle/movie", "generic", "バトル ムービー", "ムービーの間は音楽が止まります。"},
                 {"/story/result", "generic", "ストーリー結果", "物語が結末を迎えました。"},
                 {"/quest/top", "generic", "クエスト", "体力を使ってクエストに挑戦します。"},
                 {"/event/fes_top", "generic", "フェス", "フェス期間中は専用の体力で挑戦します。"},
                 {"/user_info/input", "generic", "ユーザー情報", "ニックネームと誕生日を登録できます。"},
                 {"/tutorial/story_start", "generic", "チュートリアル", "物語の始まりです。"},
             });
    site_.prefixes.emplace_back("/communication/lists/", [this](const Request& request) {
        return page(request, "generic", {{"title", "掲示板"}, {"text", "仲間と交流できる掲示板です。"}});
    });
    // The shop page is not in the list above because its buttons, with their charge ids, are built
    // anew for each request.
    site_.exact["/shop/top"] = [this](const Request& request) { return shopPage(request); };
    addSiteRedirects();
}

// Fixed redirects from the game site to the addresses the app's page-load decision treats specially, so
// that each can be reached the way a server sends a player there. They go nowhere else.
void RouteTable::addSiteRedirects() {
    // Each route below captures this lambda by copy, since the stored handlers outlive the
    // function that registers them.
    auto redirect = [](std::string to) {
        Reply reply;
        reply.status = 302;
        reply.headers.emplace_back("Location", std::move(to));
        return reply;
    };
    auto& routes = site_.exact;
    // platformUrl ends in a slash and siteUrl does not, which is why the paths joined to them here
    // and below start differently.
    routes["/redirect/platform_top"] = [redirect](const Request& request) {
        return redirect(request.platformUrl + "mypage/showTop");
    };
    routes["/redirect/battle"] = [redirect](const Request& request) {
        return redirect(request.siteUrl + "/battle/top");
    };
    // The Location here is an app command rather than a web address, so an ordinary HTTP client
    // cannot follow it.
    routes["/redirect/app_control"] = [redirect](const Request& request) {
        return redirect("link:app_control@url=" + request.siteUrl + "/page/help");
    };
    // The app_id comes from the request and is escaped, so that a "&" in it cannot add a parameter
    // to the new address.
    routes["/redirect/transfer_start"] = [redirect](const Request& request) {
        return redirect(request.platformUrl +
                        "ios_app/transferStartRequest?app_id=" + escapeUriComponent(request.param("app_id")));
    };
}

// One button per product the app sells, each the purchase command with a charge id of its own.
Reply RouteTable::shopPage(const Request& request) const {
    std::string buttons;
    for (const auto& product : BuildSettings::kPurchaseProducts) {
        // nextChargeId runs once per product and page load, so opening the shop twice offers the
        // same products under new charge ids.
        nlohmann::json purchase = {
            {"u_charge_info_id", content_.nextChargeId()},
            {"sns_id", DemoPlayer::snsIdOf(request)},
            {"product_id", product.productId},
            {"call_back", escapeUriComponent(request.siteUrl + "/charge/callback")},
        };
        std::string json = purchase.dump();
        // GLib allocates the encoded text, so it is copied into a string and then released with
        // g_free.
        gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(json.data()), json.size());
        std::string payload = base64;
        g_free(base64);
        // A "+" in a query can be read as a space, so "_" travels in its place. Standard Base64
        // has no "_", so the reader can turn it back without loss.
        for (char& c : payload)
            c = c == '+' ? '_' : c;
        buttons +=
            DemoContent::fillTemplate("<a class=\"button\" href=\"{{href}}\">{{name}} ¥{{price}}</a>\n",
                                      {{"href", "http://tavrine/chargeRequest?send_data=" + payload},
                                       {"name", product.name},
                                       {"price", product.price}});
    }
    return page(request, "shop_top", {{"title", "ショップ"}, {"products", buttons}});
}

// Settlement "0" is a purchase: the first report of a charge credits it and gets result "1", a later one
// (sent again after an answer that was lost) gets "2" and credits nothing. A cancelled one gets "2" and
// any other failure "3", each with the page the app opens next. A report that cannot be read gets status
// "2". Scripted answers (PurchaseDesk) come first.
Reply RouteTable::purchaseReport(const Request& request) const {
    auto report = PurchaseDesk::readSendData(request.body);
    const std::string chargeId = report ? textOf(*report, "u_charge_info_id") : "";
    // The report is counted before an answer is chosen, so one whose answer is then dropped or
    // left hanging still shows in the ledger.
    if (report)
        desk_.noteReport(chargeId);
    // An entry is taken even for a report that could not be read, so such a report also moves the
    // script forward.
    PurchaseDesk::Answer answer = desk_.takeReportAnswer();
    if (auto scripted = scriptedDelivery(answer))
        return *scripted;
    // A scripted status ends the matter before any credit, so the charge is still open when the
    // app reports it again.
    if (answer.kind == PurchaseDesk::Answer::Kind::Status)
        return nativeReply({{"status", answer.value}, {"result", "0"}, {"call_back", ""}});
    if (!report)
        return nativeReply({{"status", "2"}, {"result", "0"}, {"call_back", ""}});
    const std::string settlement = textOf(*report, "settlement_status");
    // The id is escaped for its place in the page's query, then the whole address is escaped as a
    // value of the answer. An id "a b" becomes "a%20b" and then "a%2520b"; one unescape gives a
    // usable address.
    const std::string complete = escapeUriComponent(
        request.siteUrl + "/charge/complete?u_charge_info_id=" + escapeUriComponent(chargeId));
    const std::string shop = escapeUriComponent(request.siteUrl + "/shop/top");
    // A scripted result credits the charge only for settlement "0" with result "1" or "5". After a
    // scripted "4" the charge stays uncredited, so the next normal report of it still gets "1".
    if (answer.kind == PurchaseDesk::Answer::Kind::Result) {
        if (settlement == "0" && (answer.value == "1" || answer.value == "5"))
            desk_.credit(chargeId);
        return nativeReply(
            {{"status", "0"}, {"result", answer.value}, {"call_back", settlement == "0" ? complete : shop}});
    }
    if (settlement == "0") {
        // credit both records the charge and tells whether it was new, so it must be called just
        // once per report.
        const bool first = desk_.credit(chargeId);
        return nativeReply({{"status", "0"}, {"result", first ? "1" : "2"}, {"call_back", complete}});
    }
    // A settlement of "1" gives "2"; another value, such as "3" or a missing one, gives "3".
    return nativeReply({{"status", "0"}, {"result", settlement == "1" ? "2" : "3"}, {"call_back", shop}});
}

Reply RouteTable::settingFile(const Request& request) const {
    std::string path = FaultSwitches::normalizePath(request.path);
    // Only the last path segment is used, so ".../settings/footer_pattern_url.txt" asks for
    // "footer_pattern_url.txt". If no slash is found, rfind gives npos, adding 1 wraps to 0 and
    // the whole text is the name.
    std::string name = path.substr(path.rfind('/') + 1);
    auto text = content_.settingFile(name);
    if (!text)
        return notFound();
    Reply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = std::move(*text);
    return reply;
}

// The name comes from the two image routes, not from the request, so it can be joined to the
// folder as it is.
Reply RouteTable::sampleImage(const std::string& name, const std::string& contentType) const {
    auto bytes = content_.readFile("img/" + name);
    if (!bytes)
        return notFound();
    Reply reply;
    reply.contentType = contentType;
    reply.body = std::move(*bytes);
    return reply;
}

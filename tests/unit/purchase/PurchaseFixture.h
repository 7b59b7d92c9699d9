#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "net/CoreDataManager.h"
#include "platform/fake/FakeProgressOverlay.h"
#include "platform/fake/FakeStore.h"
#include "unit/game/CommandsFixture.h"

namespace purchase_test {

using game_test::kPf;
using game_test::kSite;
using game_test::kStartPage;

inline constexpr const char* kDia100 = "jp.quarlo.dia100";
inline constexpr const char* kDia900 = "jp.quarlo.dia900";
inline constexpr const char* kCallback = "http%3A%2F%2Fsite.example%2Fcharge%2Fcallback";
inline constexpr const char* kReportUrl = "http://site.example/charge/callback/";
inline constexpr const char* kChargeStartUrl = "http://pf.example/ios_app/charge_start_history";
inline constexpr const char* kNoticeUrl = "http://pf.example/charge/max_retry_notify";
inline constexpr const char* kProblemReportUrl = "http://pf.example/ios_app/problem_report";

// The purchase command's payload as the game site writes it: Base64 of the JSON text with "_" for "+".
inline std::string payloadOf(const std::string& json) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(json.data()), json.size());
    std::string text = encoded;
    g_free(encoded);
    for (char& c : text)
        c = c == '+' ? '_' : c;
    return text;
}

inline std::string commandFor(const std::string& json) {
    return "http://tavrine/chargeRequest?send_data=" + payloadOf(json);
}

inline std::string purchaseJson(const std::string& product = kDia100, const std::string& charge = "c-1") {
    return nlohmann::json{{"u_charge_info_id", charge},
                          {"sns_id", "12345678"},
                          {"product_id", product},
                          {"call_back", kCallback}}
        .dump();
}

// The JSON of a purchase report body: "send_data=", Base64 with CR LF breaks and "_" for "+".
inline nlohmann::json reportOf(const std::string& body) {
    std::string text;
    for (char c : body.substr(std::string("send_data=").size()))
        if (c != '\r' && c != '\n')
            text += c == '_' ? '+' : c;
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    std::string json(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return nlohmann::json::parse(json, nullptr, false);
}

// The game screen on the start page of a player with a user record, a store that sells two products and
// the progress overlay, ready for a purchase command from the page.
class PurchaseFixture : public game_test::CommandsFixture {
  protected:
    static platform::fake::FakePlatformOptions withSystem(const std::string& version) {
        auto options = phone4Inch();
        options.withSystemVersion(version);
        return options;
    }

    explicit PurchaseFixture(platform::fake::FakePlatformOptions options = phone4Inch())
        : CommandsFixture(std::move(options)),
          overlay(fakes.provide<platform::fake::FakeProgressOverlay>(&platform::Services::progressOverlay)) {
        store().setProducts(
            {{kDia100, "120", "ja_JP", "100ダイヤ"}, {kDia900, "1080", "ja_JP", "900ダイヤ"}});
        addUserRecord();
        // The ad id and the device token count as registered and the footer as released for good, so
        // that the pages a purchase ends on start no native request of their own.
        defaults().setString("udRegistAdId", "complete");
        defaults().setString("udForceDeviceTokenidRequest", "ver1.0");
        defaults().setBool("udFutterButtonStatus", true);
    }

    platform::fake::FakeStore& store() { return fakes.app().store(); }
    CoreDataManager& records() { return CoreDataManager::getInstance("UserInfoModel"); }
    void addUserRecord() {
        records().newEntity("UserInfo");
        records().save();
    }
    std::optional<std::string> stored(const std::string& attribute) {
        const auto rows = records().selectWhere("UserInfo", std::nullopt);
        return rows && !rows->empty() ? rows->front()->valueForKey(attribute) : std::nullopt;
    }

    // Runs everything due, the web view's loads included.
    void run() { settle(); }
    // The page gives the purchase command; the store and the requests then go as far as they can.
    void command(const std::string& json = purchaseJson()) {
        navigate(commandFor(json));
        run();
    }
    // The open request to the address, answered with the body.
    void answer(const std::string& urlPrefix, const std::string& body) {
        const auto index = loader().findRequest(urlPrefix, true);
        ASSERT_TRUE(index) << "no open request to " << urlPrefix;
        ASSERT_TRUE(loader().respond(*index, 200, body));
        run();
    }
    void failRequest(const std::string& urlPrefix) {
        const auto index = loader().findRequest(urlPrefix, true);
        ASSERT_TRUE(index) << "no open request to " << urlPrefix;
        ASSERT_TRUE(loader().fail(*index, platform::UrlError::NotConnectedToInternet));
        run();
    }
    bool isOpen(const std::string& urlPrefix) { return loader().findRequest(urlPrefix, true).has_value(); }
    std::size_t sentTo(const std::string& url) {
        std::size_t count = 0;
        for (const auto& sent : loader().requests())
            count += sent.request.url == url ? 1 : 0;
        return count;
    }
    std::vector<nlohmann::json> reports() {
        std::vector<nlohmann::json> out;
        for (const auto& sent : loader().requests())
            if (sent.request.url == kReportUrl)
                out.push_back(reportOf(sent.bodyText()));
        return out;
    }
    std::string lastBodyTo(const std::string& url) {
        std::string body;
        for (const auto& sent : loader().requests())
            if (sent.request.url == url)
                body = sent.bodyText();
        return body;
    }
    // A command through the charge-start history, answered, up to the first report.
    void purchaseUpToTheReport(const std::string& json = purchaseJson()) {
        command(json);
        answer(kChargeStartUrl, R"({"status":"0"})");
    }
    std::string actionType() { return defaults().stringForKey("udActionType").value_or("<none>"); }
    std::string responseType() { return defaults().stringForKey("udResponseType").value_or("<none>"); }

    platform::fake::FakeProgressOverlay& overlay;
};

}  // namespace purchase_test

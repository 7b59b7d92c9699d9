#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/Files.h"
#include "platform/fake/FakeAppServices.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"
#include "support/FakePlatformTest.h"
#include "title/MaterialDLViewController.h"

namespace download_test {

inline constexpr const char* kPf = "http://pf.example/";
inline constexpr const char* kSite = "http://site.example";
inline const std::string kVersionUrl = std::string(kPf) + "ios_app/download_file_version_request";
inline const std::string kFilesUrl = std::string(kSite) + "/files/appli_downloads/iosapp/settings/";

using Dictionary = std::map<std::string, std::string>;

// The seven version keys, the overall switch first.
inline std::vector<std::string> versionKeys() {
    const auto& keys = MaterialDLViewController::versionKeys();
    return {keys.begin(), keys.end()};
}

// Every version key with the same value.
inline Dictionary everyVersion(const std::string& value) {
    Dictionary versions;
    for (const auto& key : versionKeys())
        versions[key] = value;
    return versions;
}

template <typename Map>
Map with(Map base, const Map& changes) {
    for (const auto& [key, value] : changes)
        base[key] = value;
    return base;
}

// The body of a good list download.
inline std::string validList(const std::string& name) {
    return "name=" + name + "\nsecond=line\n";
}

inline std::string toJson(const Dictionary& versions) {
    std::string json = "{";
    for (const auto& [key, value] : versions)
        json += (json.size() > 1 ? ",\"" : "\"") + key + "\":\"" + value + "\"";
    return json + "}";
}

// The download screen as the application delegate makes it: the root of a key window, optionally under
// the loading alert of a launch-time session check.
class DownloadTestFixture : public platform::fake::FakePlatformTest {
  protected:
    explicit DownloadTestFixture(platform::fake::FakePlatformOptions options = defaultOptions())
        : FakePlatformTest(std::move(options)), app(fakes.app()) {
        loader().setTimeoutsEnabled(false);
        delegate = std::make_unique<AppDelegate>();
        delegate->setAppId("17");
        delegate->setTvxPfUrl(kPf);
        delegate->setSiteUrl(kSite);
    }
    ~DownloadTestFixture() override {
        delegate.reset();
        platform::ui::Animator::shared().reset();
    }

    static std::string folder() { return MaterialDLViewController::downloadsDirectory(); }
    static void putFile(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(platform::Files::writeAtomically(folder() + "/" + name, bytes));
    }
    static std::optional<std::string> fileText(const std::string& name) {
        return platform::Files::read(folder() + "/" + name);
    }
    void storeVersions(const Dictionary& versions) {
        for (const auto& [key, value] : versions)
            defaults().setString(key, value);
    }

    void start(bool withLoadingAlert = false) {
        if (withLoadingAlert)
            delegate->showDataLoadingView();
        delegate->startDownloadView();
        fakes.runUntilIdle();
    }
    MaterialDLViewController& screen() { return *delegate->materialDLViewController(); }

    std::optional<std::size_t> openRequest(const std::string& prefix) {
        return loader().findRequest(prefix, true);
    }
    void answerVersions(const std::string& body) {
        const auto index = openRequest(kVersionUrl);
        ASSERT_TRUE(index);
        loader().respond(*index, 200, body);
        fakes.runUntilIdle();
    }
    // Answers the file downloads one by one, with the body given for the name or a valid list; gives the
    // names in the order they were asked for. A name mapped to std::nullopt fails its connection.
    std::vector<std::string> serveFiles(
        const std::map<std::string, std::optional<std::string>>& bodies = {}) {
        std::vector<std::string> asked;
        while (const auto index = openRequest(kFilesUrl)) {
            const std::string name = loader().request(*index).request.url.substr(kFilesUrl.size());
            asked.push_back(name);
            const auto body = bodies.find(name);
            if (body == bodies.end())
                loader().respond(*index, 200, validList(name));
            else if (body->second)
                loader().respond(*index, 200, *body->second);
            else
                loader().fail(*index, platform::UrlError::NotConnectedToInternet);
            fakes.runUntilIdle();
        }
        return asked;
    }

    bool titleShown() {
        platform::ui::ViewController* presented = screen().presentedViewController();
        return presented && presented->className() == "AppTopViewController";
    }
    // The title screen appears the given seconds from now, not before.
    void expectTitleAfter(double seconds) {
        EXPECT_FALSE(titleShown());
        fakes.advance(seconds - 0.05);
        EXPECT_FALSE(titleShown()) << "shown before " << seconds << " s";
        fakes.advance(0.1);
        EXPECT_TRUE(titleShown()) << "not shown after " << seconds << " s";
    }

    std::vector<platform::Alert> shownAlerts() { return alerts().alerts(); }

    platform::fake::FakeAppServices& app;
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace download_test

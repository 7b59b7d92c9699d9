/*
 * Gives each test its own folder, server and driver, and the steps that lead to the title screen.
 * startServer has to come before startDriver, which takes both URLs from the running server. The
 * driver's state stays on disk under the data folder, so a test can quit the driver, read the
 * files and launch again on the same state.
 */
#include "e2e/support/E2eTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace e2e {

// Both lists are in alphabetical order, the order downloadedFiles gives.
const std::vector<std::string> kDownloadNames = {
    "album_music_play_url.txt", "battle_music_play_url.txt", "footer_pattern_url.txt",
    "local_push_message.txt",   "music_stop_url.txt",        "settings.txt",
};
const std::vector<std::string> kListNames = {
    "album_keywords_list.txt",     "battle_keywords_list.txt", "footer_pattern_list.txt",
    "local_push_message_list.txt", "settings_list.txt",        "stop_keywords_list.txt",
};

void E2eTest::SetUp() {
    dataDir_ = folder_ / "data";
}

void E2eTest::TearDown() {
    // The driver goes first, so that it never outlives the server it talks to.
    driver_.reset();
    server_.reset();
}

void E2eTest::startServer(const std::vector<std::string>& arguments) {
    server_ = std::make_unique<testsupport::OperatorServerProcess>(folder_.path(), arguments);
    ASSERT_TRUE(server_->running()) << "the operator server did not start";
}

DriverProcess& E2eTest::startDriver(const std::vector<std::string>& arguments) {
    // The new process is created before the old one is released, so a relaunch on the same folder
    // needs quitDriver first.
    driver_ =
        std::make_unique<DriverProcess>(dataDir_, server_->platformUrl(), server_->siteUrl(), arguments);
    return *driver_;
}

void E2eTest::quitDriver() {
    EXPECT_EQ(driver_->quit(), 0) << "the driver did not exit cleanly";
    driver_.reset();
}

nlohmann::json E2eTest::userDefaults() const {
    std::ifstream file(dataDir_ + "/Library/Preferences/UserDefaults.json");
    std::stringstream text;
    text << file.rdbuf();
    // A missing file reads as empty text, which does not parse and so becomes the empty object.
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    return parsed.is_object() ? parsed : nlohmann::json::object();
}

std::vector<std::string> E2eTest::downloadedFiles() const {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code a missing folder gives an empty list instead of an exception.
    for (const auto& entry :
         std::filesystem::directory_iterator(dataDir_ + "/Library/Caches/downloads", error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

int E2eTest::countRequests(const std::string& pathEnd) const {
    const auto lines = requests();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        // The length check keeps the subtraction from wrapping below zero. For "site /img/a" (11
        // characters) and "/img/a" (6) the comparison starts at 5 and matches; a path with a query
        // after that text would not.
        return line.size() >= pathEnd.size() &&
               line.compare(line.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0;
    }));
}

void E2eTest::reachTitleButtons() {
    const auto notes = driver_->command("tree");
    ASSERT_EQ(Answers::frontScreen(notes), "AppTopViewController") << notes.dump();
    const auto touch = driver_->command("tap tag:1");
    ASSERT_TRUE(touch.value("ok", false)) << touch.dump();
    const auto title = driver_->command("tree");
    const auto button = Answers::view(title, "AppTopViewController", "nextButton");
    ASSERT_FALSE(button.is_null()) << title.dump();
    // A button that is present but still faded fails here, as does one without an alpha, which
    // counts as 0.
    ASSERT_EQ(button.value("alpha", 0.0), 1.0) << title.dump();
}

nlohmann::json E2eTest::tapStart() {
    const auto tap = driver_->command("tap nextButton");
    // Not an ASSERT, since those cannot be used in a function that returns a value; the tree is
    // fetched even after a failed tap.
    EXPECT_TRUE(tap.value("ok", false)) << tap.dump();
    return driver_->command("tree");
}

}  // namespace e2e

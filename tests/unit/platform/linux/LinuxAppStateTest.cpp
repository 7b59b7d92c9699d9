/*
 * Covers the application state kept in files: scheduled notifications, the tracking log and the
 * photo album, along with the object that supplies these services. Tests usually write through one
 * object and then read the file, or open a second object on the same folder, as a new run of the
 * app would. All of them share the fixture's loop, whose clock decides when notifications are due
 * and whose turns deliver presentations and album answers. The temporary folder keeps each test's
 * files apart.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/linux/LinuxAppServices.h"
#include "platform/linux/LinuxRunLoop.h"
#include "support/TempFolder.h"
#include "unit/platform/linux/ImageBytes.h"

using namespace platform;
using testsupport::modeOf;

namespace {

std::vector<std::string> linesOf(const std::string& path) {
    // A file that cannot be opened gives no lines, the same as an empty one. A last line without a
    // newline still counts as a line, which the damaged log test relies on.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The fire date is an absolute time on the loop's clock, so callers add their delay to loop.now().
// The kind goes into both the text and the user info, which makes two reminders unequal and lets a
// presenter tell them apart.
LocalNotification reminder(double fireDate, const std::string& kind) {
    LocalNotification n;
    n.fireDate = fireDate;
    n.alertBody = "スタミナが回復しました " + kind;
    n.alertAction = "Open";
    n.soundName = LocalNotification::kDefaultSoundName;
    n.applicationIconBadgeNumber = 1;
    n.userInfo = {{"LOCAL_NOTIF_KEY", kind}};
    return n;
}

struct StateFixture : ::testing::Test {
    // Starts with the fast clock, so runUntilIdle() also reaches timers hours ahead.
    LinuxRunLoop loop{true};
    testsupport::TempFolder folder;
    std::string preferences = folder / "Library/Preferences";
};

}  // namespace

TEST_F(StateFixture, LocalNotificationsSurviveAReopenInAPrivateFile) {
    // A fire date with a fraction must come back equal, or cancelling a listed notification would miss.
    const auto later = reminder(loop.now() + 3600.123456789, "1");
    const auto sooner = reminder(loop.now() + 60.5, "2");
    {
        // The scope ends this center before the next one opens, so the list below can only have
        // come from the file.
        LinuxLocalNotificationCenter center(loop, preferences);
        center.scheduleLocalNotification(later);
        center.scheduleLocalNotification(sooner);
        EXPECT_EQ(modeOf(center.filePath()), 0600);
    }
    LinuxLocalNotificationCenter reopened(loop, preferences);
    // The order is that of scheduling, not of the fire dates: the later one was added first and
    // stays first.
    EXPECT_EQ(reopened.scheduledLocalNotifications(), (std::vector<LocalNotification>{later, sooner}));
    // Cancelling works by equality with a notification read back from the file, so every field has
    // to survive the round trip unchanged.
    reopened.cancelLocalNotification(reopened.scheduledLocalNotifications().front());
    // A third center reads the file afresh, which shows that the cancellation was written and not
    // just dropped from memory.
    EXPECT_EQ(LinuxLocalNotificationCenter(loop, preferences).scheduledLocalNotifications(),
              (std::vector<LocalNotification>{sooner}));
}

TEST_F(StateFixture, DueNotificationsGoToThePresenterOnTheClockAndLeaveTheFile) {
    {
        LinuxLocalNotificationCenter center(loop, preferences);
        center.scheduleLocalNotification(reminder(loop.now() + 30, "1"));
        center.scheduleLocalNotification(reminder(loop.now() + 7200, "3"));
    }
    // No center exists at this point, so the notification due after 30 seconds is 10 seconds late
    // when the next one opens.
    loop.advance(40);  // the first falls due while the app is not running
    LinuxLocalNotificationCenter center(loop, preferences);
    std::vector<std::string> presented;
    center.setPresenter(
        [&](const LocalNotification& n) { presented.push_back(n.userInfo.at("LOCAL_NOTIF_KEY")); });
    // Setting a presenter must not call it at once; overdue notifications wait for a turn of the
    // loop.
    EXPECT_TRUE(presented.empty());
    // With the fast clock off, only the overdue notification is presented. Left on, the same call
    // would also jump to the one due after 7200 seconds, and the two steps could not be told
    // apart.
    loop.setFastClock(false);
    loop.runUntilIdle(5);
    EXPECT_EQ(presented, (std::vector<std::string>{"1"}));
    loop.setFastClock(true);
    loop.runUntilIdle(5);
    EXPECT_EQ(presented, (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(center.delivered().size(), 2u);
    // Presented notifications are gone from the file too, or the next start would present them
    // again.
    EXPECT_TRUE(LinuxLocalNotificationCenter(loop, preferences).scheduledLocalNotifications().empty());
}

TEST_F(StateFixture, TheNotificationFileIsWrittenOnlyWhenItsListChanges) {
    const std::string file = preferences + "/" + LinuxLocalNotificationCenter::kFileName;
    LinuxLocalNotificationCenter center(loop, preferences);
    // No file holds no notifications: emptying an empty list writes nothing.
    center.cancelAllLocalNotifications();
    // Read gives no value here, which differs from an empty text: the file was never created.
    EXPECT_FALSE(Files::read(file));
    center.scheduleLocalNotification(reminder(loop.now() + 60, "1"));
    center.cancelAllLocalNotifications();
    // The center ends its text with a newline. The replacement below has none, so the two show
    // whether the center has written again.
    EXPECT_EQ(Files::read(file), "[]\n");
    // An unchanged list is not written again, so a file replaced behind the center's back stays.
    Files::writeAtomically(file, "[]");
    center.cancelAllLocalNotifications();
    EXPECT_EQ(Files::read(file), "[]");
    EXPECT_TRUE(LinuxLocalNotificationCenter(loop, preferences).scheduledLocalNotifications().empty());
}

TEST_F(StateFixture, AnUnreadableNotificationFileCountsAsEmpty) {
    // In turn: broken JSON, an object where a list belongs, a fire date of the wrong type, and a
    // list entry that is no object. Each must give an empty list without an exception leaving the
    // constructor.
    for (const char* text : {"{", "{}", R"([{"fireDate": "soon"}])", "[1]"}) {
        ASSERT_TRUE(
            Files::writeAtomically(preferences + "/" + LinuxLocalNotificationCenter::kFileName, text));
        LinuxLocalNotificationCenter center(loop, preferences);
        EXPECT_TRUE(center.scheduledLocalNotifications().empty()) << text;
    }
}

// A log that ends inside a line (damaged, or cut short) gets the lines of the next run on lines of their
// own, so that they stay readable.
TEST_F(StateFixture, TrackingLinesStartOnALineOfTheirOwnAfterADamagedEnd) {
    const std::string file = preferences + "/tracking.jsonl";
    // The text has no closing newline, so a plain append would continue this line and spoil the
    // first new record as well.
    ASSERT_TRUE(Files::writeAtomically(file, "{\"cut\":"));
    LinuxTrackingLog log(loop, preferences);
    ASSERT_TRUE(log.append({{"service", "a"}}));
    ASSERT_TRUE(log.append({{"service", "b"}}));
    const auto lines = linesOf(file);
    // One damaged line plus two records. Only the first append has to add a line break; a second
    // one would show up here as an empty fourth line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"cut\":");
    EXPECT_EQ(nlohmann::json::parse(lines[1]).value("service", ""), "a");
    EXPECT_EQ(nlohmann::json::parse(lines[2]).value("service", ""), "b");
}

TEST_F(StateFixture, TrackingLinesLeaveOutTokensAndAccessCodes) {
    // Both services write to this one log, so their lines appear in the order of the calls below.
    LinuxTrackingLog log(loop, preferences);
    LinuxInstallAttributionService attribution(log);
    LinuxAdConversionService conversion(log);
    attribution.start({"apptoken1234", "production", 3});
    attribution.trackEvent({"evt001", 1080.0, "JPY", {{"VID", "device-id"}}});
    attribution.trackEvent({"evt002", std::nullopt, "", {}});
    attribution.appWillOpenUrl("quarlo://?accd=5");
    conversion.configure({});
    conversion.sendFirstTracking("0123456789abcdef0123456789abcdef",
                                 "http://ad.example/app/getCookie.php?url=quarlo://");
    conversion.sendEvent("0123456789abcdef0123456789abcdef", "appquarlotavri3", "member7");

    const auto lines = linesOf(log.filePath());
    // One line for each of the seven calls: four on attribution, three on conversion. The fixed
    // indexes used further down depend on this order.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(modeOf(log.filePath()), 0600);
    std::vector<std::string> calls;
    for (const auto& line : lines) {
        // The last entry is only half of the 32-character value passed above, so a value shortened
        // to its first 16 characters is caught as well.
        for (const char* secret : {"apptoken1234", "evt001", "evt002", "0123456789abcdef"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        const auto object = nlohmann::json::parse(line);
        calls.push_back(object.at("service").get<std::string>() + "." + object.at("call").get<std::string>());
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"installAttribution.start", "installAttribution.trackEvent",
                                               "installAttribution.trackEvent",
                                               "installAttribution.appWillOpenUrl", "adConversion.configure",
                                               "adConversion.sendFirstTracking", "adConversion.sendEvent"}));
    const auto revenue = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(revenue.at("revenue"), 1080.0);
    EXPECT_EQ(revenue.at("currency"), "JPY");
    EXPECT_EQ(revenue.at("callbackParameters").at("VID"), "device-id");
    EXPECT_FALSE(nlohmann::json::parse(lines[2]).contains("revenue"));
    EXPECT_EQ(nlohmann::json::parse(lines[6]).at("memberId"), "member7");
}

// The album keeps the bytes as they came, named after the format they decode as.
TEST_F(StateFixture, PicturesGetNewNamesAndAnswersComeOnALaterTurn) {
    const std::string pictures = folder / "Pictures";
    const LinuxImageDecoder decoder;
    LinuxPhotoAlbum album(loop, pictures, decoder);
    const std::string png = image_bytes::png();
    // Occupies the first PNG name, so the new PNG must become IMG_0002.png. Numbers are counted
    // for each extension separately, which is why the JPEG and the GIF still get 0001.
    folder.write("Pictures/IMG_0001.png", "an older picture");
    std::vector<bool> results;
    for (const std::string& bytes :
         {png, image_bytes::jpeg(), image_bytes::kGif, std::string("\x89PNG\r\n\x1a\n", 8) + "data",
          std::string("<html>not found</html>"), std::string()})
        album.saveImage(bytes, [&](bool saved) { results.push_back(saved); });
    // The listed byte strings end with the loop above, before any answer arrives, so the album
    // cannot rely on references to them after saveImage() returns.
    EXPECT_TRUE(results.empty());
    loop.runUntilIdle(5);
    // Answers keep the order of the calls. A correct PNG signature is not enough: the fourth entry
    // has one but does not decode, and the web page and the empty string fail too.
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_EQ(Files::read(pictures + "/IMG_0001.png"), "an older picture");
    EXPECT_EQ(Files::read(pictures + "/IMG_0002.png"), png);
    EXPECT_EQ(modeOf(pictures + "/IMG_0002.png"), 0644);
    EXPECT_EQ(Files::read(pictures + "/IMG_0001.jpg"), image_bytes::jpeg());
    EXPECT_EQ(Files::read(pictures + "/IMG_0001.gif"), image_bytes::kGif);
    // Names the last picture that was saved; the three failed attempts after it do not change it.
    EXPECT_EQ(album.lastSavedPath(), pictures + "/IMG_0001.gif");
    // The older picture and three new ones. A failed save must leave no file behind, not even a
    // partial one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pictures), {}), 4);
}

TEST_F(StateFixture, AppServicesFillEveryApplicationEntry) {
    NotificationCenter notifications;
    // Declared before the services table, which holds plain pointers into this object and so must
    // not be used after it has gone.
    LinuxAppServices app(loop, notifications, Paths::underRoot(folder.path(), QUARLO_RESOURCES_DIR), {});
    Services services;
    app.fill(services);
    EXPECT_EQ(services.applicationHost, &app.applicationHost());
    EXPECT_EQ(services.bundle, &app.bundle());
    EXPECT_EQ(services.audioTrackFactory, &app.audioTrackFactory());
    EXPECT_EQ(services.moviePlayerFactory, &app.moviePlayerFactory());
    EXPECT_EQ(services.localNotificationCenter, &app.localNotificationCenter());
    EXPECT_EQ(services.installAttribution, &app.installAttribution());
    EXPECT_EQ(services.adConversion, &app.adConversion());
    EXPECT_EQ(services.imageDecoder, &app.imageDecoder());
    EXPECT_EQ(services.photoAlbum, &app.photoAlbum());
    // Shows that the preferences folder lies at Library/Preferences under the given root, the same
    // path the fixture uses.
    EXPECT_EQ(app.trackingLog().filePath(), preferences + "/tracking.jsonl");
}

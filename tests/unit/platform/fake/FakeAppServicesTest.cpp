/*
 * Checks that the application fakes put themselves into the service table, and that the photo
 * album fake answers through the run loop instead of inside the call.
 */
#include <gtest/gtest.h>

#include "platform/fake/FakeAppServices.h"
#include "platform/fake/FakeRunLoop.h"

using namespace platform;
using namespace platform::fake;

TEST(FakeAppServices, FillsEveryApplicationEntry) {
    FakeRunLoop loop;
    NotificationCenter notifications;
    FakeAppServices app(loop, notifications, Paths::underRoot("/nonexistent", QUARLO_RESOURCES_DIR));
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
    // One store object fills three slots: payment queue, product requests and receipts, so they
    // can share its state.
    EXPECT_EQ(services.paymentQueue, &app.store());
    EXPECT_EQ(services.productRequestFactory, &app.store());
    EXPECT_EQ(services.receiptStore, &app.store());
    // The run loop was passed to the constructor, yet fill leaves this slot null: it does not
    // install what it was merely given.
    EXPECT_EQ(services.runLoop, nullptr);
}

TEST(FakePhotoAlbum, AnswersOnALaterTurn) {
    FakeRunLoop loop;
    FakePhotoAlbum album(loop);
    std::vector<bool> results;
    album.saveImage("\x89PNG", [&](bool saved) { results.push_back(saved); });
    // The outcome is fixed when saveImage is called, not when the answer is delivered. The first
    // save therefore still reports true although the switch is turned off before the loop runs.
    album.setSaveSucceeds(false);
    album.saveImage("jpeg", [&](bool saved) { results.push_back(saved); });
    EXPECT_TRUE(results.empty());
    loop.runUntilIdle();
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(album.saveRequests(), (std::vector<Bytes>{"\x89PNG", "jpeg"}));
}

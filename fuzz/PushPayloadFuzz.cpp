// Push payloads as they reach the running app: platform::ApplicationHost::receiveRemoteNotification on
// the fake host, with the system's AppDelegate attached, so the payload walk of PushNotification runs
// as in the app. The input's first byte chooses the application state; the rest is the payload's text.
// The host's payload reader is also checked against the library's own parser.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/AppDelegate.h"
#include "fuzz/FuzzSupport.h"
#include "platform/OrderedJsonReader.h"
#include "platform/fake/FakePlatform.h"

namespace {

// Puts the launched host in the state without a delegate, so that only the payload reaches the system.
void enterState(platform::ApplicationHost& host, std::size_t choice) {
    host.launch({});
    if (choice == 1)
        host.becomeActive();
    if (choice == 2)
        host.enterBackground();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [choice, payload] = fuzz::choiceAndText(fuzz::bytesOf(data, size), 3);
    // The host's linear reader must read every payload as the library's own parser does.
    const auto read = platform::OrderedJsonReader::read(payload);
    const auto reference = nlohmann::ordered_json::parse(payload, nullptr, false);
    fuzz::expect(read ? *read == reference : reference.is_discarded(),
                 "the payload reader and the library parser agree");
    platform::fake::FakePlatform fakes(fuzz::platformOptions());
    auto& host = fakes.app().applicationHost();
    enterState(host, choice);
    const bool background = host.applicationState() == platform::ApplicationState::Background;

    AppDelegate delegate;
    delegate.attachToHost(host);
    host.receiveRemoteNotification(payload);
    // Long enough for a notification sound to play to its end and release its player.
    fakes.advance(600);
    if (background)
        fuzz::expect(fakes.alertCenter().alerts().empty(), "a payload in the background shows no alert");
    return 0;
}

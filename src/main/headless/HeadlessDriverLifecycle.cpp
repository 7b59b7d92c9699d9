/*
 * Carries out the commands that move the simulated phone through its life cycle, bring it
 * addresses, notifications and tokens from outside, move its clock or change its store. A refused
 * command is answered with "ok" false and an error, without a settle. An accepted one goes to the
 * application host, the run loop or the store and then settles, so that the answer comes after the
 * app's reaction. The four changes of application state share lifecycleAnswer for this.
 */
#include "main/headless/CommandArguments.h"
#include "main/headless/HeadlessDriver.h"
#include "main/headless/StoreCommand.h"
#include "main/headless/TrackedRunLoop.h"
#include "platform/ApplicationHost.h"
#include "platform/linux/LinuxAppServices.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxRunLoop.h"

namespace headless {

using nlohmann::json;

namespace {

const char* stateName(platform::ApplicationState state) {
    switch (state) {
        case platform::ApplicationState::Active:
            return "active";
        case platform::ApplicationState::Inactive:
            return "inactive";
        case platform::ApplicationState::Background:
            return "background";
    }
    return "unknown";
}

}  // namespace

// The transition has already been tried when this runs, since its result is the argument. A
// refused one is answered with the state that stood in its way. After an accepted one the state is
// read again, because the app's work during the settle may have moved it on.
json HeadlessDriver::lifecycleAnswer(bool done, const char* command) {
    const char* state = stateName(appServices_->applicationHost().applicationState());
    if (!done)
        return {{"ok", false},
                {"state", state},
                {"error", std::string(command) + " does not apply while " + state}};
    settle();
    return {{"ok", true}, {"state", stateName(appServices_->applicationHost().applicationState())}};
}

json HeadlessDriver::background(const std::string&) {
    return lifecycleAnswer(appServices_->applicationHost().enterBackground(), "background");
}

json HeadlessDriver::foreground(const std::string&) {
    return lifecycleAnswer(appServices_->applicationHost().enterForeground(), "foreground");
}

json HeadlessDriver::resign(const std::string&) {
    return lifecycleAnswer(appServices_->applicationHost().resignActive(), "resign");
}

json HeadlessDriver::active(const std::string&) {
    return lifecycleAnswer(appServices_->applicationHost().becomeActive(), "active");
}

json HeadlessDriver::openUrl(const std::string& arguments) {
    if (arguments.empty())
        return {{"ok", false}, {"error", "open-url needs an address"}};
    // "ok" says that the address was delivered and "handled" what the host returned for it, so an
    // address the app turns down still answers "ok" true.
    const bool handled = appServices_->applicationHost().receiveOpenUrl(arguments);
    settle();
    return {{"ok", true}, {"handled", handled}};
}

json HeadlessDriver::push(const std::string& arguments) {
    if (!appServices_->applicationHost().receiveRemoteNotification(arguments))
        return {{"ok", false}, {"error", "push needs a payload that is a JSON object"}};
    settle();
    return {{"ok", true}};
}

json HeadlessDriver::token(const std::string& arguments) {
    const auto bytes = CommandArguments::hexBytes(arguments);
    if (!bytes)
        return {{"ok", false}, {"error", "token needs pairs of hexadecimal digits"}};
    appServices_->applicationHost().deliverDeviceToken(*bytes);
    settle();
    return {{"ok", true}, {"bytes", bytes->size()}};
}

json HeadlessDriver::advance(const std::string& arguments) {
    const auto seconds = CommandArguments::number(arguments);
    if (!seconds || *seconds < 0)
        return {{"ok", false}, {"error", "advance needs a number of seconds, 0 or more"}};
    platform_->runLoop().advance(*seconds);
    // Running out of real time here does not fail the command: "ok" stays true and "idle" is
    // false.
    const bool settled = settle();
    return {{"ok", true}, {"idle", settled}, {"now", loop_->now()}};
}

json HeadlessDriver::idle(const std::string&) {
    return {{"ok", true}, {"idle", settle()}};
}

// Without arguments the store's state; otherwise one store setting, then the state it led to.
json HeadlessDriver::store(const std::string& arguments) {
    if (!arguments.empty()) {
        if (auto error = StoreCommand::apply(appServices_->store(), arguments); !error.empty())
            return {{"ok", false}, {"error", error}};
        settle();
    }
    return {{"ok", true}, {"store", appServices_->store().describe()}};
}

json HeadlessDriver::quit(const std::string&) {
    // Only raises the flag that quitRequested() reports; nothing is settled, so work in flight is
    // not waited for.
    quitRequested_ = true;
    return {{"ok", true}};
}

}  // namespace headless

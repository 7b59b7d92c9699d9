/*
 * Moves an application through launch, activation, background and foreground, and tells one
 * delegate about each step. Until launch() has succeeded the life-cycle and receive entries answer
 * false; after that the stored state decides which step applies, and becomeActive() and
 * enterBackground() run the step in between themselves. Life-cycle calls reach the delegate
 * directly, while registration answers go through the run loop. The delegate pointer lives in a
 * shared cell that the subscription and the posted closures hold weakly, so both may outlive the
 * host.
 */
#include "platform/ApplicationHost.h"

#include <cctype>
#include <utility>

#include "platform/OrderedJsonReader.h"

namespace platform {

ApplicationHost::ApplicationHost(RunLoop& loop, NotificationCenter& notifications)
    : loop_(loop), notifications_(notifications) {}

ApplicationHost::~ApplicationHost() = default;

std::optional<std::string> ApplicationHost::schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    // An address without a colon, or one starting with it, has no scheme. Otherwise everything
    // before the first colon must qualify: "MyApp+1:x" gives "myapp+1", while "1app:x" gives none
    // because a digit may not come first.
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        // The cast matters: the cctype functions are undefined for negative values, which a plain
        // char holding a non-ASCII byte can have.
        const auto c = static_cast<unsigned char>(url[i]);
        const bool allowed =
            std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!allowed)
            return std::nullopt;
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

Subscription ApplicationHost::setDelegate(ApplicationDelegate& delegate) {
    *delegate_ = &delegate;
    std::weak_ptr<ApplicationDelegate*> weak = delegate_;
    ApplicationDelegate* mine = &delegate;
    // The cell is cleared only while it still holds this delegate. If another one was set in the
    // meantime, dropping the older subscription leaves the newer delegate in place.
    return Subscription([weak, mine] {
        auto cell = weak.lock();
        if (cell && *cell == mine)
            *cell = nullptr;
    });
}

void ApplicationHost::postToDelegate(std::function<void(ApplicationDelegate&)> call) {
    std::weak_ptr<ApplicationDelegate*> weak = delegate_;
    // The delegate is looked up when the closure runs, not when it is posted. A delegate set in
    // between gets the call, and with none set by then the call is dropped.
    loop_.post([weak, call = std::move(call)] {
        auto cell = weak.lock();
        if (cell && *cell)
            call(**cell);
    });
}

void ApplicationHost::registerUserNotificationSettings(int types) {
    postToDelegate(
        [types](ApplicationDelegate& d) { d.applicationDidRegisterUserNotificationSettings(types); });
}

void ApplicationHost::registerForRemoteNotifications(int types) {
    // Stored before answering, because its presence is also what lets a later token or failure be
    // passed on at once.
    registeredTypes_ = types;
    answerRegistration();
}

void ApplicationHost::deliverDeviceToken(const Bytes& token) {
    deviceToken_ = token;
    // Token and error exclude each other, the latest one wins. Before any registration the token
    // is just kept, and registerForRemoteNotifications() hands it over later.
    registrationError_.reset();
    if (registeredTypes_)
        answerRegistration();
}

void ApplicationHost::failRemoteNotificationRegistration(const std::string& error) {
    registrationError_ = error;
    deviceToken_.reset();
    if (registeredTypes_)
        answerRegistration();
}

void ApplicationHost::answerRegistration() {
    // With neither a token nor an error nothing is posted; the next delivery answers instead. The
    // value is copied into the closure, so a delivery that arrives before the loop runs it does
    // not alter an answer already posted.
    if (deviceToken_) {
        postToDelegate([token = *deviceToken_](ApplicationDelegate& d) {
            d.applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
        });
    } else if (registrationError_) {
        postToDelegate([error = *registrationError_](ApplicationDelegate& d) {
            d.applicationDidFailToRegisterForRemoteNotificationsWithError(error);
        });
    }
}

void ApplicationHost::setApplicationIconBadgeNumber(int number) {
    badgeNumber_ = number;
    badgeObservers_.call(number);
}

Subscription ApplicationHost::observeApplicationIconBadgeNumber(std::function<void(int number)> set) {
    return badgeObservers_.subscribe(std::move(set));
}

void ApplicationHost::setStatusBarHidden(bool hidden) {
    // Observers hear real changes only, unlike those of the badge number, which are called on
    // every set.
    if (hidden == statusBarHidden_)
        return;
    statusBarHidden_ = hidden;
    statusBarObservers_.call(hidden);
}

Subscription ApplicationHost::observeStatusBarHidden(std::function<void(bool hidden)> changed) {
    return statusBarObservers_.subscribe(std::move(changed));
}

Subscription ApplicationHost::observeApplicationState(std::function<void(ApplicationState)> changed) {
    return stateObservers_.subscribe(std::move(changed));
}

void ApplicationHost::changeState(ApplicationState state) {
    if (state == state_)
        return;
    // The new state is stored before the observers run, so an observer that asks
    // applicationState() reads the value it was given.
    state_ = state;
    stateObservers_.call(state);
}

bool ApplicationHost::launch(LaunchOptions options) {
    if (launched_)
        return false;
    // Set before the delegate is called, so a launch() made from inside that call is refused and
    // the other entry points already work there.
    launched_ = true;
    launchOptions_ = std::move(options);
    // The delegate's answer only decides whether the launch address is passed on; launch() returns
    // true even if it declines. The delegate is fetched again for the second call because its
    // subscription may have gone during the first.
    bool proceed = true;
    if (auto* d = delegate())
        proceed = d->applicationDidFinishLaunchingWithOptions(launchOptions_);
    // As on the phone, an address that launched the app reaches the delegate once the launch agreed.
    if (auto* d = delegate(); d && proceed && launchOptions_.url)
        d->applicationOpenUrl(*launchOptions_.url);
    return true;
}

bool ApplicationHost::becomeActive() {
    if (!launched_ || state_ == ApplicationState::Active)
        return false;
    // Coming from the background, observers see two changes, Background to Inactive and then
    // Inactive to Active, and the delegate hears of the foreground before it hears of becoming
    // active.
    if (state_ == ApplicationState::Background)
        enterForeground();
    changeState(ApplicationState::Active);
    if (auto* d = delegate())
        d->applicationDidBecomeActive();
    notifications_.postNotification(kDidBecomeActiveNotification);
    return true;
}

bool ApplicationHost::resignActive() {
    if (!launched_ || state_ != ApplicationState::Active)
        return false;
    // The "will" calls, here and in enterForeground(), come before the state changes, so the
    // delegate still reads the old state. The "did" calls come after the change.
    if (auto* d = delegate())
        d->applicationWillResignActive();
    changeState(ApplicationState::Inactive);
    return true;
}

bool ApplicationHost::enterBackground() {
    if (!launched_ || state_ == ApplicationState::Background)
        return false;
    // Going straight from Active to Background would skip the delegate's resign call, so the state
    // passes through Inactive first.
    if (state_ == ApplicationState::Active)
        resignActive();
    changeState(ApplicationState::Background);
    if (auto* d = delegate())
        d->applicationDidEnterBackground();
    return true;
}

bool ApplicationHost::enterForeground() {
    if (!launched_ || state_ != ApplicationState::Background)
        return false;
    if (auto* d = delegate())
        d->applicationWillEnterForeground();
    changeState(ApplicationState::Inactive);
    return true;
}

bool ApplicationHost::receiveOpenUrl(const std::string& url) {
    if (!launched_)
        return false;
    auto* d = delegate();
    // False can mean that there is no delegate or that the delegate refused the address.
    return d && d->applicationOpenUrl(url);
}

bool ApplicationHost::receiveRemoteNotification(const std::string& payloadJson) {
    if (!launched_)
        return false;
    const auto payload = OrderedJsonReader::read(payloadJson);
    // Text that does not parse and valid JSON such as "[1]" are both refused. Once the payload is
    // an object the result is true, even when no delegate is set to receive it.
    if (!payload || !payload->is_object())
        return false;
    if (auto* d = delegate())
        d->applicationDidReceiveRemoteNotification(*payload);
    return true;
}

}  // namespace platform

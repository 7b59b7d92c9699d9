/*
 * Asks the server for the current version, compares it with the application's own and tells the
 * player and the delegate about the result. checkAppVersion() opens a Connection that collects the
 * answer in its own buffer; when loading ends, the connection leaves the list and handleAnswer()
 * reads the body. A newer version sets the update type and then shows the alert, whose buttons
 * depend on that type. The type is also kept by alert id, so that a later tap is read by the
 * buttons the player saw. Delegate calls go through delegate(), which gives null once the
 * delegate's lifetime has expired.
 */
#include "title/AppVersionChecker.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "BuildSettings.h"
#include "net/WebAccessUtil.h"
#include "platform/ApplicationHost.h"
#include "platform/Bundle.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"

namespace {

constexpr const char* kAlertTitle = "アップデートがあります";
constexpr const char* kUpdateButton = "アップデート";
constexpr const char* kLaterButton = "後で";
// These indexes follow the button order built in showAlertWithAppStoreVersion() for an optional
// update; both have to change together.
constexpr int kLaterButtonIndex = 0;
constexpr int kOptionalUpdateButtonIndex = 1;

constinit platform::ProgramSlot<AppVersionChecker> sharedChecker;

std::optional<std::string> entry(const StringDictionary& answer, const char* key) {
    const auto found = answer.find(key);
    return found == answer.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Without a bundle the version is empty, which floatValue() turns into 0, so a server version
// above 0 then counts as newer.
std::string applicationVersion() {
    const auto* bundle = platform::current().bundle;
    return bundle ? bundle->infoDictionary().shortVersion : std::string();
}

}  // namespace

// One outstanding check with its own answer buffer.
class AppVersionChecker::Connection : public platform::UrlConnectionDelegate {
  public:
    explicit Connection(AppVersionChecker& checker) : checker_(checker) {}

    void start(const platform::UrlRequest& request) {
        // The loader keeps calling back on this object, so its address must stay the same; the
        // list therefore holds connections by pointer.
        connection_ = platform::current().urlLoader->openConnection(request, *this);
    }
    bool started() const { return connection_ != nullptr; }
    const platform::Bytes& buffer() const { return buffer_; }

    void connectionDidReceiveResponse(const platform::UrlResponse& response) override {
        platform::startBuffer(buffer_, response);
    }
    void connectionDidReceiveData(const platform::Bytes& chunk) override { buffer_ += chunk; }
    void connectionDidFinishLoading() override {
        // Taken out of the connection, which finish() releases.
        const platform::Bytes body = std::move(buffer_);
        // The connection leaves the list before the answer is handled, so a delegate called from
        // there no longer finds this check among the outstanding ones.
        checker_.finish(this);
        checker_.handleAnswer(body);
    }
    // A failed check shows no alert and leaves latestVersion_ and the update type as they are.
    void connectionDidFailWithError(const platform::UrlError&) override { checker_.finish(this); }

  private:
    AppVersionChecker& checker_;
    platform::Bytes buffer_;
    std::unique_ptr<platform::UrlConnection> connection_;
};

// Defined here because destroying the list of connections needs the complete Connection type,
// which the header just declares.
AppVersionChecker::~AppVersionChecker() = default;

AppVersionChecker& AppVersionChecker::sharedInstance() {
    // The constructor is private, so std::make_unique could not call it; the lambda can, being
    // inside a member.
    return sharedChecker.get([] { return std::unique_ptr<AppVersionChecker>(new AppVersionChecker()); });
}

void AppVersionChecker::setDelegate(AppVersionCheckerDelegate* delegate) {
    delegate_ = delegate;
    // Without a delegate the lifetime is an empty weak pointer, which already reads as expired.
    delegateLifetime_ = delegate ? delegate->delegateLifetime() : std::weak_ptr<const void>();
}

AppVersionCheckerDelegate* AppVersionChecker::delegate() const {
    return delegateLifetime_.expired() ? nullptr : delegate_;
}

std::string AppVersionChecker::appStoreUrl() {
    return std::string("https://") + BuildSettings::kAppStoreHost + "/app/id" +
           BuildSettings::kAppStoreItemNumber;
}

float AppVersionChecker::floatValue(const std::optional<std::string>& text) {
    return text ? platform::Text::leadingDecimal(*text) : 0;
}

void AppVersionChecker::checkAppVersion(const std::string& tvxPfUrl, const std::string& appId) {
    latestVersion_ = true;
    platform::UrlRequest request;
    // The path has no leading slash, so the base address has to end with one.
    request.url = tvxPfUrl + kRequestPath + appId;
    request.method = "POST";
    request.headers.emplace_back("User-Agent", WebAccessUtil::getDefaultUserAgentString() +
                                                   WebAccessUtil::getCustomUserAgentString(appId));
    auto connection = std::make_unique<Connection>(*this);
    connection->start(request);
    // A connection that did not open will not call back, so it is dropped at once instead of
    // counting as outstanding.
    if (connection->started())
        connections_.push_back(std::move(connection));
}

// The connection is still calling back, so it is released on a later turn of the loop.
void AppVersionChecker::finish(Connection* connection) {
    const auto found = std::find_if(connections_.begin(), connections_.end(),
                                    [connection](const auto& entry) { return entry.get() == connection; });
    if (found == connections_.end())
        return;
    // Shared ownership lets the posted closure be copied; releasing the last copy destroys the
    // connection after its callback has returned.
    std::shared_ptr<Connection> kept(std::move(*found));
    connections_.erase(found);
    platform::current().runLoop->post([kept] {});
}

void AppVersionChecker::handleAnswer(const platform::Bytes& body) {
    // An answer that cannot be read at all ends the handling, as the platform's parser failing would.
    const auto answer = WebAccessUtil::parseReceiveData(body);
    if (!answer)
        return;
    const auto version = entry(*answer, "version");
    // Versions compare by their leading decimal number: "2.3.1" from the server reads as 2.3 and
    // beats an own "2.2". An absent entry reads as 0.
    const float server = floatValue(version);
    const float browser = floatValue(entry(*answer, "browser_version"));
    const float own = floatValue(applicationVersion());
    if (server > own) {
        // The type has to be set before the alert, which picks its buttons by it.
        setUpdateType(entry(*answer, "update_type"));
        showAlertWithAppStoreVersion(version.value_or(""), BuildSettings::kProductTitle);
        latestVersion_ = false;
    }
    // This test stands apart from the update: with an own version of 2.2, a browser version of 2.2
    // is enough, and an alert may have been shown just before.
    if (browser >= own)
        if (auto* target = delegate();
            target && target->respondsTo(AppVersionCheckerDelegate::Operation::OpenBrowser))
            target->openBrowser();
}

void AppVersionChecker::setUpdateType(const std::optional<std::string>& updateType) {
    static const std::pair<const char*, std::uint32_t> types[] = {
        {"1", kAlertTypeForced},
        {"4", kAlertTypeForced},
        {"2", kAlertTypeOptional},
        {"5", kAlertTypeOptional},
    };
    if (!updateType)
        return;
    for (const auto& [text, type] : types)
        if (*updateType == text)
            alertType_ = type;
}

void AppVersionChecker::showAlertWithAppStoreVersion(const std::string& version,
                                                     const std::string& productTitle) {
    auto* alerts = platform::current().alertCenter;
    if (!alerts)
        return;
    const std::string message =
        productTitle + " が新しくなりました。バージョン" + version + "にアップデートしてください";
    std::vector<std::string> buttons;
    if (alertType_ == kAlertTypeOptional)
        buttons = {kLaterButton, kUpdateButton};
    else
        buttons = {kUpdateButton};
    // The id is known just after show() returns, while the handler is built before that; the
    // shared cell carries it over.
    auto shown = std::make_shared<platform::AlertId>(0);
    std::weak_ptr<const char> alive = alive_;
    *shown = alerts->show(kAlertTitle, message, std::move(buttons), [this, alive, shown](int index) {
        if (!alive.expired())
            alertViewClickedButtonAtIndex(*shown, index);
    });
    // Kept until the tap, since a later answer can change alertType_ while this alert is still up.
    shownAlertTypes_[*shown] = alertType_;
    if (auto* target = delegate();
        target && target->respondsTo(AppVersionCheckerDelegate::Operation::DidShowUpdateDialog))
        target->versionCheckerDidShowUpdateDialog();
}

void AppVersionChecker::alertViewClickedButtonAtIndex(platform::AlertId alert, int buttonIndex) {
    // A button means what it meant on the alert that showed it, even when a later answer changed the type.
    std::uint32_t type = alertType_;
    if (const auto found = shownAlertTypes_.find(alert); found != shownAlertTypes_.end()) {
        type = found->second;
        shownAlertTypes_.erase(found);
    }
    // A forced alert leads to the store whatever the index; an optional one does so for index 1.
    // Index 0 then reports a cancel, and other indexes do nothing.
    if (type != kAlertTypeOptional || buttonIndex == kOptionalUpdateButtonIndex) {
        launchAppStore();
        return;
    }
    if (buttonIndex != kLaterButtonIndex)
        return;
    if (auto* target = delegate();
        target && target->respondsTo(AppVersionCheckerDelegate::Operation::UserDidCancel))
        target->versionCheckerUserDidCancel();
}

// The delegate hears of the launch even when there is no application host to open the page.
void AppVersionChecker::launchAppStore() {
    if (auto* host = platform::current().applicationHost)
        host->openURL(appStoreUrl());
    if (auto* target = delegate();
        target && target->respondsTo(AppVersionCheckerDelegate::Operation::UserDidLaunchAppStore))
        target->versionCheckerUserDidLaunchAppStore();
}

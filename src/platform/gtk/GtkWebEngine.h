#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "platform/Subscription.h"
#include "platform/WebEngine.h"

namespace platform {

// The one WebKit web context of the app: every web view shares its website data (kept below the
// preferences folder, the cookie file in SQLite among it) and its HTTP cache (below the caches folder),
// and every web view sends the user agent registered here.
class GtkWebEngine : public WebEngine {
  public:
    static constexpr const char* kCookieFileName = "WebKitCookies.sqlite";

    explicit GtkWebEngine(const Paths& paths);
    ~GtkWebEngine() override;
    GtkWebEngine(const GtkWebEngine&) = delete;
    GtkWebEngine& operator=(const GtkWebEngine&) = delete;

    // "navigator.userAgent" is answered from WebKit's settings, which is what a hidden web view would
    // give, without making one: a synchronous answer from a real page would need a nested main loop.
    // Every other script gives "" (the system asks for no other).
    std::string evaluateScriptInHiddenWebView(const std::string& script) override;
    void registerDefaultUserAgent(const std::string& userAgent) override;
    std::string registeredUserAgent() const override { return registered_; }

    // WebKit's own agent, as a web view with fresh settings sends it.
    std::string engineUserAgent() const { return engineAgent_; }
    // What a page request sends when it names no agent of its own.
    std::string currentUserAgent() const { return registered_.empty() ? engineAgent_ : registered_; }
    // Called after every registration, so shown web views take the new agent.
    [[nodiscard]] Subscription observeUserAgent(std::function<void()> changed) {
        return agentObservers_.subscribe(std::move(changed));
    }

    WebKitWebContext* context() const { return context_; }
    // A web view made while another lives is related to it, so that every web view of the app shares one
    // web process, as the phone's web views share the app's: each process of its own would hold its own
    // copy of the engine's heaps.
    WebKitWebView* liveWebView() const { return liveViews_.empty() ? nullptr : liveViews_.front(); }
    void addLiveWebView(WebKitWebView* view) { liveViews_.push_back(view); }
    void removeLiveWebView(WebKitWebView* view) { std::erase(liveViews_, view); }
    WebKitWebsiteDataManager* dataManager() const { return dataManager_; }
    WebKitCookieManager* cookieManager() const;
    const std::string& cookieFilePath() const { return cookieFile_; }

  private:
    WebKitWebsiteDataManager* dataManager_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    std::string cookieFile_;
    std::string engineAgent_;
    std::string registered_;
    SubscriberList<> agentObservers_;
    std::vector<WebKitWebView*> liveViews_;
};

}  // namespace platform

#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "DemoContent.h"
#include "Exchange.h"
#include "PurchaseDesk.h"

// Every request path of the platform server and the game site, with the answer each one gives. The
// platform routes live in RouteTablePlatform.cpp, the game site's in RouteTableSite.cpp.
class RouteTable {
  public:
    RouteTable(DemoContent& content, PurchaseDesk& desk);

    // The normal answer for a request; a path that no route knows gets a 404 page.
    Reply answer(const Request& request) const;

    static Reply jsonReply(nlohmann::json value);
    // A native answer of the game screen: the given values over the release flags of the moment.
    Reply nativeReply(const nlohmann::json& value) const;
    static Reply notFound();
    static Reply serverError(const std::string& why);
    // The text form of one member of an answer, as the app reads it ("" when it is missing).
    static std::string textOf(const nlohmann::json& object, const std::string& key);
    static std::string escapeUriComponent(const std::string& text);
    // The answer a scripted non-normal answer gives: an empty body, a hang or a closed connection; none
    // for the others.
    static std::optional<Reply> scriptedDelivery(const PurchaseDesk::Answer& answer);

  private:
    using Handler = std::function<Reply(const Request&)>;
    struct Routes {
        std::map<std::string, Handler> exact;
        std::vector<std::pair<std::string, Handler>> prefixes;
    };
    struct PageEntry {
        const char* path;
        const char* templateName;
        const char* title;
        const char* text;
    };

    void addPlatformRequests();
    void addPlatformSessions();
    void addPlatformPages();
    void addSiteRequests();
    void addSitePages();
    void addSiteRedirects();
    void addPages(Routes& routes, const std::vector<PageEntry>& entries);

    Reply page(const Request& request, const std::string& name, PageVars vars) const;
    PageVars commonVars(const Request& request) const;
    Reply popupPage(const Request& request) const;
    Reply transferLogin(const Request& request) const;
    Reply shopPage(const Request& request) const;
    Reply purchaseReport(const Request& request) const;
    Reply maxRetryNotice(const Request& request) const;
    Reply settingFile(const Request& request) const;
    Reply sampleImage(const std::string& name, const std::string& contentType) const;

    DemoContent& content_;
    PurchaseDesk& desk_;
    Routes platform_;
    Routes site_;
};

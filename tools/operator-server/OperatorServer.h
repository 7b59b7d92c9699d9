#pragma once

#include <list>
#include <string>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "Exchange.h"
#include "FaultSwitches.h"
#include "PurchaseDesk.h"
#include "RequestLog.h"
#include "RouteTable.h"

// The two listeners on loopback (platform server and game site). Each request is logged, then answered by
// the control path, by its fault switch, or by the route table.
class OperatorServer {
  public:
    OperatorServer(RouteTable& routes, FaultSwitches& faults, DemoContent& content, PurchaseDesk& desk,
                   RequestLog& log);
    ~OperatorServer();
    OperatorServer(const OperatorServer&) = delete;
    OperatorServer& operator=(const OperatorServer&) = delete;

    // Listens on 127.0.0.1 at portBase and portBase + 1, or on two free ports when portBase is 0.
    bool listen(unsigned portBase, std::string& error);
    const std::string& platformUrl() const { return platform_.url; }
    const std::string& siteUrl() const { return site_.url; }
    // Drops hanging requests and closes both listeners; safe to call twice.
    void stop();

    static bool isLoopbackPeer(GSocketAddress* address);

  private:
    struct Listener {
        OperatorServer* owner = nullptr;
        const char* name = "";
        SoupServer* server = nullptr;
        std::string url;
    };
    struct HungRequest {
        OperatorServer* owner = nullptr;
        SoupServerMessage* message = nullptr;
        GSource* source = nullptr;
    };

    bool listenOne(Listener& listener, unsigned port, std::string& error);
    static void onRequest(SoupServer* server, SoupServerMessage* message, const char* path, GHashTable* query,
                          gpointer data);
    void handle(const Listener& listener, SoupServerMessage* message);
    Request readRequest(const Listener& listener, SoupServerMessage* message) const;
    void answerControl(SoupServerMessage* message, const Request& request);
    Reply controlAnswer(const std::string& action, const Request& request);
    Reply releaseAnswer(const Request& request);
    void hang(SoupServerMessage* message);
    static gboolean onHungPeerActivity(GSocket* socket, GIOCondition condition, gpointer data);
    static void closeConnection(SoupServerMessage* message);
    static void send(SoupServerMessage* message, const Reply& reply);

    RouteTable& routes_;
    FaultSwitches& faults_;
    DemoContent& content_;
    PurchaseDesk& desk_;
    RequestLog& log_;
    Listener platform_;
    Listener site_;
    std::list<HungRequest> hung_;
};

#pragma once

#include <libsoup/soup.h>

#include <map>
#include <string>
#include <vector>

#include "platform/UrlLoader.h"

namespace webheadless {

// A request as the server received it.
struct ServedRequest {
    std::string method;
    std::string path;
    platform::HeaderList headers;
    std::string body;
};

// A page the server answers with; a held page never answers (its request stays in flight).
struct ServedPage {
    int status = 200;
    std::string body;
    platform::HeaderList headers;
    bool held = false;
};

// A SoupServer on 127.0.0.1 with a free port, on the default main context, so the test's run loop
// serves it. Pages are found by exact path; other paths answer 404. Every request is logged.
class WebTestServer {
  public:
    WebTestServer();
    ~WebTestServer();
    WebTestServer(const WebTestServer&) = delete;
    WebTestServer& operator=(const WebTestServer&) = delete;

    void setPage(const std::string& path, ServedPage page) { pages_[path] = std::move(page); }
    std::string url(const std::string& path) const;
    const std::vector<ServedRequest>& received() const { return received_; }

  private:
    static void serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self);

    SoupServer* server_;
    int port_ = 0;
    std::map<std::string, ServedPage> pages_;
    std::vector<ServedRequest> received_;
};

// A loopback port that refuses connections: bound but never listening, for as long as it lives.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    GSocket* socket_;
    int port_ = 0;
};

}  // namespace webheadless

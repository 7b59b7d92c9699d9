#pragma once

#include <libsoup/soup.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Header names and values in order; the same type as the platform layer's header list.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// A request as the test server received it.
struct ReceivedRequest {
    std::string method;
    std::string path;
    HeaderList headers;
    std::string body;

    // The value of the first header of the name (any case), or none.
    std::optional<std::string> header(const std::string& name) const;
};

// A page the server answers with as HTML; a held page never answers (its request stays in flight).
struct ServedPage {
    int status = 200;
    std::string body;
    HeaderList headers;
    bool held = false;
};

// A SoupServer on 127.0.0.1 with a free port, on the default main context, so the test's run loop serves
// it; with a certificate it speaks only HTTPS. Paths are matched exactly, to a page or a handler; other
// paths answer 404. Every request is logged, except the favicon a web engine may ask for on its own.
class TestServer {
  public:
    using Handler = std::function<void(SoupServerMessage* message, const ReceivedRequest& request)>;

    explicit TestServer(GTlsCertificate* certificate = nullptr);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    void setPage(const std::string& path, ServedPage page);
    // The handler answers the message itself, with respond() or otherwise.
    void on(const std::string& path, Handler handler) { handlers_[path] = std::move(handler); }
    // "http://127.0.0.1:<port>" (or https) followed by the path; another host name for the same loopback
    // server is another origin.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
    const std::vector<ReceivedRequest>& received() const { return received_; }
    // How many logged requests went to the path.
    std::size_t count(const std::string& path) const;

    static void respond(SoupServerMessage* message, int status, const std::string& body,
                        const HeaderList& headers = {}, const char* contentType = "text/plain");

  private:
    static void dispatch(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                         gpointer self);

    SoupServer* server_;
    std::string scheme_;
    int port_ = 0;
    std::map<std::string, Handler> handlers_;
    std::vector<ReceivedRequest> received_;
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

// A self-signed certificate for 127.0.0.1, made for the run, that no client trusts.
GTlsCertificate* makeUntrustedCertificate();

}  // namespace testsupport

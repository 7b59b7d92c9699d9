#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/UrlLoader.h"

namespace testing_linux {

// A request as the test server received it.
struct ReceivedRequest {
    std::string method;
    std::string path;
    platform::HeaderList headers;
    std::string body;

    // The value of the first header of the name (any case), or none.
    std::optional<std::string> header(const std::string& name) const;
};

// A SoupServer on 127.0.0.1 with a free port, on the default main context of the test's run loop.
// Handlers are looked up by exact path; unknown paths answer 404. Every request is logged.
class TestServer {
  public:
    using Handler = std::function<void(SoupServerMessage* message, const ReceivedRequest& request)>;

    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    void on(const std::string& path, Handler handler) { handlers_[path] = std::move(handler); }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;
    const std::vector<ReceivedRequest>& received() const { return received_; }

    static void respond(SoupServerMessage* message, int status, const std::string& body,
                        const platform::HeaderList& headers = {});

  private:
    static void dispatch(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                         gpointer self);

    SoupServer* server_;
    int port_ = 0;
    std::map<std::string, Handler> handlers_;
    std::vector<ReceivedRequest> received_;
};

// A loopback port that refuses connections: bound but never listening, and held for the test's length.
class RefusingPort {
  public:
    RefusingPort();
    ~RefusingPort();
    std::string url() const;

  private:
    GSocket* socket_;
    int port_ = 0;
};

// A fresh private folder, removed with everything in it at the end of the test.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The permission bits of a file, or -1 when it is missing.
int modeOf(const std::string& path);

}  // namespace testing_linux

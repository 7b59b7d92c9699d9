/*
 * Runs a loopback HTTP server inside the test process, and also supplies a port that refuses
 * connections, a temporary folder and a permission reader. Each request goes through dispatch,
 * which copies it into received_ before looking up a handler, so requests that end in a 404 are
 * logged too. A registered handler receives the copied request and can answer through respond. The
 * server runs on the main context, so a test has to run its loop before a request is served.
 */
#include "TestServer.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

namespace testing_linux {

std::optional<std::string> ReceivedRequest::header(const std::string& name) const {
    // Headers are tried in arrival order, and the ASCII comparison ignores case without depending
    // on the locale.
    for (const auto& [key, value] : headers)
        if (g_ascii_strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return std::nullopt;
}

TestServer::TestServer() : server_(soup_server_new(nullptr, nullptr)) {
    // The null path makes dispatch the handler for all paths. It gets a raw pointer to this
    // object, so the object must stay at the same address while the server runs.
    soup_server_add_handler(server_, nullptr, dispatch, this, nullptr);
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, which is then read back from the server's own
    // address. A failure ends the process in g_error.
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
        g_error("test server cannot listen: %s", error->message);
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    // The caller owns both the list and the addresses in it.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

TestServer::~TestServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

std::string TestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestServer::respond(SoupServerMessage* message, int status, const std::string& body,
                         const platform::HeaderList& headers) {
    SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : headers)
        soup_message_headers_append(out, name.c_str(), value.c_str());
    soup_server_message_set_status(message, status, nullptr);
    // The bytes are copied because libsoup sends the response after the handler returns, when body
    // may be gone.
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, body.data(), body.size());
}

void TestServer::dispatch(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                          gpointer data) {
    auto& self = *static_cast<TestServer*>(data);
    ReceivedRequest request;
    request.method = soup_server_message_get_method(message);
    request.path = path;
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        [](const char* name, const char* value, gpointer list) {
            static_cast<platform::HeaderList*>(list)->emplace_back(name, value);
        },
        &request.headers);
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    // Passing the length keeps zero bytes inside the body, where a plain C string would stop.
    request.body.assign(body->data ? body->data : "", static_cast<size_t>(body->length));
    self.received_.push_back(request);
    auto handler = self.handlers_.find(request.path);
    if (handler == self.handlers_.end())
        respond(message, 404, "not found");
    else
        handler->second(message, request);
}

RefusingPort::RefusingPort()
    : socket_(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr)) {
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
    // With no listen call after the bind, the port stays reserved while connection attempts to it
    // are refused.
    g_socket_bind(socket_, any, FALSE, nullptr);
    GSocketAddress* bound = g_socket_get_local_address(socket_, nullptr);
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_object_unref(any);
    g_object_unref(loopback);
}

RefusingPort::~RefusingPort() {
    g_object_unref(socket_);
}

std::string RefusingPort::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

namespace {
void removeTree(const std::string& path) {
    // Opening fails for a plain file, which then goes straight to g_remove. A directory is emptied
    // first, because g_remove deletes only empty ones. The entries read never include "." or "..",
    // so the recursion ends.
    if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
        while (const char* name = g_dir_read_name(dir))
            removeTree(path + "/" + name);
        g_dir_close(dir);
    }
    g_remove(path.c_str());
}
}  // namespace

TempFolder::TempFolder() {
    char* made = g_dir_make_tmp("quarlo-linux-XXXXXX", nullptr);
    path_ = made;
    g_free(made);
}

TempFolder::~TempFolder() {
    removeTree(path_);
}

int modeOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return -1;
    // The mask drops the file type and special bits, so 0100600 becomes 0600.
    return static_cast<int>(info.st_mode & 0777);
}

}  // namespace testing_linux

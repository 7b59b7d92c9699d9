/*
 * Serves prepared pages over loopback HTTP and provides a port that refuses connections. A test
 * stores pages by path, and serve logs the request, picks the page or a 404, and then either
 * answers or leaves the request hanging. Pages are plain data here, so a test describes a response
 * without writing a callback.
 */
#include "unit/platform/linux/WebTestServer.h"

#include <gio/gio.h>

namespace webheadless {

WebTestServer::WebTestServer() : server_(soup_server_new(nullptr, nullptr)) {
    // Without a path, serve handles all requests; it finds the pages and the log through the raw
    // this pointer.
    soup_server_add_handler(server_, nullptr, serve, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
        g_error("the test server cannot listen: %s", error->message);
    GSList* uris = soup_server_get_uris(server_);
    // The listen call asked for port 0, so the real number is known only once the server is
    // listening.
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

WebTestServer::~WebTestServer() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

std::string WebTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void WebTestServer::serve(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                          gpointer data) {
    auto& self = *static_cast<WebTestServer*>(data);
    ServedRequest request{soup_server_message_get_method(message), path, {}, {}};
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        [](const char* name, const char* value, gpointer list) {
            static_cast<platform::HeaderList*>(list)->emplace_back(name, value);
        },
        &request.headers);
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    if (body->data)
        request.body.assign(body->data, static_cast<std::size_t>(body->length));
    // Logging comes before the held check, so a test can see that a held request has arrived
    // although no answer follows.
    self.received_.push_back(request);

    const auto found = self.pages_.find(request.path);
    // The fallback page sets held to false, so an unknown path is answered at once.
    const ServedPage page =
        found == self.pages_.end() ? ServedPage{404, "not found", {}, false} : found->second;
    if (page.held) {
        // Pausing stops libsoup from sending a response when this function returns. Nothing here
        // resumes the message, so it stays open until the client gives up or the server is
        // disconnected.
        soup_server_message_pause(message);
        return;
    }
    SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : page.headers)
        soup_message_headers_append(out, name.c_str(), value.c_str());
    soup_server_message_set_status(message, page.status, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.body.data(),
                                     page.body.size());
}

RefusingPort::RefusingPort()
    : socket_(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr)) {
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
    g_socket_bind(socket_, any, FALSE, nullptr);
    // The bind also used port 0, so the chosen port has to be read from the bound address.
    GSocketAddress* bound = g_socket_get_local_address(socket_, nullptr);
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_object_unref(any);
    g_object_unref(loopback);
}

RefusingPort::~RefusingPort() {
    g_object_unref(socket_);
}

}  // namespace webheadless

/*
 * Runs a libsoup server inside the test process and provides two helpers for failing connections:
 * a port that refuses and a certificate nobody trusts. Requests enter at dispatch(), which copies
 * each into a ReceivedRequest, logs it and looks its path up in handlers_; a page from setPage()
 * is just another handler there. This happens in callbacks of the main context, so nothing is
 * locked, and a test sees new requests only after that context has run.
 */
#include "support/TestServer.h"

#include <gio/gio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>

namespace testsupport {

std::optional<std::string> ReceivedRequest::header(const std::string& name) const {
    // Header names are compared without regard to case, as HTTP requires. The list may hold a name
    // several times, and the first one wins.
    for (const auto& [key, value] : headers)
        if (g_ascii_strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return std::nullopt;
}

TestServer::TestServer(GTlsCertificate* certificate)
    : server_(certificate ? soup_server_new("tls-certificate", certificate, nullptr)
                          : soup_server_new(nullptr, nullptr)),
      scheme_(certificate ? "https" : "http") {
    // The null path makes dispatch() the handler for every path, which leaves the exact matching
    // to handlers_. The server keeps a plain pointer to this object, so the object must not move.
    soup_server_add_handler(server_, nullptr, dispatch, this, nullptr);
    const auto options = static_cast<SoupServerListenOptions>(SOUP_SERVER_LISTEN_IPV4_ONLY |
                                                              (certificate ? SOUP_SERVER_LISTEN_HTTPS : 0));
    GError* error = nullptr;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. A failure aborts
    // the program, as no test could go on.
    if (!soup_server_listen_local(server_, 0, options, &error))
        g_error("the test server cannot listen: %s", error->message);
    // The chosen port is known only after listening. The list and its addresses belong to the
    // caller and are freed here.
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

TestServer::~TestServer() {
    // Closing the listener and its connections first keeps dispatch() from being called with a
    // pointer to a destroyed object.
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

void TestServer::setPage(const std::string& path, ServedPage page) {
    on(path, [page = std::move(page)](SoupServerMessage* message, const ReceivedRequest&) {
        // A paused message is never resumed here, which keeps the request in flight. It is already
        // in the log by then, so count() includes it.
        if (page.held)
            soup_server_message_pause(message);
        else
            respond(message, page.status, page.body, page.headers, "text/html");
    });
}

std::string TestServer::url(const std::string& path, const std::string& host) const {
    return scheme_ + "://" + host + ":" + std::to_string(port_) + path;
}

std::size_t TestServer::count(const std::string& path) const {
    // The logged path has no query, so a request for "/a?x=1" counts as "/a".
    return static_cast<std::size_t>(std::count_if(received_.begin(), received_.end(),
                                                  [&](const ReceivedRequest& r) { return r.path == path; }));
}

void TestServer::respond(SoupServerMessage* message, int status, const std::string& body,
                         const HeaderList& headers, const char* contentType) {
    SoupMessageHeaders* out = soup_server_message_get_response_headers(message);
    // Appending keeps repeated names, such as several Set-Cookie headers, where replacing would
    // leave the last one.
    for (const auto& [name, value] : headers)
        soup_message_headers_append(out, name.c_str(), value.c_str());
    soup_server_message_set_status(message, status, nullptr);
    // The body is copied because libsoup sends it after this call returns, when the caller's
    // string may be gone.
    soup_server_message_set_response(message, contentType, SOUP_MEMORY_COPY, body.data(), body.size());
}

void TestServer::dispatch(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                          gpointer data) {
    auto& self = *static_cast<TestServer*>(data);
    ReceivedRequest request{soup_server_message_get_method(message), path, {}, {}};
    // The callback is a plain C function, so the lambda captures nothing and gets the list through
    // the user data.
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(message),
        [](const char* name, const char* value, gpointer list) {
            static_cast<HeaderList*>(list)->emplace_back(name, value);
        },
        &request.headers);
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    if (body->data)
        request.body.assign(body->data, static_cast<std::size_t>(body->length));
    // Logging comes before the lookup, so unknown paths are recorded too and a handler finds its
    // own request in received().
    if (request.path != "/favicon.ico")
        self.received_.push_back(request);
    const auto found = self.handlers_.find(request.path);
    if (found == self.handlers_.end()) {
        respond(message, 404, "not found");
        return;
    }
    // A copy, so that a handler may set another page or handler for its own path while it runs.
    const Handler handler = found->second;
    handler(message, request);
}

RefusingPort::RefusingPort()
    : socket_(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr)) {
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* any = g_inet_socket_address_new(loopback, 0);
    // Binding reserves the port, so no other program can start listening on it meanwhile. Port 0
    // asks for a free one, which is read back from the local address below.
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

namespace {

std::string pemOf(int (*write)(BIO*, void*), void* object) {
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio, object);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data still belongs to the BIO, so it is copied before the BIO is freed.
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
}

}  // namespace

// Fills in an X.509 certificate with a new key, signs it, and passes both through PEM text to
// GLib. The caller owns the returned reference.
GTlsCertificate* makeUntrustedCertificate() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // The offsets are seconds from now: valid since an hour ago and for another hour, so a small
    // clock difference does not matter.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Using the subject as issuer makes it self-signed. The signature covers the fields, so
    // signing has to come last.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    // The private key follows the certificate in the same text, because a TLS server needs both
    // and GLib reads both from one PEM string.
    const std::string pem =
        pemOf([](BIO* bio, void* c) { return PEM_write_bio_X509(bio, static_cast<X509*>(c)); }, certificate) +
        pemOf(
            [](BIO* bio, void* k) {
                return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr,
                                                nullptr);
            },
            key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    GError* error = nullptr;
    GTlsCertificate* made = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
    if (!made)
        g_error("the test certificate cannot be read: %s", error->message);
    return made;
}

}  // namespace testsupport

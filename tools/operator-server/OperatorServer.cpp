/*
 * Runs two local HTTP listeners and turns each incoming message into a Request, a decision and a
 * Reply. Control flows from onRequest to handle, which logs, then branches to the control actions,
 * a fault or the route table, and ends in send, hang or closeConnection. Both listeners share the
 * same route table, faults, purchase desk and log, and are told apart by their name. Requests left
 * hanging are kept in hung_ until their client acts or stop() runs. listen() must succeed before
 * the two URLs are complete, because the real ports are known only then.
 */
#include "OperatorServer.h"

namespace {

const char* const kControlPrefix = "/__control/";

// Copies the decoded pairs into the map, overwriting a key that is already there. readRequest
// calls it for the query first and the body second, so with mode=a in the query and mode=b in the
// body the request ends up with b. Null or empty input adds nothing.
void addDecodedForm(const char* encoded, std::map<std::string, std::string>& into) {
    if (!encoded || *encoded == '\0')
        return;
    GHashTable* form = soup_form_decode(encoded);
    GHashTableIter iter;
    gpointer key = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iter, form);
    // The table owns its keys and values, so they are copied into strings before the unref below
    // frees them.
    while (g_hash_table_iter_next(&iter, &key, &value))
        into[static_cast<const char*>(key)] = static_cast<const char*>(value);
    g_hash_table_unref(form);
}

// Called once per header line. A repeated name is joined to the earlier value with a comma, so X:
// 1 and X: 2 become "1, 2" instead of the second being lost.
void addHeader(const char* name, const char* value, gpointer data) {
    auto& headers = *static_cast<std::map<std::string, std::string>*>(data);
    auto [entry, inserted] = headers.emplace(name, value);
    if (!inserted)
        entry->second += std::string(", ") + value;
}

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    auto last = text.find_last_not_of(" \t");
    // Text made only of blanks has no first position and gives an empty string. For " a b " first
    // is 1 and last is 3, so three characters are kept, including the inner blank.
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Splits at ";" and then at the first "=" of each item, so a value may itself contain "=". For
// "a=1; b=x=y" the result is a with 1 and b with x=y. A null header gives an empty map, and an
// item without "=" is skipped.
std::map<std::string, std::string> parseCookieHeader(const char* header) {
    std::map<std::string, std::string> cookies;
    std::string text = header ? header : "";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto equals = item.find('=');
        // emplace keeps the first value when a cookie name appears twice, unlike the form
        // parameters, where the last one wins.
        if (equals != std::string::npos)
            cookies.emplace(trimmed(item.substr(0, equals)), trimmed(item.substr(equals + 1)));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return cookies;
}

Reply controlError(unsigned status, const char* why) {
    Reply reply = RouteTable::jsonReply({{"error", why}});
    reply.status = status;
    return reply;
}

}  // namespace

OperatorServer::OperatorServer(RouteTable& routes, FaultSwitches& faults, DemoContent& content,
                               PurchaseDesk& desk, RequestLog& log)
    : routes_(routes), faults_(faults), content_(content), desk_(desk), log_(log) {
    // The listener's address is the user data of its request handler, so the owner pointer is how
    // the static callback finds its way back here. The name later selects the route set.
    platform_.owner = this;
    platform_.name = "platform";
    site_.owner = this;
    site_.name = "site";
}

OperatorServer::~OperatorServer() {
    stop();
}

bool OperatorServer::listen(unsigned portBase, std::string& error) {
    // With portBase 0 both calls ask for port 0 and get unrelated free ports. With 8000 the
    // platform gets 8000 and the site 8001. The site is not tried when the platform fails.
    if (!listenOne(platform_, portBase, error) ||
        !listenOne(site_, portBase == 0 ? 0 : portBase + 1, error)) {
        return false;
    }
    // Only the platform URL ends in "/", and RouteTable::commonVars relies on it when it appends a
    // path directly. The site URL stays without one.
    platform_.url += "/";
    return true;
}

bool OperatorServer::listenOne(Listener& listener, unsigned port, std::string& error) {
    listener.server = soup_server_new("server-header", "quarlo-operator-server", nullptr);
    // The null path registers the handler for every path. It keeps a pointer to the listener,
    // which must therefore stay at its address as long as the server exists.
    soup_server_add_handler(listener.server, nullptr, onRequest, &listener, nullptr);
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
    GError* failure = nullptr;
    bool ok = soup_server_listen(listener.server, address, static_cast<SoupServerListenOptions>(0), &failure);
    g_object_unref(address);
    g_object_unref(loopback);
    if (!ok) {
        error = std::string("cannot listen on 127.0.0.1:") + std::to_string(port) + ": " + failure->message;
        g_error_free(failure);
        return false;
    }
    // The port is read back from the server because a request for port 0 leaves the choice to the
    // system.
    GSList* uris = soup_server_get_uris(listener.server);
    int actualPort = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : -1;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    listener.url = "http://127.0.0.1:" + std::to_string(actualPort);
    return true;
}

// Hanging requests go first: destroying each source ensures that its callback cannot run with a
// pointer into hung_ after the list is cleared. Both references taken in hang() are released here.
// A second call finds an empty list and null servers and does nothing.
void OperatorServer::stop() {
    for (HungRequest& hung : hung_) {
        g_source_destroy(hung.source);
        g_source_unref(hung.source);
        closeConnection(hung.message);
        g_object_unref(hung.message);
    }
    hung_.clear();
    for (Listener* listener : {&platform_, &site_}) {
        // A server is created before its port is bound, so this also releases one whose listen
        // attempt failed.
        if (listener->server) {
            soup_server_disconnect(listener->server);
            g_object_unref(listener->server);
            listener->server = nullptr;
        }
    }
}

// A missing address or one that is not an internet socket address counts as not loopback.
bool OperatorServer::isLoopbackPeer(GSocketAddress* address) {
    if (!address || !G_IS_INET_SOCKET_ADDRESS(address))
        return false;
    GInetAddress* inet = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address));
    return g_inet_address_get_is_loopback(inet);
}

void OperatorServer::onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                               gpointer data) {
    auto* listener = static_cast<Listener*>(data);
    listener->owner->handle(*listener, message);
}

// The order matters. Logging comes first so that refused and hanging requests are recorded too,
// and control paths are tested before the faults so that no switch can block the reset that would
// clear it.
void OperatorServer::handle(const Listener& listener, SoupServerMessage* message) {
    Request request = readRequest(listener, message);
    log_.write(request);
    if (request.path.rfind(kControlPrefix, 0) == 0) {
        answerControl(message, request);
        return;
    }
    auto fault = faults_.find(request.path);
    // Refuse and Hang are settled before the route table is asked, so the route's handler never
    // runs for them. The other kinds need the normal answer first and change it afterwards.
    if (fault && fault->kind == Fault::Kind::Refuse) {
        closeConnection(message);
        return;
    }
    if (fault && fault->kind == Fault::Kind::Hang) {
        hang(message);
        return;
    }
    Reply reply = routes_.answer(request);
    if (fault)
        FaultSwitches::apply(*fault, reply);
    // The finish step runs after the fault has been applied, so it works on the changed reply and
    // not on the normal one.
    if (reply.finish)
        reply.finish(reply);
    // These flags come from the route itself, for example from a scripted purchase answer, and are
    // separate from the path's fault switch.
    if (reply.refuse) {
        closeConnection(message);
        return;
    }
    if (reply.hang) {
        hang(message);
        return;
    }
    send(message, reply);
}

Request OperatorServer::readRequest(const Listener& listener, SoupServerMessage* message) const {
    Request request;
    request.server = listener.name;
    request.method = soup_server_message_get_method(message);
    GUri* uri = soup_server_message_get_uri(message);
    request.path = g_uri_get_path(uri);
    request.query = g_uri_get_query(uri) ? g_uri_get_query(uri) : "";
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    soup_message_headers_foreach(headers, addHeader, &request.headers);
    request.cookies = parseCookieHeader(soup_message_headers_get_one(headers, "Cookie"));
    GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(message));
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(body, &size));
    // The explicit size keeps zero bytes in the body, and the fallback covers an empty body whose
    // data pointer is null.
    request.body.assign(data ? data : "", size);
    g_bytes_unref(body);
    addDecodedForm(request.query.c_str(), request.params);
    // The app sends its form bodies without a content type, so every body is read as a form.
    addDecodedForm(request.body.c_str(), request.params);
    request.platformUrl = platform_.url;
    request.siteUrl = site_.url;
    return request;
}

// The caller's address is checked before the method, so a peer that is not loopback gets 403
// whatever it sends. Reading the purchases needs POST as well.
void OperatorServer::answerControl(SoupServerMessage* message, const Request& request) {
    std::string action = request.path.substr(std::char_traits<char>::length(kControlPrefix));
    if (!isLoopbackPeer(soup_server_message_get_remote_address(message)))
        send(message, controlError(403, "forbidden"));
    else if (request.method != "POST")
        send(message, controlError(405, "use POST"));
    else
        send(message, controlAnswer(action, request));
}

// Carries out one action and builds its answer. Arguments come from the merged query and body
// parameters, and an unknown action gets the 404 page.
Reply OperatorServer::controlAnswer(const std::string& action, const Request& request) {
    const Reply ok = RouteTable::jsonReply({{"status", "ok"}});
    // Faults, release and scripted answers return to their starting state, but the desk's reset
    // leaves the record of credited charges and report counts in place.
    if (action == "reset") {
        faults_.reset();
        content_.resetRelease();
        desk_.reset();
        return ok;
    }
    if (action == "fault") {
        if (request.param("path").empty() || !faults_.set(request.param("path"), request.param("mode")))
            return controlError(400, "need a path and a known mode");
        return ok;
    }
    if (action == "purchase-answers") {
        if (!desk_.setAnswers(request.param("kind"), request.param("answers")))
            return controlError(400, "need the kind report or notice and a list of known answers");
        return ok;
    }
    if (action == "purchases")
        return RouteTable::jsonReply(desk_.ledger());
    if (action == "release")
        return releaseAnswer(request);
    return RouteTable::notFound();
}

Reply OperatorServer::releaseAnswer(const Request& request) {
    auto release = DemoContent::parseRelease(request.param("mode"));
    if (!release)
        return controlError(400, "need a mode: demo, all, review or none");
    // Reached only with a mode that could be read, so a bad request leaves the current release
    // unchanged.
    content_.setRelease(*release);
    return RouteTable::jsonReply({{"status", "ok"}});
}

// A hanging request stays paused, so the loop goes on serving others. Its socket is watched so that the
// connection is closed once the client gives up, instead of staying open until the server stops.
void OperatorServer::hang(SoupServerMessage* message) {
    soup_server_message_pause(message);
    GSocket* socket = soup_server_message_get_socket(message);
    GSource* source =
        g_socket_create_source(socket, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
    // The entry owns a reference to the message and one to the source. The callback receives the
    // address of the entry, which stays valid because hung_ is a std::list; a container that moves
    // its elements would break it.
    hung_.push_back(HungRequest{this, SOUP_SERVER_MESSAGE(g_object_ref(message)), source});
    g_source_set_callback(source, G_SOURCE_FUNC(onHungPeerActivity), &hung_.back(), nullptr);
    // A client that closes makes the socket readable, which is why G_IO_IN is watched. Further
    // data sent on the same connection ends the hang too.
    g_source_attach(source, nullptr);
}

gboolean OperatorServer::onHungPeerActivity(GSocket*, GIOCondition, gpointer data) {
    auto* hung = static_cast<HungRequest*>(data);
    // The owner is saved first because remove_if destroys the entry that hung points to. Entries
    // are matched by address, so only this one goes.
    OperatorServer* owner = hung->owner;
    closeConnection(hung->message);
    g_object_unref(hung->message);
    g_source_unref(hung->source);
    owner->hung_.remove_if([hung](const HungRequest& entry) { return &entry == hung; });
    // This return value detaches the source from the loop; the unref above gave up only the
    // reference held by the entry.
    return G_SOURCE_REMOVE;
}

// Stealing the connection takes it away from the server, so the client sees it end without any
// response. The stream then belongs to this method, which closes and releases it; a null stream is
// skipped.
void OperatorServer::closeConnection(SoupServerMessage* message) {
    GIOStream* stream = soup_server_message_steal_connection(message);
    if (stream) {
        g_io_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
    }
}

void OperatorServer::send(SoupServerMessage* message, const Reply& reply) {
    // A JSON value takes precedence over the body text. Invalid UTF-8 in it becomes replacement
    // characters, since the default handling would throw.
    std::string body =
        reply.json ? reply.json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : reply.body;
    soup_server_message_set_status(message, reply.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    // The libsoup server of Debian 12 leaves a kept-alive connection open after its client has closed it,
    // so every answer ends its connection; clients open a new one for the next request.
    soup_message_headers_replace(headers, "Connection", "close");
    // Appending gives each cookie its own Set-Cookie line, where replacing would keep just the
    // last.
    for (const std::string& cookie : reply.setCookies)
        soup_message_headers_append(headers, "Set-Cookie", cookie.c_str());
    for (const auto& [name, value] : reply.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The body is a local string, so the data must be copied before this method returns.
    soup_server_message_set_response(message, reply.contentType.c_str(), SOUP_MEMORY_COPY, body.data(),
                                     body.size());
}

/*
 * Sends a recorded list of requests again, each one waiting for the answer to the one before. Each
 * request's "server" value picks one of two base URLs, to which its path is simply appended. One
 * session and one cookie jar serve the whole list, so a cookie set by an early answer can go out
 * with later requests.
 */
#include "PlainClient.h"

#include <libsoup/soup.h>

#include <utility>

PlainClient::PlainClient(std::string platformUrl, std::string siteUrl) : siteOrigin_(std::move(siteUrl)) {
    // The log's paths begin with "/", so the platform server's base URL loses its own.
    if (!platformUrl.empty() && platformUrl.back() == '/')
        platformUrl.pop_back();
    platformOrigin_ = std::move(platformUrl);
}

std::string PlainClient::baseFor(const std::string& server) const {
    return server == "platform" ? platformOrigin_ : siteOrigin_;
}

bool PlainClient::replay(const std::vector<nlohmann::json>& requests) const {
    SoupSession* session = soup_session_new();
    SoupCookieJar* jar = soup_cookie_jar_new();
    soup_session_add_feature(session, SOUP_SESSION_FEATURE(jar));
    bool answered = true;
    for (const auto& request : requests) {
        const std::string url = baseFor(request.value("server", "")) + request.value("path", "");
        SoupMessage* message = soup_message_new(request.value("method", "GET").c_str(), url.c_str());
        // libsoup gives no message for a URL it cannot parse; that ends the replay, while a
        // request that merely gets no answer does not.
        if (!message) {
            answered = false;
            break;
        }
        const auto headers = request.value("headers", nlohmann::json::object());
        if (const auto agent = headers.find("User-Agent"); agent != headers.end() && agent->is_string())
            soup_message_headers_replace(soup_message_get_request_headers(message), "User-Agent",
                                         agent->get<std::string>().c_str());
        const std::string body = request.value("body", "");
        if (!body.empty()) {
            GBytes* bytes = g_bytes_new(body.data(), body.size());
            soup_message_set_request_body_from_bytes(message, nullptr, bytes);
            g_bytes_unref(bytes);
        }
        GBytes* answer = soup_session_send_and_read(session, message, nullptr, nullptr);
        // Any HTTP answer counts, an error status included; one failed send keeps the result false
        // for good.
        answered = answered && answer != nullptr;
        if (answer)
            g_bytes_unref(answer);
        g_object_unref(message);
    }
    g_object_unref(jar);
    g_object_unref(session);
    return answered;
}

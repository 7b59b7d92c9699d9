#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// One request as the routes see it: everything already read out of the HTTP message, so that a route is a
// plain function of its input.
struct Request {
    std::string server;  // "platform" or "site"
    std::string method;
    std::string path;                            // as sent, without the query
    std::string query;                           // raw query text without the "?", "" when there is none
    std::map<std::string, std::string> params;   // decoded query items, then form fields of the body
    std::map<std::string, std::string> headers;  // repeated fields joined with ", "
    std::map<std::string, std::string> cookies;
    std::string body;
    std::string platformUrl;  // ends with "/"
    std::string siteUrl;      // no trailing "/"

    std::string param(const std::string& key) const {
        auto found = params.find(key);
        return found == params.end() ? std::string() : found->second;
    }
    // Field names are compared without regard to case, as HTTP does.
    std::string header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            if (key.size() == name.size() &&
                std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                return value;
            }
        }
        return {};
    }
    std::string cookie(const std::string& name) const {
        auto found = cookies.find(name);
        return found == cookies.end() ? std::string() : found->second;
    }
};

// The answer a route gives. JSON answers keep their value in `json` until the fault switches have had their
// say; the body is made from it only when the answer is sent.
struct Reply {
    unsigned status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
    std::optional<nlohmann::json> json;
    std::vector<std::string> setCookies;
    // The connection is closed without an answer, as the refuse fault does; for pages that must fail.
    bool refuse = false;
    // Further header fields of the answer (a redirect's Location).
    std::vector<std::pair<std::string, std::string>> headers;
    // No answer until the client gives up, as the hang fault does; for a scripted purchase answer.
    bool hang = false;
    // Runs after the fault switches, so that a session is granted only by the answer that is really sent.
    std::function<void(Reply&)> finish;
};

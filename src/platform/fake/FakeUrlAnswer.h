#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/CookieStorage.h"
#include "platform/UrlLoader.h"

namespace platform::fake {

// What a scripted server gives back for one request: an answer, or a transport failure.
struct FakeUrlAnswer {
    int statusCode = 200;
    Bytes body;
    // Stored in the cookie storage before any callback of the answer runs. A cookie without a domain
    // takes the host of the answer's address.
    std::vector<Cookie> cookies;
    HeaderList headers;
    // "" takes the type of a "Content-Type" header, when there is one.
    std::string mimeType;
    // The address after redirects; "" keeps the request's.
    std::string url;
    // A failure with this code (UrlError::Code) in place of the answer.
    std::optional<int> errorCode;

    static FakeUrlAnswer failure(int code) {
        FakeUrlAnswer answer;
        answer.errorCode = code;
        return answer;
    }
};

}  // namespace platform::fake

#pragma once

#include <optional>
#include <string>

#include "platform/UrlLoader.h"

namespace platform::fake {

// One request as the fake loader saw it go out, and what became of it.
struct FakeSentRequest {
    enum class Form { Asynchronous, Connection };

    UrlRequest request;
    Form form = Form::Asynchronous;
    // The "Cookie" header the shared storage gave for the URL when the request went out ("" for none).
    std::string cookieHeader;
    // An answer or failure was given (its delivery may still wait for the loop).
    bool answered = false;
    // The connection was cancelled or destroyed before its end.
    bool cancelled = false;
    // The request's time-out ended it.
    bool timedOut = false;

    // The first header of the name, compared without regard to case.
    std::optional<std::string> header(const std::string& name) const;
    std::string bodyText() const { return request.body.value_or(""); }
};

}  // namespace platform::fake

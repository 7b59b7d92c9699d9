/*
 * Decides whether a request needs a form, and builds an HTML page whose hidden inputs carry the
 * body's fields and whose script submits them on load. The body is split at its separators first,
 * then each name and value is decoded and escaped for HTML, so WebKit can encode them afresh when
 * it submits.
 */
#include "platform/gtk/GtkWebViewPostForm.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace platform {

bool GtkWebViewPostForm::needsForm(const UrlRequest& request) {
    std::string method = request.method;
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return method != "GET" && method != "HEAD";
}

// Works in one pass over the input, so the ampersands it writes are not escaped again. Both quote
// characters are covered because the results go into quoted attributes.
std::string GtkWebViewPostForm::escapeHtml(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string GtkWebViewPostForm::decodeFormText(const std::string& text) {
    std::string spaced = text;
    // Plus signs become spaces before the percent escapes are decoded, so an escaped plus
    // survives: "a%2Bb+c" gives "a+b c".
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    g_autofree char* decoded = g_uri_unescape_string(spaced.c_str(), nullptr);
    // A malformed escape is kept as written rather than dropping the field.
    return decoded ? std::string(decoded) : spaced;
}

std::string GtkWebViewPostForm::page(const UrlRequest& request) {
    std::string fields;
    const std::string body = request.body.value_or("");
    std::size_t start = 0;
    while (start < body.size()) {
        // The last pair has no separator after it; find() then returns npos, which min() cuts to
        // the body's length, and start moves past the end to stop the loop.
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string pair = body.substr(start, end - start);
        start = end + 1;
        if (pair.empty())
            continue;
        const std::size_t equals = pair.find('=');
        // Without an equals sign the whole pair is the name: "a=1&&b" gives a with "1" and b with
        // an empty value, the empty pair being skipped.
        const std::string name = decodeFormText(pair.substr(0, equals));
        const std::string value = equals == std::string::npos ? "" : decodeFormText(pair.substr(equals + 1));
        fields +=
            "<input type=\"hidden\" name=\"" + escapeHtml(name) + "\" value=\"" + escapeHtml(value) + "\">";
    }
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><form method=\"post\" action=\"" +
           escapeHtml(request.url) + "\" enctype=\"application/x-www-form-urlencoded\">" + fields +
           "</form><script>document.forms[0].submit();</script></body></html>";
}

}  // namespace platform

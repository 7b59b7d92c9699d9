/*
 * Scans HTML text for start tags and turns the address in each matching tag into one that can be
 * opened from the page. The scan looks at "<" and ">" alone and builds no tree; for a tag in the
 * table, the attribute's value is cut out, its character references are decoded, and only then is
 * it joined to the page's origin or folder. All of it works on strings passed in, with no shared
 * state, so calls may come in any order.
 */
#include "main/headless/PageLinks.h"

#include <array>
#include <cctype>
#include <optional>

namespace headless {

namespace {

// Tag and attribute names are kept in lower case here, because the names read from the page are
// lowered before they are compared.
struct LinkTag {
    const char* tag;
    const char* attribute;
};
constexpr std::array<LinkTag, 2> kLinkTags{{{"a", "href"}, {"form", "action"}}};

struct NamedReference {
    const char* name;
    char character;
};
// Matched by exact case, so "&amp;" is decoded while "&AMP;" stays as written.
constexpr std::array<NamedReference, 5> kNamedReferences{
    {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};

std::string lowered(std::string text) {
    // The cast to unsigned char matters: std::tolower is undefined for the negative values that
    // bytes of UTF-8 text can have as plain char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The value of the attribute inside the text of one start tag (between its name and its ">"); none
// when the tag has no such attribute. Values may be quoted with either quote or not at all.
std::optional<std::string> attributeValue(const std::string& tag, const std::string& name) {
    std::size_t at = 0;
    while (at < tag.size()) {
        // A "/" is skipped like a space, so the slash of a self-closing tag isn't taken for an
        // attribute.
        while (at < tag.size() && (isSpace(tag[at]) || tag[at] == '/'))
            ++at;
        const std::size_t nameStart = at;
        while (at < tag.size() && !isSpace(tag[at]) && tag[at] != '=' && tag[at] != '/')
            ++at;
        const std::string attribute = lowered(tag.substr(nameStart, at - nameStart));
        while (at < tag.size() && isSpace(tag[at]))
            ++at;
        // A name without "=" has no value, and the search goes on. In "download href=x" the space
        // after "download" is already skipped, so the next round starts at "href".
        if (at >= tag.size() || tag[at] != '=') {
            if (at == nameStart)
                ++at;
            continue;
        }
        ++at;
        while (at < tag.size() && isSpace(tag[at]))
            ++at;
        std::string value;
        if (at < tag.size() && (tag[at] == '"' || tag[at] == '\'')) {
            const char quote = tag[at++];
            // Without a closing quote the value takes the rest of the tag, and the position moves
            // to the end so that the loop stops.
            const std::size_t end = tag.find(quote, at);
            value = tag.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? tag.size() : end + 1;
        } else {
            // An unquoted value ends only at white space; a "/" belongs to it, as in href=/a/b.
            const std::size_t valueStart = at;
            while (at < tag.size() && !isSpace(tag[at]))
                ++at;
            value = tag.substr(valueStart, at - valueStart);
        }
        // The first attribute of that name wins and later duplicates are not reached. The given
        // name must be in lower case.
        if (attribute == name)
            return value;
    }
    return std::nullopt;
}

// "#39" or "#x27": the code point, when it is one that UTF-8 can hold.
std::optional<char32_t> numericReference(const std::string& body) {
    // The body must start with "#", which the caller has checked. "#" or "#x" alone leaves no
    // digits and is refused below.
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    const std::string digits = body.substr(hex ? 2 : 1);
    // Seven digits are enough for the largest code point in decimal (1114111) and keep the sum
    // below from overflowing, since seven hex digits fill only 28 bits.
    if (digits.empty() || digits.size() > 7)
        return std::nullopt;
    char32_t value = 0;
    for (char c : digits) {
        const auto u = static_cast<unsigned char>(c);
        if (hex ? !std::isxdigit(u) : !std::isdigit(u))
            return std::nullopt;
        const char32_t digit = std::isdigit(u) ? u - '0' : static_cast<char32_t>(std::tolower(u) - 'a' + 10);
        // For "#x27" this gives 2, then 2 * 16 + 7 = 39, the apostrophe.
        value = value * (hex ? 16 : 10) + digit;
    }
    // Zero, values past the end of Unicode and the surrogate range are refused, so appendUtf8 gets
    // only code points it can encode.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    return value;
}

// The first byte tells the length and each further byte carries six bits. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The character a reference body (the text between "&" and ";") stands for, as UTF-8; none for an
// unknown one, which then stays as written.
std::optional<std::string> referenceText(const std::string& body) {
    if (!body.empty() && body[0] == '#') {
        const auto code = numericReference(body);
        if (!code)
            return std::nullopt;
        std::string out;
        appendUtf8(out, *code);
        return out;
    }
    for (const auto& named : kNamedReferences) {
        if (body == named.name)
            return std::string(1, named.character);
    }
    return std::nullopt;
}

}  // namespace

std::string PageLinks::decodeCharacterReferences(const std::string& text) {
    // Long enough for every reference this reads ("&#x10FFFF;").
    constexpr std::size_t kLongestReference = 10;
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The search for the ";" is bounded, so that a text full of "&" is read in one pass.
        const std::size_t end =
            text[at] == '&' ? text.substr(at, kLongestReference + 1).find(';') : std::string::npos;
        // Here end is the offset of the ";" from the "&", so the body is end - 1 characters long:
        // 3 for "&amp;".
        if (end != std::string::npos) {
            if (const auto decoded = referenceText(text.substr(at + 1, end - 1))) {
                out += *decoded;
                // This lands on the ";" and the loop's own step passes it. Decoded text is not
                // read again, so "&amp;lt;" becomes "&lt;" and not "<".
                at += end;
                continue;
            }
        }
        out.push_back(text[at]);
    }
    return out;
}

std::string PageLinks::originOf(const std::string& pageUrl) {
    const auto scheme = pageUrl.find("://");
    if (scheme == std::string::npos || scheme == 0)
        return "";
    const auto pathStart = pageUrl.find_first_of("/?#", scheme + 3);
    return pageUrl.substr(0, pathStart);
}

std::string PageLinks::folderOf(const std::string& pageUrl) {
    const std::string origin = originOf(pageUrl);
    if (origin.empty())
        return "";
    const std::string rest = pageUrl.substr(origin.size());
    // The query and fragment are cut off first, because a "/" inside them is no part of the
    // folder.
    const std::string path = rest.substr(0, rest.find_first_of("?#"));
    const auto slash = path.rfind('/');
    // The last "/" is kept, so a relative address can simply be appended: path "/a/b.html" gives
    // "/a/". An address without a path gets the root "/".
    return origin + (slash == std::string::npos ? "/" : path.substr(0, slash + 1));
}

namespace {

// An address that names no scheme and begins with a path segment ("contact/top?x=1").
bool isPathRelative(const std::string& url) {
    if (url.empty() || url[0] == '/' || url[0] == '?' || url[0] == '#')
        return false;
    // A colon marks a scheme only when no "/", "?" or "#" comes before it: "mailto:x" has one,
    // "a/b:c" is relative.
    const auto colon = url.find(':');
    return colon == std::string::npos || url.find_first_of("/?#") < colon;
}

}  // namespace

std::vector<PageLinks::Link> PageLinks::find(const std::string& html, const std::string& pageUrl) {
    std::vector<Link> links;
    // Both are empty when the page's address has no origin, and then every link stays as written.
    const std::string origin = originOf(pageUrl);
    const std::string folder = folderOf(pageUrl);
    for (std::size_t open = html.find('<'); open != std::string::npos; open = html.find('<', open + 1)) {
        const std::size_t close = html.find('>', open);
        if (close == std::string::npos)
            break;
        // Stopping at "/" gives an end tag such as "</a>" an empty name, which matches no entry.
        std::size_t nameEnd = open + 1;
        while (nameEnd < close && !isSpace(html[nameEnd]) && html[nameEnd] != '/')
            ++nameEnd;
        const std::string name = lowered(html.substr(open + 1, nameEnd - open - 1));
        for (const auto& entry : kLinkTags) {
            if (name != entry.tag)
                continue;
            const auto value = attributeValue(html.substr(nameEnd, close - nameEnd), entry.attribute);
            if (!value)
                continue;
            // Decoding comes before the tests below, since a reference may hide the character they
            // look at: "&#47;top" begins with "/" only once decoded.
            std::string url = decodeCharacterReferences(*value);
            if (url.starts_with("/") && !url.starts_with("//") && !origin.empty())
                url = origin + url;
            else if (isPathRelative(url) && !folder.empty())
                url = folder + url;
            links.push_back({entry.tag, std::move(url)});
        }
        // The next search starts after this tag's ">", so a "<" within the tag opens no second
        // one.
        open = close;
    }
    return links;
}

}  // namespace headless

/*
 * Rewrites a user agent to fit the grammar of products and comments. The skip helpers are small
 * parsers that advance a shared position and tell whether a whole piece was there; they may have
 * moved it even on failure, so acceptedPrefix() tries each further piece on a copy and commits
 * only a success. forWebKit() keeps that prefix and wraps what follows in one comment.
 */
#include "platform/gtk/GtkUserAgentText.h"

#include <cstring>

namespace platform {

namespace {

bool isTokenChar(unsigned char c) {
    // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
    // first.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// The gaps in the ranges are the two parentheses and the backslash, which skipComment() handles
// itself.
bool isCommentText(unsigned char c) {
    return c == '\t' || c == ' ' || (c >= 0x21 && c <= 0x27) || (c >= 0x2A && c <= 0x5B) ||
           (c >= 0x5D && c <= 0x7E) || c >= 0x80;
}

bool skipToken(const std::string& text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && isTokenChar(static_cast<unsigned char>(text[pos])))
        ++pos;
    return pos > start;
}

bool skipProduct(const std::string& text, std::size_t& pos) {
    if (!skipToken(text, pos))
        return false;
    if (pos < text.size() && text[pos] == '/') {
        ++pos;
        // A slash needs a version after it, so "Name/" fails.
        return skipToken(text, pos);
    }
    return true;
}

bool skipComment(const std::string& text, std::size_t& pos) {
    if (pos >= text.size() || text[pos] != '(')
        return false;
    int depth = 0;
    while (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            ++pos;
            // Comments may nest: in "(a(b)c)" the depth runs 1, 2, 1, 0, and only the last
            // parenthesis ends it.
            if (--depth == 0)
                return true;
            continue;
        } else if (c == '\\') {
            // The escaped byte is stepped over unchecked, so "\)" closes nothing.
            if (++pos >= text.size())
                return false;
        } else if (!isCommentText(c)) {
            return false;
        }
        ++pos;
    }
    return false;
}

}  // namespace

std::size_t GtkUserAgentText::acceptedPrefix(const std::string& agent) {
    std::size_t pos = 0;
    if (!skipProduct(agent, pos))
        return 0;
    std::size_t accepted = pos;
    while (pos < agent.size()) {
        std::size_t next = pos;
        while (next < agent.size() && (agent[next] == ' ' || agent[next] == '\t'))
            ++next;
        // Pieces need a blank between them: "A/1(x)" is accepted only up to "A/1".
        if (next == pos)
            break;
        const bool piece =
            next < agent.size() && agent[next] == '(' ? skipComment(agent, next) : skipProduct(agent, next);
        if (!piece)
            break;
        pos = accepted = next;
    }
    return accepted;
}

bool GtkUserAgentText::isAcceptedByWebKit(const std::string& agent) {
    return !agent.empty() && acceptedPrefix(agent) == agent.size();
}

std::string GtkUserAgentText::forWebKit(const std::string& agent) {
    if (isAcceptedByWebKit(agent))
        return agent;
    const std::size_t prefixEnd = acceptedPrefix(agent);
    // "A/1 (x); B/2" keeps "A/1 (x)" and ends up as "A/1 (x) (; B/2)".
    std::string result = prefixEnd > 0 ? agent.substr(0, prefixEnd) : std::string("Mozilla/5.0");
    std::string rest;
    for (std::size_t i = prefixEnd; i < agent.size(); ++i) {
        const auto c = static_cast<unsigned char>(agent[i]);
        // Escaping keeps unbalanced parentheses in the rest from closing the new comment early;
        // control bytes other than tab are dropped.
        if (c == '(' || c == ')' || c == '\\')
            rest += '\\';
        if (c == '(' || c == ')' || c == '\\' || isCommentText(c))
            rest += static_cast<char>(c);
    }
    const auto first = rest.find_first_not_of(" \t");
    if (first == std::string::npos)
        return result;
    return result + " (" + rest.substr(first) + ")";
}

}  // namespace platform

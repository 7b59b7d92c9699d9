/*
 * Turns proxy variables into a fixed GIO resolver. Both entry points share one path: the one
 * without arguments passes g_getenv as the lookup. The settings are read first, and null comes
 * back early when there is nothing to proxy; otherwise the direct hosts and the per-scheme proxies
 * go into a new simple resolver.
 */
#include "platform/linux/ProxyFromEnvironment.h"

#include <utility>
#include <vector>

namespace platform {

namespace {

std::optional<std::string> setting(const ProxyFromEnvironment::Variable& variable, const std::string& lower) {
    std::string upper = lower;
    for (char& c : upper)
        c = g_ascii_toupper(c);
    for (const std::string& name : {lower, upper})
        if (auto value = variable(name.c_str()); value && !value->empty())
            return value;
    return std::nullopt;
}

std::string asProxyUri(const std::string& value) {
    return value.find("://") == std::string::npos ? "http://" + value : value;
}

std::vector<std::string> hostsOf(const std::string& list) {
    std::vector<std::string> hosts;
    gchar** items = g_strsplit(list.c_str(), ",", -1);
    // Trimming happens inside the split array, so each host is copied out before the array is
    // freed; "a, ,b" gives a and b.
    for (gchar** item = items; *item; ++item)
        if (const std::string host = g_strstrip(*item); !host.empty())
            hosts.push_back(host);
    g_strfreev(items);
    return hosts;
}

}  // namespace

GProxyResolver* ProxyFromEnvironment::resolver(const Variable& variable) {
    const auto all = setting(variable, "all_proxy");
    const auto http = setting(variable, "http_proxy");
    const auto https = setting(variable, "https_proxy");
    const auto direct = setting(variable, "no_proxy");
    if ((!all && !http && !https) || (direct && *direct == "*"))
        return nullptr;
    std::vector<std::string> hosts = direct ? hostsOf(*direct) : std::vector<std::string>();
    // These pointers borrow from hosts, which must stay unchanged until the resolver is made.
    std::vector<const char*> ignored;
    for (const auto& host : hosts)
        ignored.push_back(host.c_str());
    ignored.push_back(nullptr);
    GProxyResolver* made = g_simple_proxy_resolver_new(all ? asProxyUri(*all).c_str() : nullptr,
                                                       const_cast<gchar**>(ignored.data()));
    for (const auto& [scheme, proxy] : {std::pair{"http", http}, std::pair{"https", https}})
        if (proxy)
            g_simple_proxy_resolver_set_uri_proxy(G_SIMPLE_PROXY_RESOLVER(made), scheme,
                                                  asProxyUri(*proxy).c_str());
    return made;
}

GProxyResolver* ProxyFromEnvironment::resolver() {
    return resolver([](const char* name) -> std::optional<std::string> {
        const char* value = g_getenv(name);
        // A std::string must not be built from null, so an unset variable becomes nullopt.
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

}  // namespace platform

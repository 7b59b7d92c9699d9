/*
 * Rewrites the address of each request on its way to the inner loader and reverses that on the
 * address of the answer; bodies and errors pass through as they come. A one-shot request does the
 * return step in a wrapped completion, a streamed one in a delegate set between the inner
 * connection and the caller's. Both directions share one prefix match, and an address under no
 * alias stays as it is.
 */
#include "main/headless/BaseUrlAliasLoader.h"

#include <utility>

namespace headless {

namespace {

// A base URL names its whole origin and path: "http://h:1" must not match "http://h:10/".
bool startsWithBase(const std::string& url, const std::string& base) {
    // An empty base would be a prefix of every address, so it matches none.
    if (base.empty() || url.compare(0, base.size(), base) != 0)
        return false;
    if (url.size() == base.size() || base.back() == '/')
        return true;
    const char next = url[base.size()];
    return next == '/' || next == '?' || next == '#';
}

using Aliases = std::vector<BaseUrlAliasLoader::Alias>;

std::string builtInOf(const std::string& url, const Aliases& aliases) {
    for (const auto& alias : aliases) {
        if (startsWithBase(url, alias.actual))
            return alias.builtIn + url.substr(alias.actual.size());
    }
    return url;
}

// Hands the connection's calls on, with the answer's address as the system expects it.
class AliasDelegate : public platform::UrlConnectionDelegate {
  public:
    // The outer delegate is held by reference and must live as long as calls can arrive; the
    // aliases are a copy, so the loader need not.
    AliasDelegate(Aliases aliases, platform::UrlConnectionDelegate& outer)
        : aliases_(std::move(aliases)), outer_(outer) {}

    void connectionDidReceiveResponse(const platform::UrlResponse& response) override {
        platform::UrlResponse seen = response;
        seen.url = builtInOf(response.url, aliases_);
        outer_.connectionDidReceiveResponse(seen);
    }
    void connectionDidReceiveData(const platform::Bytes& chunk) override {
        outer_.connectionDidReceiveData(chunk);
    }
    void connectionDidFinishLoading() override { outer_.connectionDidFinishLoading(); }
    void connectionDidFailWithError(const platform::UrlError& error) override {
        outer_.connectionDidFailWithError(error);
    }

  private:
    Aliases aliases_;
    platform::UrlConnectionDelegate& outer_;
};

// Owns the forwarding delegate for as long as the inner connection may call it.
class AliasConnection : public platform::UrlConnection {
  public:
    explicit AliasConnection(std::unique_ptr<AliasDelegate> delegate) : delegate_(std::move(delegate)) {}
    // The inner connection goes first, so it never calls a delegate that is gone.
    ~AliasConnection() override { inner_.reset(); }

    void attach(std::unique_ptr<platform::UrlConnection> inner) { inner_ = std::move(inner); }
    AliasDelegate& delegate() { return *delegate_; }
    void cancel() override {
        if (inner_)
            inner_->cancel();
    }

  private:
    std::unique_ptr<AliasDelegate> delegate_;
    std::unique_ptr<platform::UrlConnection> inner_;
};

}  // namespace

BaseUrlAliasLoader::BaseUrlAliasLoader(platform::UrlLoader& inner, std::vector<Alias> aliases)
    : inner_(inner), aliases_(std::move(aliases)) {}

std::string BaseUrlAliasLoader::toActual(const std::string& url) const {
    for (const auto& alias : aliases_) {
        if (startsWithBase(url, alias.builtIn))
            return alias.actual + url.substr(alias.builtIn.size());
    }
    return url;
}

std::string BaseUrlAliasLoader::toBuiltIn(const std::string& url) const {
    return builtInOf(url, aliases_);
}

void BaseUrlAliasLoader::sendAsynchronous(const platform::UrlRequest& request, Completion completion) {
    platform::UrlRequest sent = request;
    sent.url = toActual(request.url);
    // The completion may outlive this loader inside the loop, so it keeps its own copy of the aliases.
    inner_.sendAsynchronous(sent, [aliases = aliases_, completion = std::move(completion)](
                                      std::optional<platform::UrlResponse> response, platform::Bytes body,
                                      std::optional<platform::UrlError> error) {
        // A request that fails may bring no response, and then there is no address to map back.
        if (response)
            response->url = builtInOf(response->url, aliases);
        if (completion)
            completion(std::move(response), std::move(body), std::move(error));
    });
}

std::unique_ptr<platform::UrlConnection> BaseUrlAliasLoader::openConnection(
    const platform::UrlRequest& request, platform::UrlConnectionDelegate& delegate) {
    platform::UrlRequest sent = request;
    sent.url = toActual(request.url);
    // The wrapper is made before the inner connection because opening that one needs a delegate to
    // call. The delegate sits on the heap, so its address holds when the wrapper's pointer is
    // moved to the caller.
    auto connection = std::make_unique<AliasConnection>(std::make_unique<AliasDelegate>(aliases_, delegate));
    auto inner = inner_.openConnection(sent, connection->delegate());
    // When the inner loader opens nothing, the wrapper and its delegate are dropped here and the
    // caller gets null.
    if (!inner)
        return nullptr;
    connection->attach(std::move(inner));
    return connection;
}

}  // namespace headless

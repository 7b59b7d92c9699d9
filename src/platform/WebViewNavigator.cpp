/*
 * Takes a navigation through the delegate's decision, the start of a load, its commit and its end,
 * while the engine fetches and queues. At most one load is current, and every later step names it
 * by id, so a step of a replaced load does nothing. A navigation that is let through replaces the
 * current load and posts its beginning; from there the load is either answered here or handed to
 * the engine. The delegate may destroy the navigator or start another navigation inside a call,
 * which is why tokens, serial numbers and the order of steps matter throughout.
 */
#include "platform/WebViewNavigator.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/Platform.h"
#include "platform/WebEngine.h"

namespace platform {

namespace {

// The four-iterator form of equal makes names of different lengths unequal instead of reading past
// the shorter one.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

WebViewHistory::Move historyMove(WebViewNavigationAction action) {
    switch (action) {
        case WebViewNavigationAction::Reload:
            return WebViewHistory::Move::Reload;
        case WebViewNavigationAction::Back:
            return WebViewHistory::Move::Back;
        // Load and Html both end here, so a page shown from text takes its place in the history
        // like a fetched one.
        default:
            return WebViewHistory::Move::Forward;
    }
}

}  // namespace

WebViewNavigator::WebViewNavigator(Engine& engine, Options options) : engine_(engine), options_(options) {}

// A subframe's navigation that is let through goes on in that frame, which is the engine's own business:
// the navigator has only the main frame's load.
void WebViewNavigator::navigate(WebViewNavigation navigation) {
    // Taken before the delegate is asked, because the navigator may be gone afterwards; go touches
    // members and so runs only behind the alive test.
    const std::weak_ptr<int> token = lifetime_;
    const bool goAhead = decide(navigation);
    const bool subframe = navigation.frame && navigation.frame->kind == NavigationFrame::Kind::Sub;
    if (alive(token) && goAhead && !subframe)
        go(std::move(navigation));
}

void WebViewNavigator::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    UrlRequest request;
    request.url = htmlPageUrl(baseUrl);
    // The Html action goes with the navigation to the end: it lets go and begin pass over the
    // address rules that would stop or blank a fetched page.
    WebViewNavigation navigation(request, NavigationType::Other, WebViewNavigationAction::Html);
    navigation.html = html;
    navigate(std::move(navigation));
}

bool WebViewNavigator::decide(const WebViewNavigation& navigation) {
    const Asked asked = ask(navigation);
    return asked.alive && asked.answer && !asked.superseded;
}

// A navigation asked for while a decision runs takes the place of the decided one, whatever it answers.
WebViewNavigator::Asked WebViewNavigator::ask(const WebViewNavigation& navigation) {
    // Suppose this question is number 5 and the delegate requests another load while answering:
    // that one is asked as 6, so on return the serials differ and 5 is superseded, even by a yes.
    const auto serial = ++navigationSerial_;
    const std::size_t ticket = engine_.decisionAsked(navigation);
    // Without a delegate every navigation goes ahead.
    if (!delegate_)
        return {true, true, false};
    const std::weak_ptr<int> token = lifetime_;
    const NavigationFrame frame = navigation.frame ? *navigation.frame : mainFrame();
    const bool answer = delegate_->webViewShouldStartLoad(navigation.request, navigation.type, frame);
    // From here on engine_ and navigationSerial_ may no longer exist, so this test has to come
    // before both are used.
    if (!alive(token))
        return {};
    engine_.decisionAnswered(ticket, answer);
    return {true, answer, serial != navigationSerial_};
}

WebViewNavigator::RedirectAnswer WebViewNavigator::decideRedirect(const WebViewNavigation& next) {
    const Asked asked = ask(next);
    if (!asked.alive)
        return RedirectAnswer::Gone;
    if (asked.superseded)
        return RedirectAnswer::Superseded;
    return asked.answer ? RedirectAnswer::Follow : RedirectAnswer::Refused;
}

// True only when the redirect may be followed. On false the load is no longer current, ended
// either here with a failure or by something else, and must not be carried on.
bool WebViewNavigator::redirect(std::uint64_t id, const UrlRequest& next, Report when) {
    if (!load(id))
        return false;
    // Counted before the delegate is asked. With a limit of 3, the third redirect would still be
    // put to it and the fourth would fail the load unasked.
    if (++current_->redirects > kMaxRedirects) {
        failed(id, tooManyRedirectsError(next.url), when);
        return false;
    }
    // The frame is the load's; the document that sends it on is the answer that redirected it.
    WebViewNavigation navigation = current_->navigation;
    navigation.frame =
        NavigationFrame{navigation.frame ? navigation.frame->kind : NavigationFrame::Kind::Main,
                        WebOrigin::of(navigation.request.url)};
    // Must stay below the frame's origin, which is read from the request that this line
    // overwrites.
    navigation.request = next;
    navigation.type = NavigationType::Other;
    const std::weak_ptr<int> token = lifetime_;
    const RedirectAnswer answer = decideRedirect(navigation);
    // A navigation asked for inside the decision has cancelled this load already when it went ahead.
    if (!alive(token) || !load(id))
        return false;
    // A yes is not enough: a redirect to the pseudo-host fails as host not found, and one to
    // "about:blank" or another scheme as an address that cannot be shown.
    const WebViewUrlKind kind = classifyWebViewUrl(next.url);
    if (answer == RedirectAnswer::Follow && kind == WebViewUrlKind::Network) {
        // The load now stands at this address, so a second redirect reports it as the document's
        // origin and a cancel names it as the failing address.
        current_->navigation.request = next;
        return true;
    }
    if (answer == RedirectAnswer::Superseded)
        failed(id, cancelledError(next.url), when);
    else if (answer == RedirectAnswer::Refused)
        failed(id, interruptedError(next.url), when);
    else if (kind == WebViewUrlKind::PseudoHost)
        failed(id, hostNotFoundError(next.url), when);
    else
        failed(id, cannotShowError(next.url), when);
    return false;
}

void WebViewNavigator::go(WebViewNavigation navigation) {
    // A page shown from text needs nothing of its address but the name: it is shown whatever it is.
    const bool fromText = navigation.action == WebViewNavigationAction::Html;
    const WebViewUrlKind kind = classifyWebViewUrl(navigation.request.url);
    // Returns before cancelCurrent, so the load in flight goes on undisturbed.
    if (kind == WebViewUrlKind::CannotShow && !fromText) {
        postFailure(cannotShowError(navigation.request.url));
        return;
    }
    if (!navigation.frame)
        navigation.frame = mainFrame();
    cancelCurrent(true);
    const bool local = kind == WebViewUrlKind::PseudoHost && !fromText;
    // A reload never repeats an in-page command, so the command's address is not remembered.
    if (!local)
        lastNavigation_ = navigation;
    const std::uint64_t id = nextLoadId_++;
    current_ = Load{id, std::move(navigation), false, false, local};
    engine_.loadBegan(id);
    // Posted rather than called, so did-start never comes from inside the request for the load. If
    // another navigation replaces this one before its turn, begin finds the id stale and does
    // nothing.
    engine_.post([this, id] { return begin(id); });
}

// Makes a load current without asking the delegate or posting begin, so the caller has to report
// its progress under the returned id. The load it replaces is ended without asking the engine to
// stop a fetch.
std::uint64_t WebViewNavigator::adopt(WebViewNavigation navigation) {
    if (!navigation.frame)
        navigation.frame = mainFrame();
    cancelCurrent(false);
    lastNavigation_ = navigation;
    const std::uint64_t id = nextLoadId_++;
    current_ = Load{id, std::move(navigation), false, false, false};
    engine_.loadBegan(id);
    return id;
}

// The committed page comes first: when page A is shown and a load of B has failed, reload asks for
// A. The last navigation serves only while nothing has been committed.
void WebViewNavigator::reload() {
    if (committedRequest_)
        navigate({*committedRequest_, NavigationType::Reload, WebViewNavigationAction::Reload, std::nullopt});
    else if (lastNavigation_)
        navigate(
            {lastNavigation_->request, NavigationType::Reload, WebViewNavigationAction::Load, std::nullopt});
}

// The history does not move yet. Its index steps back when the page commits, so a refused or
// failed step back leaves the list as it was.
void WebViewNavigator::goBack() {
    if (auto previous = history_.previous())
        navigate({*previous, NavigationType::BackForward, WebViewNavigationAction::Back, std::nullopt});
}

NavigationFrame WebViewNavigator::mainFrame() const {
    // An empty address or "about:blank" holds no "://" and therefore gives no origin.
    return {NavigationFrame::Kind::Main, WebOrigin::of(committedUrl_)};
}

// The pointer leads into current_, so it must not be kept across anything that can end or replace
// the load.
const WebViewNavigator::Load* WebViewNavigator::load(std::uint64_t id) const {
    return current_ && current_->id == id ? &*current_ : nullptr;
}

// The pseudo-host reports its start and then host-not-found; the blank page commits empty; every other
// address, and every page shown from text, is the backend's to fetch.
bool WebViewNavigator::begin(std::uint64_t id) {
    if (!load(id))
        return false;
    const std::string url = current_->navigation.request.url;
    // The next step is queued before the start is reported: the delegate may release the backend.
    if (current_->local) {
        engine_.post([this, id, url] {
            if (!load(id))
                return false;
            failed(id, hostNotFoundError(url), Report::Now);
            return true;
        });
        started(id, Report::Now);
        return true;
    }
    // A page from text with an empty base address also stands at "about:blank"; without the Html
    // test it would be shown empty.
    if (options_.showsBlankPage && current_->navigation.action != WebViewNavigationAction::Html &&
        classifyWebViewUrl(url) == WebViewUrlKind::Blank) {
        engine_.post([this, id] {
            const Load* blank = load(id);
            if (!blank)
                return false;
            // Has to precede finished, which removes the load that committed looks up. The status
            // is 0 because no server answered.
            committed(id, blank->navigation.request, 0);
            finished(id, Report::Now);
            return true;
        });
        started(id, Report::Now);
        return true;
    }
    engine_.fetch(id, current_->navigation);
    return true;
}

void WebViewNavigator::cancelCurrent(bool stopFetch) {
    if (!current_)
        return;
    // A load that has not reported its start goes without a word; a started one reports the cancel.
    if (current_->started)
        postFailure(cancelledError(current_->navigation.request.url));
    // Comes last, since the failure above still reads its address from current_.
    take(current_->id, stopFetch);
}

std::optional<WebViewNavigator::Load> WebViewNavigator::take(std::uint64_t id, bool stopFetch) {
    if (!load(id))
        return std::nullopt;
    std::optional<Load> taken = std::move(current_);
    // A moved-from optional still holds a value, so without the reset load(id) would keep finding
    // the ended load.
    current_.reset();
    engine_.loadEnded(id, stopFetch);
    return taken;
}

void WebViewNavigator::started(std::uint64_t id, Report when) {
    if (!load(id))
        return;
    // Set before the report, so that a navigation begun inside did-start cancels this load with a
    // failure instead of silently.
    current_->started = true;
    report(when, [this] {
        if (delegate_)
            delegate_->webViewDidStartLoad();
    });
}

bool WebViewNavigator::committed(std::uint64_t id, const UrlRequest& shownAgainBy, int statusCode) {
    // A second commit of the same load is turned away, so the history changes once per load.
    if (!load(id) || current_->committed)
        return false;
    current_->committed = true;
    committedUrl_ = shownAgainBy.url;
    committedRequest_ = shownAgainBy;
    pageStatusCode_ = statusCode;
    if (options_.keepsHistory)
        history_.commit(historyMove(current_->navigation.action), shownAgainBy);
    // Told last, when the address, request, status and history already describe the new page.
    engine_.pageCommitted(id);
    return true;
}

void WebViewNavigator::finished(std::uint64_t id, Report when) {
    // The load is taken before the delegate hears of it: a new load requested inside did-finish
    // finds nothing to cancel, and a late failure for this id is dropped.
    if (!take(id, false))
        return;
    report(when, [this] {
        if (delegate_)
            delegate_->webViewDidFinishLoad();
    });
}

void WebViewNavigator::failed(std::uint64_t id, const WebError& error, Report when) {
    if (!take(id, false))
        return;
    report(when, [this, error] {
        if (delegate_)
            delegate_->webViewDidFailLoad(error);
    });
}

// Carries no load id, so the report still goes out when another load has become current meanwhile.
void WebViewNavigator::postFailure(WebError error) {
    report(Report::Later, [this, error = std::move(error)] {
        if (delegate_)
            delegate_->webViewDidFailLoad(error);
    });
}

// A call made now may destroy the navigator, so nothing here touches a member after it. A later
// one reads delegate_ when it runs, not when it is queued.
void WebViewNavigator::report(Report when, std::function<void()> call) {
    if (when == Report::Now) {
        call();
        return;
    }
    engine_.post([call = std::move(call)] {
        call();
        return true;
    });
}

bool WebViewNavigator::isDocumentUrlScript(const std::string& script) {
    const auto first = script.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return false;
    // For " document.URL; " first is 1 and last is 12, which leaves exactly the 12 characters
    // compared below. A lone ";" has a first but no last.
    const auto last = script.find_last_not_of(" \t\r\n;");
    return last != std::string::npos && last >= first &&
           script.compare(first, last - first + 1, "document.URL") == 0;
}

// The domain stays WebError's default, the URL-loading one; errors with the engine's own codes
// must replace it.
WebError WebViewNavigator::urlError(int code, const std::string& description, const std::string& url) {
    WebError error;
    error.code = code;
    error.description = description;
    error.failingUrl = url;
    return error;
}

WebError WebViewNavigator::loadError(const UrlError& error, const std::string& url) {
    WebError result = urlError(error.code, error.description, url);
    result.domain = error.domain;
    return result;
}

WebError WebViewNavigator::cancelledError(const std::string& url) {
    return urlError(UrlError::Cancelled, "cancelled", url);
}

WebError WebViewNavigator::hostNotFoundError(const std::string& url) {
    return urlError(UrlError::CannotFindHost, "A server with the specified hostname could not be found.",
                    url);
}

WebError WebViewNavigator::cannotShowError(const std::string& url) {
    WebError error = urlError(WebError::kCannotShowUrl, "The URL can't be shown", url);
    error.domain = WebError::kWebKitDomain;
    return error;
}

WebError WebViewNavigator::interruptedError(const std::string& url) {
    WebError error = urlError(WebError::kFrameLoadInterrupted, "Frame load interrupted", url);
    error.domain = WebError::kWebKitDomain;
    return error;
}

WebError WebViewNavigator::tooManyRedirectsError(const std::string& url) {
    return urlError(UrlError::HttpTooManyRedirects, "too many HTTP redirects", url);
}

// The cookies a request names itself are for its own origin: a redirect elsewhere goes without them.
UrlRequest WebViewNavigator::redirectedRequest(const UrlRequest& from, int statusCode,
                                               const std::string& to) {
    UrlRequest next = from;
    next.url = to;
    // A POST answered with 302 goes on as a GET without a body; 307 and 308 repeat the method and
    // the body.
    if (statusCode != 307 && statusCode != 308) {
        next.method = "GET";
        next.body.reset();
    }
    // Another scheme or port on the same host is already another origin, so a step from http to
    // https drops the cookies too.
    if (WebOrigin::of(from.url) != WebOrigin::of(to))
        std::erase_if(next.headers, [](const auto& header) { return sameName(header.first, "Cookie"); });
    return next;
}

// Gives the first match, as a pointer into the request that is valid only while its headers stay
// unchanged.
const std::string* WebViewNavigator::headerValue(const UrlRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.headers)
        if (sameName(key, name))
            return &value;
    return nullptr;
}

UrlRequest WebViewNavigator::withRegisteredUserAgent(UrlRequest request) {
    const WebEngine* engine = platform::current().webEngine;
    const std::string agent = engine ? engine->registeredUserAgent() : std::string();
    // A user agent that the request names itself wins over the registered one.
    if (!agent.empty() && !headerValue(request, "User-Agent"))
        request.headers.emplace_back("User-Agent", agent);
    return request;
}

}  // namespace platform

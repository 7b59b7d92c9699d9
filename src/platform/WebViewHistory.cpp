#include "platform/WebViewHistory.h"

namespace platform {

void WebViewHistory::commit(Move move, const UrlRequest& request) {
    if (entries_.empty()) {
        entries_.push_back(request);
        index_ = 0;
        return;
    }
    if (move == Move::Back && index_ > 0)
        --index_;
    // Loading the page already shown replaces it, as the engine does, so back never lands on a twin.
    if (move == Move::Forward && entries_[index_].url != request.url) {
        entries_.resize(index_ + 1);
        entries_.push_back(request);
        index_ = entries_.size() - 1;
        return;
    }
    entries_[index_] = request;
}

std::optional<UrlRequest> WebViewHistory::current() const {
    if (entries_.empty())
        return std::nullopt;
    return entries_[index_];
}

std::optional<UrlRequest> WebViewHistory::previous() const {
    if (!canGoBack())
        return std::nullopt;
    return entries_[index_ - 1];
}

}  // namespace platform

#include "platform/linux/HeadlessWebViewTransfer.h"

namespace platform {

void HeadlessWebViewTransfer::open(UrlLoader& loader, const UrlRequest& request) {
    connection_ = loader.openConnection(request, *this);
}

// Each call works on a copy of its handler: the handler may end the load and detach this transfer.
void HeadlessWebViewTransfer::connectionDidReceiveResponse(const UrlResponse& response) {
    if (auto handler = handlers_.response)
        handler(response);
}

void HeadlessWebViewTransfer::connectionDidReceiveData(const Bytes& chunk) {
    if (auto handler = handlers_.data)
        handler(chunk);
}

void HeadlessWebViewTransfer::connectionDidFinishLoading() {
    if (auto handler = handlers_.finish)
        handler();
}

void HeadlessWebViewTransfer::connectionDidFailWithError(const UrlError& error) {
    if (auto handler = handlers_.fail)
        handler(error);
}

}  // namespace platform

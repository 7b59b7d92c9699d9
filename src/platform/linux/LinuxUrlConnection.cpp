#include "platform/linux/LinuxUrlConnection.h"

namespace platform {

LinuxUrlConnection::LinuxUrlConnection(SoupSession* session, LinuxRunLoop& loop, const UrlRequest& request,
                                       UrlConnectionDelegate& delegate, std::size_t maxAnswerBytes) {
    // The transfer checks that it is still attached before every call, so the bare delegate pointer is
    // only used while this connection lives.
    UrlConnectionDelegate* target = &delegate;
    SoupTransfer::Handlers handlers;
    handlers.response = [target](const UrlResponse& response) {
        target->connectionDidReceiveResponse(response);
    };
    handlers.data = [target](const Bytes& chunk) { target->connectionDidReceiveData(chunk); };
    handlers.finish = [target] { target->connectionDidFinishLoading(); };
    handlers.fail = [target](const UrlError& error) { target->connectionDidFailWithError(error); };
    transfer_ = SoupTransfer::start(session, loop, request, std::move(handlers), maxAnswerBytes);
}

LinuxUrlConnection::~LinuxUrlConnection() {
    cancel();
}

void LinuxUrlConnection::cancel() {
    transfer_->detach();
}

}  // namespace platform

#include <utility>

#include "platform/Platform.h"
#include "platform/SimulatedStore.h"

namespace platform {

namespace {
constexpr double kFirstRefreshingSystem = 7.0;
}

// A request answers on a later turn of the loop after start, unless it was cancelled or destroyed first.
class SimulatedStore::Request : public StoreRequest {
  public:
    // The token lives as long as the request: work that calls the delegate more than once checks it
    // between the calls, since the delegate may destroy the request.
    using Work = std::function<void(Request& request, const std::weak_ptr<int>& token)>;

    Request(SimulatedStore& store, Work work)
        : store_(store), life_(store.life_), work_(std::move(work)), token_(std::make_shared<int>(0)) {}
    ~Request() override { cancel(); }

    void start() override {
        if (started_ || !life_.lock())
            return;
        started_ = true;
        std::weak_ptr<int> token = token_;
        std::weak_ptr<int> life = life_;
        store_.loop_.post([this, token, life] {
            if (!token.lock() || !life.lock())
                return;
            // The work runs from a copy, which outlives the request if the delegate destroys it.
            Work work = work_;
            work(*this, token);
        });
    }
    void cancel() override { token_.reset(); }

  private:
    SimulatedStore& store_;
    std::weak_ptr<int> life_;
    Work work_;
    std::shared_ptr<int> token_;
    bool started_ = false;
};

std::unique_ptr<StoreRequest> SimulatedStore::makeProductsRequest(
    const std::set<std::string>& productIdentifiers, ProductsRequestDelegate& delegate) {
    return std::make_unique<Request>(
        *this, [this, productIdentifiers, &delegate](Request& request, const std::weak_ptr<int>& token) {
            answerProducts(productIdentifiers, delegate, request, token);
        });
}

std::unique_ptr<StoreRequest> SimulatedStore::makeReceiptRefreshRequest(StoreRequestDelegate& delegate) {
    if (current().deviceProfile.systemVersionValue() < kFirstRefreshingSystem)
        return nullptr;
    return std::make_unique<Request>(*this, [this, &delegate](Request& request, const std::weak_ptr<int>&) {
        answerRefresh(delegate, request);
    });
}

// The delegate may destroy the request from inside its answer; a destroyed request gets no finish.
void SimulatedStore::answerProducts(const std::set<std::string>& identifiers,
                                    ProductsRequestDelegate& delegate, StoreRequest& request,
                                    const std::weak_ptr<int>& token) {
    if (productsAnswer_ == ProductsAnswer::Fail) {
        delegate.requestDidFailWithError(request, StoreOutcome::fail(StoreError::Unknown).error());
        return;
    }
    ProductsResponse response;
    if (productsAnswer_ == ProductsAnswer::Normal) {
        for (const auto& identifier : identifiers) {
            if (auto known = product(identifier))
                response.products.push_back(*known);
            else
                response.invalidProductIdentifiers.push_back(identifier);
        }
    }
    delegate.productsRequestDidReceiveResponse(request, response);
    if (token.lock())
        delegate.requestDidFinish(request);
}

void SimulatedStore::answerRefresh(StoreRequestDelegate& delegate, StoreRequest& request) {
    switch (refreshAnswer_) {
        case RefreshAnswer::Fail:
            delegate.requestDidFailWithError(request, StoreOutcome::fail(StoreError::Unknown).error());
            return;
        case RefreshAnswer::Renew:
            setReceiptState(ReceiptState::Valid);
            break;
        case RefreshAnswer::Stale:
            break;
    }
    delegate.requestDidFinish(request);
}

}  // namespace platform

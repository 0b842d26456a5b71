#pragma once

#include "platform/network/HttpsClient.h"

#include <atomic>
#include <memory>

namespace lumivex {

// Stops a running library operation: tested on the store's queue before each catalog entry,
// content file and thumbnail, and it aborts the transfer under way. cancel() and `transfer` belong
// to the main thread; isCancelled() may be asked anywhere.
class ThemesCancellation {
public:
    void cancel() {
        cancelled_ = true;
        if (transfer) transfer->cancel();
    }
    bool isCancelled() const { return cancelled_; }

    // The transfer running for the operation, if any.
    std::shared_ptr<HttpsClient::Cancellation> transfer;

private:
    std::atomic<bool> cancelled_{false};
};

}  // namespace lumivex

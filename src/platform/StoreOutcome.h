#pragma once

#include <optional>
#include <string>

#include "platform/PaymentQueue.h"

namespace platform {

// What the simulated store does with a payment: the player's answer as the store reports it.
struct StoreOutcome {
    enum class Kind {
        Purchase,
        // Failed with errorCode; the player's cancel is the code PaymentCancelled.
        Fail,
        Restore,
        // Stays purchasing until something settles it.
        Stall,
        // The player is asked (the desktop's purchase sheet); without anyone to ask it stalls.
        Ask,
    };

    Kind kind = Kind::Purchase;
    int errorCode = StoreError::Unknown;
    // Deferred first (waiting for someone's approval), then the rest of the outcome.
    bool deferred = false;

    static StoreOutcome purchase() { return {}; }
    static StoreOutcome fail(int code) { return {Kind::Fail, code, false}; }
    static StoreOutcome cancel() { return fail(StoreError::PaymentCancelled); }
    static StoreOutcome restore() { return {Kind::Restore, StoreError::Unknown, false}; }
    static StoreOutcome stall() { return {Kind::Stall, StoreError::Unknown, false}; }
    static StoreOutcome ask() { return {Kind::Ask, StoreError::Unknown, false}; }
    StoreOutcome afterDeferral() const {
        StoreOutcome out = *this;
        out.deferred = true;
        return out;
    }

    // "purchase", "fail CODE", "cancel", "restore", "stall" or "ask", each optionally after "defer"; none
    // for any other text.
    static std::optional<StoreOutcome> parse(const std::string& text);
    // The form parse reads.
    std::string text() const;
    // The store's error of a failed one.
    StoreError error() const;

    bool operator==(const StoreOutcome&) const = default;
};

}  // namespace platform

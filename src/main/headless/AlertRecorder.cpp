/*
 * Turns each notice from the alert center into one "alert" log entry; the callback reaches the log
 * through this recorder, so it must not run after the recorder is gone.
 */
#include "main/headless/AlertRecorder.h"

#include <utility>

namespace headless {

AlertRecorder::AlertRecorder(platform::AlertCenter& alerts, std::shared_ptr<EventLog> log)
    : log_(std::move(log)) {
    subscription_ = alerts.observeComingAndGoing([this](const platform::Alert& alert, bool shown) {
        log_->add("alert", {{"action", shown ? "show" : "dismiss"},
                            {"title", alert.title},
                            {"message", alert.message},
                            {"buttons", alert.buttons}});
    });
}

}  // namespace headless

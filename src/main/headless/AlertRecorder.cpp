#include "main/headless/AlertRecorder.h"

#include <algorithm>
#include <utility>

namespace headless {

namespace {

bool holds(const std::vector<platform::Alert>& alerts, platform::AlertId id) {
    return std::any_of(alerts.begin(), alerts.end(),
                       [id](const platform::Alert& alert) { return alert.id == id; });
}

void add(EventLog& log, const char* action, const platform::Alert& alert) {
    log.add(
        "alert",
        {{"action", action}, {"title", alert.title}, {"message", alert.message}, {"buttons", alert.buttons}});
}

}  // namespace

AlertRecorder::AlertRecorder(platform::AlertCenter& alerts, std::shared_ptr<EventLog> log)
    : alerts_(alerts), log_(std::move(log)), shown_(alerts.alerts()) {
    subscription_ = alerts_.observeChanges([this] { changed(); });
}

void AlertRecorder::changed() {
    const auto& now = alerts_.alerts();
    for (const auto& alert : shown_) {
        if (!holds(now, alert.id))
            add(*log_, "dismiss", alert);
    }
    for (const auto& alert : now) {
        if (!holds(shown_, alert.id))
            add(*log_, "show", alert);
    }
    shown_ = now;
}

}  // namespace headless

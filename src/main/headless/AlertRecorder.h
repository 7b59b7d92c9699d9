#pragma once

#include <memory>
#include <vector>

#include "main/headless/EventLog.h"
#include "platform/AlertCenter.h"
#include "platform/Subscription.h"

namespace headless {

// Writes every alert that comes up or goes to the event log. A button-less alert (such as a loading
// notice) may come and go within one settle, and the log is the only place a test can see it then.
class AlertRecorder {
  public:
    AlertRecorder(platform::AlertCenter& alerts, std::shared_ptr<EventLog> log);

  private:
    void changed();

    platform::AlertCenter& alerts_;
    std::shared_ptr<EventLog> log_;
    std::vector<platform::Alert> shown_;
    platform::Subscription subscription_;
};

}  // namespace headless

#pragma once

#include <memory>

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
    std::shared_ptr<EventLog> log_;
    platform::Subscription subscription_;
};

}  // namespace headless

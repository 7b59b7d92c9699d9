#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/LocalNotificationCenter.h"

namespace platform {

class LinuxLocalNotificationCenter;

// Shows the local notifications that fall due as desktop notifications (GNotification through the
// application), the way the phone shows them while the app is not in front. Each gets its own id, so a
// later one never replaces an earlier one that is still shown.
class GtkNotificationPresenter {
  public:
    // Becomes the center's presenter; the title is the app's display name.
    GtkNotificationPresenter(GApplication* application, LinuxLocalNotificationCenter& center,
                             std::string title);
    ~GtkNotificationPresenter();
    GtkNotificationPresenter(const GtkNotificationPresenter&) = delete;
    GtkNotificationPresenter& operator=(const GtkNotificationPresenter&) = delete;

    void present(const LocalNotification& notification);
    int presented() const { return presented_; }

  private:
    GApplication* application_;
    LinuxLocalNotificationCenter& center_;
    std::string title_;
    int presented_ = 0;
};

}  // namespace platform

#include "platform/gtk/GtkNotificationPresenter.h"

#include "platform/linux/LinuxLocalNotificationCenter.h"

namespace platform {

GtkNotificationPresenter::GtkNotificationPresenter(GApplication* application,
                                                   LinuxLocalNotificationCenter& center, std::string title)
    : application_(G_APPLICATION(g_object_ref(application))), center_(center), title_(std::move(title)) {
    center_.setPresenter([this](const LocalNotification& notification) { present(notification); });
}

GtkNotificationPresenter::~GtkNotificationPresenter() {
    center_.setPresenter({});
    g_object_unref(application_);
}

void GtkNotificationPresenter::present(const LocalNotification& notification) {
    ++presented_;
    // Without a registered application there is no desktop to show it on; it was still delivered.
    if (!g_application_get_is_registered(application_))
        return;
    GNotification* shown = g_notification_new(title_.c_str());
    g_notification_set_body(shown, notification.alertBody.c_str());
    // Choosing the notification brings the app to the front, as the phone's action does.
    g_notification_set_default_action(shown, "app.activate");
    const std::string id = "local-notification-" + std::to_string(presented_);
    g_application_send_notification(application_, id.c_str(), shown);
    g_object_unref(shown);
}

}  // namespace platform

// A reminder that falls due shows as a desktop notification: GNotification of the application, which
// GLib hands to the notification server of the session bus. The test owns that server's name on the
// tests' own bus and sees what arrives.

#include <gio/gio.h>

#include <string>

#include "ShellTestSupport.h"
#include "platform/gtk/GtkNotificationPresenter.h"
#include "platform/linux/LinuxLocalNotificationCenter.h"
#include "platform/linux/LinuxRunLoop.h"

namespace shelltest {
namespace {

constexpr const char* kServerInterface = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

// The notification server of the session: it records the summary and body of every Notify.
struct NotificationServer {
    std::string summary;
    std::string body;
    int notified = 0;
    bool owned = false;

    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<NotificationServer*>(data);
        if (g_strcmp0(method, "Notify") == 0) {
            const gchar* summary = nullptr;
            const gchar* body = nullptr;
            g_variant_get_child(parameters, 3, "&s", &summary);
            g_variant_get_child(parameters, 4, "&s", &body);
            self->summary = summary;
            self->body = body;
            ++self->notified;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
        } else if (g_strcmp0(method, "GetCapabilities") == 0) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", nullptr));
        } else {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }
};

class NotificationPresenterTest : public ShellTest {};

TEST_F(NotificationPresenterTest, ADueReminderShowsAsADesktopNotification) {
    // The server has a connection of its own, as a separate program would.
    const gchar* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    GDBusConnection* bus =
        address ? g_dbus_connection_new_for_address_sync(
                      address,
                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                      nullptr, nullptr, nullptr)
                : nullptr;
    if (!bus)
        GTEST_SKIP() << "the tests run without a session bus";
    NotificationServer server;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kServerInterface, nullptr);
    const GDBusInterfaceVTable vtable = {&NotificationServer::call, nullptr, nullptr, {}};
    const guint object = g_dbus_connection_register_object(
        bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, &server, nullptr, nullptr);
    const guint name = g_bus_own_name_on_connection(
        bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, gpointer data) {
            static_cast<NotificationServer*>(data)->owned = true;
        },
        nullptr, &server, nullptr);
    ASSERT_TRUE(waitUntil([&] { return server.owned; }));

    // The application stays for the rest of the run, as the desktop app's does: GLib's notification
    // backend still hears the answers to its calls after the test.
    static GApplication* application =
        g_application_new("app.quarlo.notificationtest", G_APPLICATION_NON_UNIQUE);
    ASSERT_TRUE(g_application_get_is_registered(application) ||
                g_application_register(application, nullptr, nullptr));
    {
        platform::LinuxLocalNotificationCenter center(linux().runLoop(),
                                                      linux().paths().preferencesDirectory);
        platform::GtkNotificationPresenter presenter(application, center, "クオルロ");
        platform::LocalNotification reminder;
        reminder.fireDate = linux().runLoop().now() + 0.05;
        reminder.alertBody = "スタミナが全回復しました！";
        reminder.userInfo = {{"LOCAL_NOTIF_KEY", "1"}};
        center.scheduleLocalNotification(reminder);
        EXPECT_TRUE(waitUntil([&] { return server.notified == 1; }));
        EXPECT_EQ(server.summary, "クオルロ");
        EXPECT_EQ(server.body, "スタミナが全回復しました！");
        EXPECT_TRUE(center.scheduledLocalNotifications().empty());
        EXPECT_EQ(presenter.presented(), 1);
    }
    g_bus_unown_name(name);
    g_dbus_connection_unregister_object(bus, object);
    g_dbus_node_info_unref(node);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

}  // namespace
}  // namespace shelltest

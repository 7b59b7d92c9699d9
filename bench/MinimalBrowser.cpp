// The least a WebKitGTK program can do to show a page: one window of the phone's size, one web view, one
// address. It is the yardstick of the desktop benchmark, which starts it beside the app and reads the
// line it prints once the page is on screen, in the form of the app's page trace:
//   {"event":"page","url":...,"made":T,"finished":T,"painted":T}   (microseconds, monotonic clock)
// It stays open until it is asked to end (SIGTERM), so that its memory and rest can be measured.
//
// minimal_browser URL [--cookies FILE] [--data-dir DIR]

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Page {
    gint64 made = 0;
    gint64 finished = 0;
    bool reported = false;
};

void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED)
        static_cast<Page*>(data)->finished = g_get_monotonic_time();
}

gboolean drawn(GtkWidget* widget, cairo_t*, gpointer data) {
    auto* page = static_cast<Page*>(data);
    if (page->finished && !page->reported) {
        page->reported = true;
        std::printf("{\"event\":\"page\",\"url\":\"%s\",\"made\":%" G_GINT64_FORMAT
                    ",\"finished\":%" G_GINT64_FORMAT ",\"painted\":%" G_GINT64_FORMAT "}\n",
                    webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget)), page->made, page->finished,
                    g_get_monotonic_time());
        std::fflush(stdout);
    }
    return FALSE;
}

const char* option(int argc, char** argv, const char* name) {
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: minimal_browser URL [--cookies FILE] [--data-dir DIR]\n");
        return 2;
    }
    gtk_init(nullptr, nullptr);
    const char* folder = option(argc, argv, "--data-dir");
    WebKitWebsiteDataManager* data =
        folder ? webkit_website_data_manager_new("base-data-directory", folder, "base-cache-directory",
                                                 folder, nullptr)
               : webkit_website_data_manager_new_ephemeral();
    if (const char* cookies = option(argc, argv, "--cookies"))
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                     cookies, WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 480);
    Page page;
    page.made = g_get_monotonic_time();
    GtkWidget* view = webkit_web_view_new_with_context(context);
    g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), &page);
    g_signal_connect_after(view, "draw", G_CALLBACK(drawn), &page);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(
        SIGTERM,
        [](gpointer) {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// quarlo: the app in a desktop window, on GTK, WebKitGTK and GStreamer.

#include <glib.h>

#include <iostream>
#include <string>
#include <vector>

#include "main/desktop/DesktopApp.h"
#include "main/desktop/DesktopOptions.h"

int main(int argc, char** argv) {
    const auto parsed = desktop::DesktopOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << desktop::DesktopOptions::usage();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "quarlo: " << parsed.error << "\n" << desktop::DesktopOptions::usage();
        return 2;
    }
    // GTK draws every point with this many pixels; it must be known before the display is opened. Without
    // a scale of its own the window zooms itself to the monitor, one pixel per GTK unit.
    g_setenv("GDK_SCALE", std::to_string(parsed.options->scale.value_or(1)).c_str(), TRUE);
    desktop::DesktopApp app(*parsed.options);
    // The command line is parsed above; GApplication only hands it to the running instance, if any.
    return app.run(argc, argv);
}

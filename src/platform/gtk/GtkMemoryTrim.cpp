/*
 * Queues one low-priority idle call of malloc_trim; the static source id turns further requests
 * away until it has run.
 */
#include "platform/gtk/GtkMemoryTrim.h"

#include <glib.h>
#include <malloc.h>

namespace platform {

void GtkMemoryTrim::soon() {
    static guint pending = 0;
    if (pending)
        return;
    pending = g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) -> gboolean {
            pending = 0;
            malloc_trim(0);
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

}  // namespace platform

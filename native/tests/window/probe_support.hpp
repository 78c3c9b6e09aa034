#pragma once
// Pieces both modes of the window probe use around the real host.

#include <gtk/gtk.h>

namespace plovani::probe {

// Closes the window the way a user does; the program must then end by itself.
inline gboolean close_windows(gpointer) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        gtk_window_close(GTK_WINDOW(item->data));
    }
    g_list_free(windows);
    return G_SOURCE_REMOVE;
}

} // namespace plovani::probe

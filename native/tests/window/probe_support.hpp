#pragma once
// Pieces both modes of the window probe use around the real host.

#include <gtk/gtk.h>

#include <string>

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

// Gives the button a person would press on a dialog showing the page's alert or confirm.
using PageDialogAnswer = gint (*)(GtkWindow* dialog, const std::string& message);

inline PageDialogAnswer g_page_dialog_answer = nullptr;

inline gboolean answer_page_dialogs(gpointer) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            continue;
        }
        gchar* text = nullptr;
        g_object_get(item->data, "text", &text, nullptr);
        const std::string message = text != nullptr ? text : "";
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(item->data),
                            g_page_dialog_answer(GTK_WINDOW(item->data), message));
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

// Answers the program's own dialogs for the page's alert and confirm as they appear, the
// way a person at the window would.
inline void watch_page_dialogs(PageDialogAnswer answer) {
    g_page_dialog_answer = answer;
    g_timeout_add(50, answer_page_dialogs, nullptr);
}

} // namespace plovani::probe

/*
 * Checks that the host's main window can take the focus back from a window over it. On the loop's
 * first idle turn it hooks focus-in on the top-level named "main" and shows a decoy that presents
 * itself once mapped. The decoy's first focus sets g_ready and prints READY. Main's focus after
 * that prints PRESENTED and queues close_windows. Without that within 90 s, give_up prints
 * NOT_PRESENTED and closes.
 */
#include "present_probe.hpp"

#include <gtk/gtk.h>

#include <iostream>
#include <string>

#include "probe_support.hpp"

namespace plovani::probe {
namespace {

constexpr guint kDeadlineSeconds = 90; // a start that never asks still ends the probe

// Set only by the decoy's first focus, so any focus main gets before the decoy is up does not
// count as presented.
bool g_ready = false;

gboolean on_decoy_focus(GtkWidget*, GdkEvent*, gpointer) {
    if (!g_ready) {
        g_ready = true;
        std::cout << "READY" << std::endl;
    }
    return FALSE;
}

gboolean on_decoy_mapped(GtkWidget* decoy, GdkEvent*, gpointer) {
    gtk_window_present(GTK_WINDOW(decoy));
    return FALSE;
}

gboolean on_main_focus(GtkWidget*, GdkEvent*, gpointer) {
    if (g_ready) {
        std::cout << "PRESENTED" << std::endl;
        g_idle_add(close_windows, nullptr);
    }
    return FALSE;
}

// First idle turn of the host's loop: the main window is shown; put a window of ours over it.
gboolean arm(gpointer) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (std::string(gtk_widget_get_name(GTK_WIDGET(item->data))) == "main") {
            g_signal_connect(item->data, "focus-in-event", G_CALLBACK(on_main_focus), nullptr);
        }
    }
    g_list_free(windows);
    GtkWidget* decoy = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(decoy, "decoy");
    gtk_window_set_default_size(GTK_WINDOW(decoy), 300, 200);
    g_signal_connect(decoy, "map-event", G_CALLBACK(on_decoy_mapped), nullptr);
    g_signal_connect(decoy, "focus-in-event", G_CALLBACK(on_decoy_focus), nullptr);
    gtk_widget_show(decoy);
    return G_SOURCE_REMOVE;
}

gboolean give_up(gpointer) {
    std::cout << "NOT_PRESENTED" << std::endl;
    close_windows(nullptr);
    return G_SOURCE_REMOVE;
}

} // namespace

void start_present() {
    g_idle_add(arm, nullptr);
    g_timeout_add_seconds(kDeadlineSeconds, give_up, nullptr);
}

} // namespace plovani::probe

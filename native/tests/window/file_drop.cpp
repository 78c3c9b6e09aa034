/*
 * Fakes a drag-and-drop of a file onto the host's web view. A borderless-size 80-pixel top-level
 * at the screen origin holds an event box that acts as a drag source offering the file's URI.
 * `drop_file_on_view` turns the source's centre and the target point into screen coordinates and
 * builds a pointer path. A 30 ms timer then replays that path through XTest motion and button
 * events. `offer_file_for_dropping` must run first and its window must be shown, or the drop does
 * nothing.
 */
#include "file_drop.hpp"

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace plovani::probe {
namespace {

constexpr int kSourceSize = 80;

std::string g_file_uri;
GtkWidget* g_source = nullptr;

struct Point {
    int x;
    int y;
};

// The URI list must end with a null entry.
void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    const gchar* uris[] = {g_file_uri.c_str(), nullptr};
    gtk_selection_data_set_uris(data, const_cast<gchar**>(uris));
}

gboolean open_source(gpointer) {
    g_source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(g_source, "drop-source");
    gtk_window_set_default_size(GTK_WINDOW(g_source), kSourceSize, kSourceSize);
    gtk_window_move(GTK_WINDOW(g_source), 0, 0);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(g_source), area);
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, 0);
    // A drag starts on a button-1 press as a copy. The URI target list then replaces the empty one
    // given here.
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_set_target_list(area, targets);
    gtk_target_list_unref(targets);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
    gtk_widget_show_all(g_source);
    return G_SOURCE_REMOVE;
}

// Returns the child of the last top-level named "main", or null when there is none.
GtkWidget* web_view() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        if (std::string(gtk_widget_get_name(GTK_WIDGET(item->data))) == "main") {
            found = gtk_bin_get_child(GTK_BIN(item->data));
        }
    }
    g_list_free(windows);
    return found;
}

// One pointer step every 30 ms: press on the source, glide to the target, release.
struct Drag {
    std::vector<Point> path;
    std::size_t step = 0;
};

// With the 16-point path (2 at the source, 12 glide points, 2 at the target), step 0 moves onto
// the source, step 1 moves again and presses, and steps 2 to 15 move. Step 16 releases and frees
// the drag, for 17 ticks in all.
gboolean next_step(gpointer data) {
    auto* drag = static_cast<Drag*>(data);
    Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    if (drag->step < drag->path.size()) {
        const Point p = drag->path[drag->step];
        XTestFakeMotionEvent(x, -1, p.x, p.y, CurrentTime);
        // The press comes on the second tick, once the first motion has put the pointer over the
        // source.
        if (drag->step == 1) {
            XTestFakeButtonEvent(x, 1, True, CurrentTime);
        }
    } else {
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
    }
    XFlush(x);
    if (drag->step++ >= drag->path.size()) {
        delete drag;
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

void offer_file_for_dropping(const std::string& file) {
    g_file_uri = "file://" + file;
    g_idle_add_full(G_PRIORITY_HIGH, open_source, nullptr, nullptr);
}

void drop_file_on_view(int x, int y) {
    GtkWidget* view = web_view();
    // Does nothing when the main view or the source window is not there yet.
    if (view == nullptr || g_source == nullptr) {
        return;
    }
    int source_x = 0;
    int source_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(g_source), &source_x, &source_y);
    int view_x = 0;
    int view_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(view), &view_x, &view_y);
    auto drag = std::make_unique<Drag>();
    const Point from{source_x + kSourceSize / 2, source_y + kSourceSize / 2};
    const Point to{view_x + x, view_y + y};
    drag->path.push_back(from);
    drag->path.push_back(from);
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
        // Integer steps: from x 40 to x 640, step i=1 gives 40 + 600*1/12 = 90.
        drag->path.push_back(
            {from.x + (to.x - from.x) * i / kSteps, from.y + (to.y - from.y) * i / kSteps});
    }
    drag->path.push_back(to);
    drag->path.push_back(to);
    // The timer owns the drag from here on; `next_step` deletes it.
    g_timeout_add(30, next_step, drag.release());
}

} // namespace plovani::probe

/*
 * Collects wall-clock times of the host's start-up and merges them with the page's own times into
 * one MARKS line. start_marks records "main", queues attach on the loop's first high-priority idle
 * turn and arms a 60 s fallback. attach hooks map, draw, load and resource signals on every
 * top-level window and its web view, and each handler stores only the first time of its mark. The
 * page script later sends its marks through the probe_marks command, and report_marks prints the
 * merged line and closes the window.
 */
#include "start_marks.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "probe_support.hpp"

namespace plovani::probe {
namespace {

// Mark name to milliseconds since the Unix epoch. It is filled by the signal handlers and read by
// report_marks, all on the GTK loop's thread.
nlohmann::json g_host_marks = nlohmann::json::object();

// g_get_real_time gives microseconds since the epoch, so 5000 µs becomes 5.0 ms. This is the same
// scale as the page's performance.timeOrigin plus now(), so host and page marks compare directly.
double wall_ms() {
    return static_cast<double>(g_get_real_time()) / 1000.0;
}

// Only the first time is kept. draw fires on every repaint and load-changed fires on every
// navigation, and the later calls change nothing.
void mark(const char* name) {
    if (!g_host_marks.contains(name)) {
        g_host_marks[name] = wall_ms();
    }
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer) {
    mark("windowMapped");
    return FALSE;
}

// Connected with connect_after, so the mark falls after the window's own drawing. Returning FALSE
// lets other handlers still run.
gboolean on_draw(GtkWidget*, cairo_t*, gpointer) {
    mark("windowDrawn");
    return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_STARTED) {
        mark("loadStarted");
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        mark("loadCommitted");
    } else if (event == WEBKIT_LOAD_FINISHED) {
        mark("loadFinished");
    }
}

// The first .js of any origin counts as scriptServed. A stylesheet counts only from the plovani:
// scheme, and the page only as a URI ending in /index.html.
void on_resource_finished(WebKitWebResource* resource, gpointer) {
    const std::string uri = webkit_web_resource_get_uri(resource);
    if (uri.ends_with(".js")) {
        mark("scriptServed");
    } else if (uri.ends_with(".css") && uri.starts_with("plovani:")) {
        mark("styleServed");
    } else if (uri.ends_with("/index.html")) {
        mark("pageServed");
    }
}

void on_resource(WebKitWebView*, WebKitWebResource* resource, WebKitURIRequest*, gpointer) {
    g_signal_connect(resource, "finished", G_CALLBACK(on_resource_finished), nullptr);
}

// First idle turn of the host's loop: the window and its view exist, nothing is shown yet.
gboolean attach(gpointer) {
    mark("loopStarted");
    // A window whose direct child is not a web view still gets map and draw marks, but no load or
    // resource marks.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* window = GTK_WIDGET(item->data);
        g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
        g_signal_connect_after(window, "draw", G_CALLBACK(on_draw), nullptr);
        if (GTK_IS_BIN(window)) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
            if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
                g_signal_connect(child, "load-changed", G_CALLBACK(on_load_changed), nullptr);
                g_signal_connect(child, "resource-load-started", G_CALLBACK(on_resource), nullptr);
            }
        }
    }
    g_list_free(windows);
    return G_SOURCE_REMOVE;
}

// Runs only if the page has not reported within 60 s. It prints a null report so the reader sees a
// failure, and closes the windows so the program still ends.
gboolean give_up(gpointer) {
    std::cout << "MARKS null" << std::endl;
    close_windows(nullptr);
    return G_SOURCE_REMOVE;
}

} // namespace

void start_marks() {
    mark("main");
    // High priority puts attach ahead of default-priority sources once the loop turns.
    g_idle_add_full(G_PRIORITY_HIGH, attach, nullptr, nullptr);
    g_timeout_add_seconds(60, give_up, nullptr);
}

std::string marks_page_script() {
    return R"JS((() => {
  const at = (t) => performance.timeOrigin + t;
  const marks = { timeOrigin: performance.timeOrigin, userScript: at(performance.now()) };
  new MutationObserver((_, observer) => {
    const root = document.getElementById('root');
    if (root && root.firstChild) {
      marks.firstRender = at(performance.now());
      observer.disconnect();
    }
  }).observe(document, { childList: true, subtree: true });
  new PerformanceObserver((list, observer) => {
    const request = list.getEntries().find((e) => e.name.startsWith('http://127.0.0.1:8787/'));
    if (!request) return;
    observer.disconnect();
    marks.firstRequest = at(request.startTime);
    const nav = performance.getEntriesByType('navigation')[0];
    if (nav) {
      marks.pageResponseEnd = at(nav.responseEnd);
      marks.domInteractive = at(nav.domInteractive);
      marks.domContentLoaded = at(nav.domContentLoadedEventStart);
    }
    for (const e of performance.getEntriesByType('paint')) marks[e.name] = at(e.startTime);
    window.__PLOVANI__.core.invoke('probe_marks', { marks: JSON.stringify(marks) });
  }).observe({ type: 'resource', buffered: true });
})();
)JS";
}

// Page marks that do not parse as an object, such as the "null" default, become an empty object.
// update then lets host values overwrite any same-named page keys. Closing from an idle callback
// lets the calling command handler finish first.
void report_marks(const std::string& page_marks) {
    nlohmann::json all = nlohmann::json::parse(page_marks, nullptr, false);
    if (!all.is_object()) {
        all = nlohmann::json::object();
    }
    all.update(g_host_marks);
    std::cout << "MARKS " << all.dump() << std::endl;
    g_idle_add(close_windows, nullptr);
}

} // namespace plovani::probe

#include "order_road.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "commands/order_log.hpp"
#include "page_driver.hpp"
#include "probe_support.hpp"

namespace plovani::probe {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What the cashier does: who signs in, which table, which item.
constexpr const char* kEmail = "staff@plovani.demo";
constexpr const char* kPassword = "demo1234";
constexpr const char* kTable = "1";
constexpr const char* kItem = "Paneer Tikka";

constexpr gint64 kCsvWaitMicros = 30 * G_USEC_PER_SEC;
constexpr guint kProbeDeadlineSeconds = 120; // a stalled page still ends the probe

// Sign in, choose the orders folder on the settings screen (the probe answers the folder
// picker), then pick the table, add the item and press Place Order, all through the page's
// own elements. Every wait is bounded; the answer says how far it got.
constexpr const char* kDriverSteps = R"JS(
try {
  await signIn(email, password);
  await until('table picker', () => withText('h2', 'Select a Table'));
  location.hash = '#/settings';
  (await until('Browse Folder button', () => withText('button', 'Browse Folder'))).click();
  steps.push('Browse Folder pressed');
  const storedFolder = await until('orders folder stored', () => {
    const state = JSON.parse(localStorage.getItem('pos-storage') || 'null')?.state;
    return state?.localOrdersPath === ordersDir ? state.localOrdersPath : null;
  });
  const folderLine = (await until('log folder line', () => document.querySelector('[data-testid=log-folder]'))).textContent;
  location.hash = '#/pos';
  await until('table picker again', () => withText('h2', 'Select a Table'));
  (await until(`tile of table ${table}`, () => document.querySelector(`[data-testid="table-tile-${table}"]`))).click();
  (await until(`menu card ${item}`, () =>
    all('[data-testid=menu-card]').find((card) => card.querySelector('span')?.textContent === item))).click();
  await until(`cart line ${item}`, () => all('[data-testid=cart-line]').find((line) => line.textContent.includes(item)));
  const place = await until('enabled Place Order button', () => {
    const button = withText('button', 'Place Order');
    return button && !button.disabled ? button : null;
  });
  const online = navigator.onLine;
  place.click();
  steps.push('Place Order pressed');
  return JSON.stringify({ ok: true, steps, online, storedFolder, folderLine });
} catch (error) {
  return JSON.stringify({ ok: false, steps, error: String(error), page: document.body.innerText.slice(0, 1500) });
}
)JS";

struct Road {
    std::string orders_dir;
    WebKitWebView* view = nullptr;
    int loads = 0;
    bool finished = false;
    gint64 csv_deadline = 0;
    bool folder_filled = false;
    json report = {{"alerts", json::array()}, {"saves", json::array()}, {"picks", json::array()}};
};

Road g_road;

void finish(const std::string& outcome) {
    finish_road(g_road.finished, g_road.report, "ROAD_REPORT", outcome);
}

// A log file in the orders folder holding the header and at least one whole row.
gboolean poll_csv(gpointer) {
    std::error_code error;
    const fs::path folder = fs::path(g_road.orders_dir) / "LocalOrders";
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string text = read_text(entry.path());
        if (text.size() > kOrderLogHeader.size() && text.starts_with(kOrderLogHeader) &&
            text.back() == '\n') {
            g_road.report["csv"] = entry.path().string();
            finish("row logged");
            return G_SOURCE_REMOVE;
        }
    }
    if (g_get_monotonic_time() > g_road.csv_deadline) {
        finish("no order log row within 30 s of Place Order");
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void on_driver_done(GObject* view, GAsyncResult* result, gpointer) {
    bool ok = false;
    const std::string answer = async_answer(view, result, ok);
    if (!ok) {
        g_road.report["driver"] = {{"ok", false}, {"error", answer}};
        finish("driving the page failed");
        return;
    }
    g_road.report["driver"] = json::parse(answer, nullptr, false);
    if (g_road.report["driver"].value("ok", false) != true) {
        finish("driving the page failed");
        return;
    }
    g_road.csv_deadline = g_get_monotonic_time() + kCsvWaitMicros;
    g_timeout_add(100, poll_csv, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED || g_road.finished) {
        return;
    }
    ++g_road.loads;
    g_road.report["loads"] = g_road.loads;
    if (g_road.loads == 1) {
        static const std::string script = std::string(kPageHelpers) + kDriverSteps;
        run_async(view, script.c_str(),
                  {{"email", kEmail},
                   {"password", kPassword},
                   {"table", kTable},
                   {"item", kItem},
                   {"ordersDir", g_road.orders_dir}},
                  on_driver_done);
    }
    // A second load means the page navigated away mid-drive; the driver's answer shows it.
}

// Alerts and confirmations would block the page's script; record them and answer "no".
gint answer_dialog(GtkWindow*, const std::string& message) {
    g_road.report["alerts"].push_back(message);
    return GTK_RESPONSE_CANCEL;
}

// The user in the folder picker: goes to the orders folder, then on a later tick (once the
// chooser has taken it) presses Select.
gboolean answer_folder_picker(gpointer) {
    GtkWidget* dialog = shown_window(is_file_chooser);
    if (dialog == nullptr) {
        return G_SOURCE_CONTINUE;
    }
    if (!g_road.folder_filled) {
        g_road.report["pickerTitle"] = gtk_window_get_title(GTK_WINDOW(dialog));
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_road.orders_dir.c_str());
        g_road.folder_filled = true;
        return G_SOURCE_CONTINUE;
    }
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    return G_SOURCE_REMOVE;
}

// Runs once the host has built its window, before the first page event is handled.
gboolean attach(gpointer) {
    g_road.view = watch_web_view(on_load_changed, true, finish);
    if (g_road.view == nullptr) {
        return G_SOURCE_REMOVE;
    }
    watch_page_dialogs(answer_dialog);
    // Runs inside the picker's own modal loop too.
    g_timeout_add(200, answer_folder_picker, nullptr);
    return G_SOURCE_REMOVE;
}

} // namespace

void start_order_road(const std::string& orders_dir) {
    g_road.orders_dir = orders_dir;
    start_road(attach, kProbeDeadlineSeconds, finish);
}

bool order_road_handler(CommandCall call) {
    const char* record = call.name == "save_order_locally" ? "saves"
                         : call.name == "select_directory" ? "picks"
                                                           : nullptr;
    if (record != nullptr) {
        const Responder inner = call.responder;
        call.responder = Responder{
            [inner, record](const json& value) {
                g_road.report[record].push_back({{"resolved", value}});
                inner.resolve(value);
            },
            [inner, record](const std::string& error) {
                g_road.report[record].push_back({{"rejected", error}});
                inner.reject(error);
            },
        };
    }
    return dispatch_command_shim(std::move(call));
}

} // namespace plovani::probe

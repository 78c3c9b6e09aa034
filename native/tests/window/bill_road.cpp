/*
 * Runs the real host in probe mode. It either drives the web view through sign-in and one order or
 * watches the header, and it reports each milestone as a tagged line on stdout. start_bill_road
 * stores the mode and road in g_road, schedules attach, and arms SIGTERM and a deadline that close
 * the windows. attach hooks load-changed, and the first finished load runs one page script with
 * kPageHelpers prepended. The scripts call probe_ commands back into bill_road_handler, which
 * prints and answers them; every other command goes through dispatch_command_shim.
 */
#include "bill_road.hpp"

#include <arpa/inet.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "page_driver.hpp"
#include "probe_support.hpp"

namespace plovani::probe {
namespace {

using nlohmann::json;

// The sign-in, table and menu item are passed to the page script as user, password, table and
// item.
constexpr const char* kEmail = "staff@plovani.demo";
constexpr const char* kPassword = "demo1234";
constexpr const char* kTable = "1";
constexpr const char* kItem = "Paneer Tikka";
constexpr guint kProbeDeadlineSeconds = 150; // a stalled page still ends the probe

// Signs in when the page asks for it, then offline by the chosen road, then one order for the
// table. The bill is caught by a mutation observer, so it is reported in the task that drew it.
constexpr const char* kBillSteps = R"JS(
const invoke = window.__PLOVANI__.core.invoke;
try {
  const first = await until('sign-in form or table picker', () =>
    document.querySelector('form input[type=email]') || withText('h2', 'Select a Table'));
  if (first.tagName === 'INPUT') await signIn(user, password);
  await until('table picker', () => withText('h2', 'Select a Table'));
  await until(`tile of table ${table}`, () => document.querySelector(`[data-testid="table-tile-${table}"]`));
  if (how === 'platform') {
    Object.defineProperty(Navigator.prototype, 'onLine', { configurable: true, get: () => false });
    dispatchEvent(new Event('offline'));
    await until('Offline Mode badge', () => document.body.textContent.includes('Offline Mode'));
  } else {
    await invoke('probe_cut_ready');
    for (const end = Date.now() + 30000; await invoke('probe_service_answers'); ) {
      if (Date.now() > end) throw new Error('the back-office still answers 30 s after CUT_READY');
      await sleep(50);
    }
    steps.push('back-office gone');
  }
  (await until(`tile of table ${table}`, () => document.querySelector(`[data-testid="table-tile-${table}"]`))).click();
  (await until(`menu card ${item}`, () =>
    all('[data-testid=menu-card]').find((card) => card.querySelector('span')?.textContent === item))).click();
  await until(`cart line ${item}`, () => all('[data-testid=cart-line]').find((line) => line.textContent.includes(item)));
  const place = await until('enabled Place Order button', () => {
    const button = withText('button', 'Place Order');
    return button && !button.disabled ? button : null;
  });
  const billText = () => {
    const bill = document.querySelector('[data-testid=bill-document]');
    return bill && bill.textContent.includes('BILL NO') ? bill.textContent : null;
  };
  const shown = new Promise((resolve) => {
    const observer = new MutationObserver(() => {
      const text = billText();
      if (text) {
        observer.disconnect();
        resolve(text);
      }
    });
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  place.click();
  steps.push('Place Order pressed');
  const text = await Promise.race([shown, sleep(30000).then(() => null)]);
  if (!text) throw new Error('no bill within 30 s of Place Order');
  const billNumber = (text.match(/BILL NO: #(\S+?)CASHIER/) || [])[1] ?? null;
  await invoke('probe_bill_shown', { billNumber: String(billNumber) });
  return JSON.stringify({ ok: true, steps, billNumber });
} catch (error) {
  return JSON.stringify({ ok: false, steps, error: String(error), page: document.body.innerText.slice(0, 1500) });
}
)JS";

// With "floor", first the table's tile as the picker shows it and, when it is occupied, the
// cart its order fills (FLOOR lines). Then the header's connection badge and queue buttons,
// reported whenever they change; the sync button is pressed once, as soon as it can be, the
// way a cashier sends what waits after a restart.
constexpr const char* kHeaderSteps = R"JS(
const invoke = window.__PLOVANI__.core.invoke;
if (how === 'floor') {
  const tile = await until(`tile of table ${table}`, () => document.querySelector(`[data-testid="table-tile-${table}"]`));
  const shown = tile.textContent.trim();
  await invoke('probe_floor', { floor: JSON.stringify({ tile: shown }) });
  if (shown.includes('Occupied')) {
    tile.click();
    (await until('Add More Order', () => withText('button', 'Add More Order'))).click();
    const lines = await until('cart lines', () => {
      const found = all('[data-testid=cart-line]');
      return found.length ? found : null;
    });
    await invoke('probe_floor', { floor: JSON.stringify({ tile: shown, cart: lines.map((line) => line.textContent) }) });
  }
}
let last = null;
let pressed = false;
for (;;) {
  const shown = [];
  if (document.body.textContent.includes('Offline Mode')) shown.push('offline');
  else if (all('span').some((s) => s.textContent.trim() === 'Online')) shown.push('online');
  for (const b of all('button')) {
    const text = b.textContent.trim();
    if (/^Sync \(\d+ pending\)$|^Syncing\.\.\.$|^\d+ not sent$/.test(text)) shown.push(text);
    if (!pressed && /^Sync \(/.test(text) && !b.disabled) {
      pressed = true;
      b.click();
      shown.push('pressed');
    }
  }
  const now = shown.join(' | ');
  if (now !== last) {
    last = now;
    await invoke('probe_header', { header: now });
  }
  await sleep(50);
}
)JS";

// Run state shared by the GLib callbacks. mode "bill" picks the bill script, and any other mode
// picks the header script; how picks the road within it; started keeps a script from starting
// twice.
struct Road {
    std::string mode;
    std::string how;
    WebKitWebView* view = nullptr;
    bool started = false;
};

Road g_road;

// Opens a TCP connection to port 8787 on loopback. A successful connect counts as the service
// answering; the bill script polls this after CUT_READY until it fails. The socket is closed
// either way.
bool service_answers() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(8787);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    const bool answered =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answered;
}

// A script that finishes returns its own JSON text, which is printed as is; a failure is wrapped
// as ok:false with the error. The header script loops forever, so for that script only a failure
// produces a DRIVER line.
void on_driver_done(GObject* view, GAsyncResult* result, gpointer) {
    bool ok = false;
    const std::string answer = async_answer(view, result, ok);
    std::cout << "DRIVER " << (ok ? answer : json{{"ok", false}, {"error", answer}}.dump())
              << std::endl;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    // Only the first finished load starts a script; later loads, such as a reload, are ignored.
    if (event != WEBKIT_LOAD_FINISHED || g_road.started) {
        return;
    }
    g_road.started = true;
    // Built once and static, so the text stays alive while the asynchronous script runs.
    static const std::string bill = std::string(kPageHelpers) + kBillSteps;
    static const std::string header = std::string(kPageHelpers) + kHeaderSteps;
    run_async(view, (g_road.mode == "bill" ? bill : header).c_str(),
              {{"user", kEmail},
               {"password", kPassword},
               {"table", kTable},
               {"item", kItem},
               {"how", g_road.how}},
              on_driver_done);
}

// Alerts would block the page's script: print them and answer.
gint answer_dialog(GtkWindow*, const std::string& message) {
    // The message is JSON-encoded so that quotes and line breaks stay on one output line.
    std::cout << "ALERT " << json(message).dump() << std::endl;
    return GTK_RESPONSE_OK;
}

// Runs once, because it returns G_SOURCE_REMOVE. Without a web view the probe has nothing to
// drive, so it reports the failure as a DRIVER line and closes the windows.
gboolean attach(gpointer) {
    g_road.view = find_web_view();
    if (g_road.view == nullptr) {
        std::cout << "DRIVER {\"ok\":false,\"error\":\"the host opened no web view\"}" << std::endl;
        close_windows(nullptr);
        return G_SOURCE_REMOVE;
    }
    g_signal_connect(g_road.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    watch_page_dialogs(answer_dialog);
    return G_SOURCE_REMOVE;
}

// Shared by the SIGTERM handler and the deadline timer. Closing the windows ends the run, and
// returning G_SOURCE_REMOVE drops the source that fired.
gboolean on_terminate(gpointer) {
    close_windows(nullptr);
    return G_SOURCE_REMOVE;
}

} // namespace

void start_bill_road(const std::string& mode, const std::string& how) {
    g_road.mode = mode;
    g_road.how = how;
    // The high priority lets attach run ahead of other idle work once the main loop starts.
    g_idle_add_full(G_PRIORITY_HIGH, attach, nullptr, nullptr);
    g_unix_signal_add(SIGTERM, on_terminate, nullptr);
    // Ends the run after kProbeDeadlineSeconds even if the page never finishes.
    g_timeout_add_seconds(kProbeDeadlineSeconds, on_terminate, nullptr);
}

// Handles the probe_ commands that the page scripts invoke. Each one prints one tagged line and
// resolves, so the script's await continues; probe_service_answers resolves with a boolean, where
// the others resolve null.
bool bill_road_handler(CommandCall call) {
    if (call.name == "probe_floor") {
        const auto& args = std::get<json>(call.payload);
        // floor is already JSON text built by the script, so it is printed raw.
        std::cout << "FLOOR " << args.value("floor", "") << std::endl;
        call.responder.resolve(nullptr);
        return true;
    }
    if (call.name == "probe_cut_ready") {
        std::cout << "CUT_READY" << std::endl;
        call.responder.resolve(nullptr);
        return true;
    }
    if (call.name == "probe_service_answers") {
        call.responder.resolve(service_answers());
        return true;
    }
    if (call.name == "probe_bill_shown") {
        const auto& args = std::get<json>(call.payload);
        // The bill number is re-encoded as JSON, so the line parses whatever text the page showed.
        std::cout << "BILL_SHOWN " << json{{"billNumber", args.value("billNumber", "")}}.dump()
                  << std::endl;
        call.responder.resolve(nullptr);
        return true;
    }
    if (call.name == "probe_header") {
        const auto& args = std::get<json>(call.payload);
        std::cout << "HEADER " << args.value("header", "") << std::endl;
        call.responder.resolve(nullptr);
        return true;
    }
    // Any other name is a regular app command and goes to the host's dispatcher.
    return dispatch_command_shim(std::move(call));
}

} // namespace plovani::probe

#include "platform/webview.hpp"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "host/assets.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/instance_lock.hpp"

namespace plovani::platform {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const noexcept { g_free(memory); }
};
using GText = std::unique_ptr<gchar, GFree>;

// The script message channel the bridge talks through, and its page-side end.
constexpr std::string_view kMessageHandlerName = "plovani";

std::string send_expression() {
    return "((handler) => (text) => handler.postMessage(text))(window.webkit.messageHandlers." +
           std::string(kMessageHandlerName) + ")";
}

struct RunState {
    const AppContext* context;
    const BridgeSetup* bridge;
    GtkWidget* window = nullptr;
    bool page_loaded = false;
    std::string error;
    std::vector<WebKitScriptMessageReply*> dropped_replies;
    // The printer and paper of the last print, offered again for the next one in this run.
    GObjectPtr<GtkPrintSettings> print_settings;
    GObjectPtr<GtkPageSetup> page_setup;
};

void answer_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& state = *static_cast<RunState*>(data);
    PageResponse page = serve_page_request(state.context->assets,
                                           PageRequest{webkit_uri_scheme_request_get_uri(request)});
    // The stream owns the body until WebKit has read it.
    using Body = std::vector<std::uint8_t>;
    auto body = std::make_unique<Body>(std::move(page.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(),
        [](gpointer owned) { std::unique_ptr<Body>(static_cast<Body*>(owned)); }, body.get());
    body.release();
    const gsize length = g_bytes_get_size(bytes);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);

    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(page.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), page.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : page.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// One bridge call's reply. Answers are built in the message's own JS context, which lives
// only while the signal runs; the dispatcher answers inside the call, so that is enough.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
};

Responder reply_responder(const std::shared_ptr<PendingReply>& pending) {
    return Responder{
        [pending](const nlohmann::json& value) {
            if (pending->reply == nullptr) {
                return;
            }
            GObjectPtr<JSCValue> js_value(
                jsc_value_new_from_json(pending->js, value.dump().c_str()));
            webkit_script_message_reply_return_value(pending->reply, js_value.get());
            webkit_script_message_reply_unref(pending->reply);
            pending->reply = nullptr;
        },
        [pending](const std::string& error) {
            if (pending->reply == nullptr) {
                return;
            }
            webkit_script_message_reply_return_error_message(pending->reply, error.c_str());
            webkit_script_message_reply_unref(pending->reply);
            pending->reply = nullptr;
        },
    };
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
    auto& state = *static_cast<RunState*>(data);
    auto pending = std::make_shared<PendingReply>(
        PendingReply{webkit_script_message_reply_ref(reply), jsc_value_get_context(value)});
    if (jsc_value_is_string(value)) {
        GText message(jsc_value_to_string(value));
        deliver_ipc_message(message.get(), state.bridge->call_key, state.bridge->handler,
                            reply_responder(pending));
    } else {
        std::cerr << "plovani: dropped a command call that is no text\n";
    }
    // A dropped call must stay unanswered: releasing its reply would settle the page's
    // promise, so it is kept until the window closes.
    if (pending->reply != nullptr) {
        state.dropped_replies.push_back(pending->reply);
        pending->reply = nullptr;
    }
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) {
        static_cast<RunState*>(data)->page_loaded = true;
    }
}

// The view never leaves the page's origin, in any frame: a dropped file the page does not take,
// an outside link or a script's navigation all go nowhere, and no window opens.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return FALSE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri != nullptr && is_page_address(uri)) {
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        // A file the page made itself (a template, an export) is saved, never shown.
        if (uri != nullptr && is_page_download(uri)) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void on_script_dialog_response(GtkDialog* shown, gint response, gpointer data) {
    auto* dialog = static_cast<WebKitScriptDialog*>(data);
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
        webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
    }
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
    gtk_widget_destroy(GTK_WIDGET(shown));
}

// The page's alert and confirm as the program's own dialogs, modal to its window; WebKit's
// own would be titled after the page's address. The page waits until the dialog is answered.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) {
        return FALSE;
    }
    const auto& state = *static_cast<RunState*>(data);
    const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    GtkWidget* shown = gtk_message_dialog_new(
        GTK_WINDOW(state.window),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
        webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(shown), state.context->config.windows.front().title.c_str());
    if (confirm) {
        gtk_dialog_add_button(GTK_DIALOG(shown), "_Cancel", GTK_RESPONSE_CANCEL);
    }
    gtk_dialog_add_button(GTK_DIALOG(shown), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(shown), GTK_RESPONSE_OK);
    g_signal_connect(shown, "response", G_CALLBACK(on_script_dialog_response),
                     webkit_script_dialog_ref(dialog));
    gtk_widget_show(shown);
    return TRUE;
}

// Every download the page starts goes through the save dialog under the page's own file name;
// WebKit writes the file, and a failure is told to the user rather than dropped.
gboolean on_download_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    const SaveFileRequest request = download_save_request(suggested != nullptr ? suggested : "");
    const std::optional<std::string> chosen = pick_save_file(request);
    if (!chosen) {
        webkit_download_cancel(download);
        return TRUE;
    }
    GText uri(g_filename_to_uri(chosen->c_str(), nullptr, nullptr));
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // The dialog has already asked before replacing a file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void on_download_failed(WebKitDownload*, GError* error, gpointer data) {
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        return;
    }
    const auto& state = *static_cast<RunState*>(data);
    std::cerr << "plovani: a download failed: " << error->message << "\n";
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(state.window),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "The file could not be saved.");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", error->message);
    gtk_window_set_title(GTK_WINDOW(dialog), state.context->config.windows.front().title.c_str());
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_download_destination), data);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), data);
}

// The page's print function: GTK's print dialog over the window, starting from what was
// chosen for the last print of this run.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
    auto& state = *static_cast<RunState*>(data);
    if (state.print_settings) {
        webkit_print_operation_set_print_settings(operation, state.print_settings.get());
    }
    if (state.page_setup) {
        webkit_print_operation_set_page_setup(operation, state.page_setup.get());
    }
    if (webkit_print_operation_run_dialog(operation, GTK_WINDOW(state.window)) ==
        WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        state.print_settings.reset(
            GTK_PRINT_SETTINGS(g_object_ref(webkit_print_operation_get_print_settings(operation))));
        state.page_setup.reset(
            GTK_PAGE_SETUP(g_object_ref(webkit_print_operation_get_page_setup(operation))));
    }
    return TRUE;
}

void show_error_dialog(const std::string& text) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Error");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

// The web process failing before the first page is up means the web view could not be
// set up at all; later crashes leave the window as it is.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                               gpointer data) {
    auto& state = *static_cast<RunState*>(data);
    if (state.page_loaded) {
        return;
    }
    state.error = "setting up the application failed: the WebKitGTK web process ended before "
                  "the page could load";
    std::cerr << "plovani: " << state.error << "\n";
    show_error_dialog("The web view could not be started.\n\nPlovani needs WebKitGTK 4.1 "
                      "(Debian package libwebkit2gtk-4.1-0) with its web process installed "
                      "for this machine.");
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
    GBytes* pixels = g_bytes_new_static(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    g_bytes_unref(pixels);
    return pixbuf;
}

std::string data_folder(const std::string& base, const std::string& identifier) {
    GText path(g_build_filename(base.c_str(), identifier.c_str(), nullptr));
    return path.get();
}

// How long a second start keeps trying to reach the copy that owns the data folder.
constexpr auto kInstancePatience = std::chrono::seconds(15);

// A later start of the program asked for the window.
gboolean on_instance_knock(gint listener, GIOCondition, gpointer data) {
    const auto& state = *static_cast<RunState*>(data);
    answer_knock(listener, [&state] {
        GtkWindow* window = GTK_WINDOW(state.window);
        GdkWindow* shown = gtk_widget_get_window(state.window);
        // The X server's own time passes window managers' guard against focus stealing.
        if (shown != nullptr && GDK_IS_X11_WINDOW(shown)) {
            gtk_window_present_with_time(window, gdk_x11_get_server_time(shown));
        } else {
            gtk_window_present(window);
        }
    });
    return G_SOURCE_CONTINUE;
}

} // namespace

RunOutcome run_application(const AppContext& context, const BridgeSetup& bridge) {
    if (context.config.windows.size() != 1) {
        return {false, "the configuration must name exactly one window"};
    }
    const WindowSettings& settings = context.config.windows.front();
    // Same folders every run, so the page's local storage is found again.
    const std::string identifier = context.config.identifier;
    const std::string folder = data_folder(g_get_user_data_dir(), identifier);

    // Two copies on one data folder would overwrite each other's stored queue.
    std::optional<InstanceOwner> owner;
    if (!settings.private_browsing) {
        InstanceStart start = start_instance(folder, kInstancePatience);
        if (!start.error.empty()) {
            return {false, start.error};
        }
        if (start.role == InstanceRole::presented) {
            std::cerr << "plovani: already running on " << folder
                      << "; its window was brought forward\n";
            return {true, {}};
        }
        if (start.role == InstanceRole::unanswered) {
            return {false, "another copy of the program holds " + folder +
                               " and did not answer; close it first"};
        }
        owner = std::move(start.owner);
    }

    // The view draws without GL (below) and the window draws with cairo, yet GDK and WebKit's
    // DMA-BUF renderer would each load Mesa into this process on every start: over 100 ms of
    // a start of about a second. Both are read when the display is opened and the first view made.
    g_setenv("GDK_GL", "disable", TRUE);
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
    if (!gtk_init_check(nullptr, nullptr)) {
        return {false, "cannot open the display"};
    }
    RunState state{&context, &bridge, nullptr, false, {}, {}, {}, {}};
    GObjectPtr<WebKitWebsiteDataManager> data_manager(
        settings.private_browsing
            ? webkit_website_data_manager_new_ephemeral()
            : webkit_website_data_manager_new(
                  "base-data-directory", folder.c_str(), "base-cache-directory",
                  data_folder(g_get_user_cache_dir(), identifier).c_str(), nullptr));
    GObjectPtr<WebKitWebContext> web_context(
        webkit_web_context_new_with_website_data_manager(data_manager.get()));
    const std::string scheme(kPageScheme);
    webkit_web_context_register_uri_scheme(web_context.get(), scheme.c_str(), answer_scheme_request,
                                           &state, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    g_signal_connect(web_context.get(), "download-started", G_CALLBACK(on_download_started),
                     &state);

    // Only the page's own origin gets the bridge and its key.
    const std::string origin_pattern = std::string(kPageOrigin) + "/*";
    const char* allow[] = {origin_pattern.c_str(), nullptr};
    GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    for (const std::string& source :
         {bridge_init_script(bridge.call_key, send_expression()), context.global_bridge_script}) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(content.get(), script);
        webkit_user_script_unref(script);
    }
    const std::string handler_name(kMessageHandlerName);
    g_signal_connect(content.get(), ("script-message-with-reply-received::" + handler_name).c_str(),
                     G_CALLBACK(on_script_message), &state);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(
            content.get(), handler_name.c_str(), nullptr)) {
        return {false, "the command bridge could not be registered"};
    }

    GObjectPtr<WebKitSettings> view_settings(webkit_settings_new());
    // GL compositing costs about 90 MB for nothing this page needs.
    webkit_settings_set_hardware_acceleration_policy(view_settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(view_settings.get(), FALSE);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    state.window = window;
    gtk_widget_set_name(window, settings.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), settings.width, settings.height);
    gtk_window_set_position(GTK_WINDOW(window),
                            settings.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), settings.decorated);
    GObjectPtr<GdkPixbuf> icon(icon_pixbuf(context.icon));
    gtk_window_set_icon(GTK_WINDOW(window), icon.get());
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    // The view gets no menu bar, and WebKitGTK adds no zoom shortcuts of its own.
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(), "user-content-manager",
                     content.get(), "settings", view_settings.get(), nullptr));
    if (view == nullptr) {
        const std::string error =
            "setting up the application failed: the web view could not be created";
        std::cerr << "plovani: " << error << "\n";
        show_error_dialog("The web view could not be created.\n\nPlovani needs WebKitGTK 4.1 "
                          "(Debian package libwebkit2gtk-4.1-0) installed for this machine.");
        gtk_widget_destroy(window);
        return {false, error};
    }
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &state);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &state);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &state);
    g_signal_connect(view, "print", G_CALLBACK(on_print), &state);
    gtk_container_add(GTK_CONTAINER(window), view);

    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view),
                             (std::string(kPageOrigin) + "/" + settings.url).c_str());
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    const guint knocks = owner && owner->listener() >= 0
                             ? g_unix_fd_add(owner->listener(), G_IO_IN, on_instance_knock, &state)
                             : 0;
    gtk_main();
    if (knocks != 0) {
        g_source_remove(knocks);
    }
    for (WebKitScriptMessageReply* reply : state.dropped_replies) {
        webkit_script_message_reply_unref(reply);
    }

    if (!state.error.empty()) {
        return {false, state.error};
    }
    return {true, {}};
}

} // namespace plovani::platform

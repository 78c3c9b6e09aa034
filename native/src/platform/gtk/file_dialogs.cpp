#include "platform/file_dialogs.hpp"

#include <cctype>
#include <filesystem>
#include <memory>

#include <gtk/gtk.h>

namespace plovani::platform {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
using NativeDialog = std::unique_ptr<GtkFileChooserNative, GObjectUnref>;

struct GFree {
    void operator()(gchar* text) const noexcept { g_free(text); }
};

// GTK 3 globs are case-sensitive; "csv" becomes "*.[cC][sS][vV]" so REPORT.CSV is listed too.
std::string case_insensitive_glob(std::string_view extension) {
    std::string glob = "*.";
    for (const char c : extension) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalpha(byte) != 0) {
            glob += '[';
            glob += static_cast<char>(std::tolower(byte));
            glob += static_cast<char>(std::toupper(byte));
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

// The folder the last dialog of this run was answered in; the next one opens there.
std::string& last_folder() {
    static std::string folder;
    return folder;
}

NativeDialog new_dialog(const char* title, GtkFileChooserAction action) {
    // No owner window: the page's calls are not tied to a window.
    NativeDialog dialog{gtk_file_chooser_native_new(title, nullptr, action, nullptr, nullptr)};
    // GTK would open on "Recent", where a typed path goes nowhere: start in a real folder.
    std::error_code ignored;
    const std::string& last = last_folder();
    const std::string start =
        !last.empty() && std::filesystem::is_directory(last, ignored) ? last : g_get_home_dir();
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog.get()), start.c_str());
    return dialog;
}

std::optional<std::string> run_for_filename(GtkFileChooserNative* dialog) {
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) != GTK_RESPONSE_ACCEPT) {
        return std::nullopt;
    }
    const std::unique_ptr<gchar, GFree> name{
        gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))};
    if (!name) {
        return std::nullopt;
    }
    const std::unique_ptr<gchar, GFree> folder{
        gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog))};
    if (folder) {
        last_folder() = folder.get();
    }
    return std::string(name.get());
}

// The chooser asked before replacing the name as typed, not the name with the extension.
bool confirm_replace(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    GtkWidget* dialog = gtk_message_dialog_new(
        nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
        "A file named \u201C%s\u201D already exists. Do you want to replace it?", name.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace",
                           GTK_RESPONSE_ACCEPT, nullptr);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_ACCEPT;
}

bool can_show_dialogs() {
    return gdk_display_get_default() != nullptr;
}

} // namespace

std::optional<std::string> pick_folder(std::string_view title) {
    if (!can_show_dialogs()) {
        return std::nullopt;
    }
    const std::string title_text(title);
    const NativeDialog dialog =
        new_dialog(title_text.c_str(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    std::optional<std::string> chosen = run_for_filename(dialog.get());
    if (chosen) {
        last_folder() = *chosen;
    }
    return chosen;
}

std::optional<std::string> pick_save_file(const SaveFileRequest& request) {
    if (!can_show_dialogs()) {
        return std::nullopt;
    }
    const NativeDialog dialog = new_dialog(request.title.c_str(), GTK_FILE_CHOOSER_ACTION_SAVE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());

    GtkFileFilter* filter = gtk_file_filter_new(); // floating; the chooser takes it
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    gtk_file_filter_add_pattern(filter,
                                request.filter_extension.empty()
                                    ? "*"
                                    : case_insensitive_glob(request.filter_extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
    // GTK hands back a typed name as typed; the filter's extension goes on a bare one.
    for (;;) {
        std::optional<std::string> chosen = run_for_filename(dialog.get());
        if (!chosen || request.filter_extension.empty() ||
            !std::filesystem::path(*chosen).extension().empty()) {
            return chosen;
        }
        const std::string completed = *chosen + "." + request.filter_extension;
        std::error_code ignored;
        if (!std::filesystem::exists(completed, ignored) || confirm_replace(completed)) {
            return completed;
        }
    }
}

} // namespace plovani::platform

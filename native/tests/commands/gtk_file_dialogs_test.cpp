// The real GTK dialogs, driven from a timeout inside their own modal loop.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "commands/file_dialogs.hpp"
#include "platform/file_dialogs.hpp"
#include "temp_folder.hpp"

namespace plovani {
namespace {

using testing_support::TempFolderTest;

// Scans every toplevel and keeps the last visible file chooser, or nullptr while none is shown;
// only the list is freed, not the windows.
GtkFileChooserDialog* open_chooser() {
    GtkFileChooserDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
            found = GTK_FILE_CHOOSER_DIALOG(it->data);
        }
    }
    g_list_free(windows);
    return found;
}

// Runs `act` on the dialog once it is shown; `act` answers whether it is done with it.
struct DialogScript {
    std::function<bool(GtkFileChooserDialog*)> act;
};

// Timeout callback that keeps firing while no chooser is visible or act is not done, and removes
// itself once act answers true.
gboolean drive_dialog(gpointer data) {
    auto* script = static_cast<DialogScript*>(data);
    GtkFileChooserDialog* dialog = open_chooser();
    if (dialog == nullptr) {
        return G_SOURCE_CONTINUE;
    }
    return script->act(dialog) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

class GtkFileDialogsTest : public TempFolderTest {
  protected:
    // Skips before the temporary folder is made when GTK cannot open a display.
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) {
            GTEST_SKIP() << "no display";
        }
        TempFolderTest::SetUp();
    }
    // Fills in the dialog first and answers on a later tick, once it has taken the input.
    void script(std::function<void(GtkFileChooser*)> fill, int response) {
        // filled_ is shared by every script, so a test that scripts a second dialog must reset it
        // first, as the later tests do.
        script_.act = [this, fill, response](GtkFileChooserDialog* dialog) {
            if (!filled_) {
                title_ = gtk_window_get_title(GTK_WINDOW(dialog));
                if (fill) {
                    fill(GTK_FILE_CHOOSER(dialog));
                }
                filled_ = true;
                return false;
            }
            gtk_dialog_response(GTK_DIALOG(dialog), response);
            return true;
        };
        // The timer is added before the blocking dialog call; the dialog's modal loop then runs it
        // every 200 ms, and script_ lives as long as the fixture.
        g_timeout_add(200, drive_dialog, &script_);
    }

    DialogScript script_;
    bool filled_ = false;
    std::string title_;
};

// The chooser must open with the suggested name and the CSV filter, and a name typed without
// extension must be saved with .csv added.
TEST_F(GtkFileDialogsTest, SaveDialogSuggestsTheNameAndGetsCsvAdded) {
    std::string suggested;
    std::string filter;
    script(
        [&](GtkFileChooser* chooser) {
            // The code frees the returned name, hence g_free through unique_ptr.
            const std::unique_ptr<gchar, decltype(&g_free)> name{
                gtk_file_chooser_get_current_name(chooser), g_free};
            suggested = name.get();
            filter = gtk_file_filter_get_name(gtk_file_chooser_get_filter(chooser));
            gtk_file_chooser_set_current_folder(chooser, root_.c_str());
            gtk_file_chooser_set_current_name(chooser, "report");
        },
        GTK_RESPONSE_ACCEPT);
    EXPECT_TRUE(save_csv_file("a,b\n", "orders_export_2026-03-14.csv", platform::pick_save_file));
    EXPECT_EQ(title_, "Save CSV Export");
    EXPECT_EQ(suggested, "orders_export_2026-03-14.csv");
    EXPECT_EQ(filter, "CSV File");
    EXPECT_EQ(read_file(path("report.csv")), "a,b\n");
}

// The same scan for message dialogs, such as the replace question.
GtkMessageDialog* open_question() {
    GtkMessageDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
            found = GTK_MESSAGE_DIALOG(it->data);
        }
    }
    g_list_free(windows);
    return found;
}

// Steps run one per tick; a step answers false while the dialog it needs is not shown yet.
struct DialogSteps {
    std::vector<std::function<bool()>> steps;
    // Index of the step still to run; tests compare it with the step count to see that every step
    // was reached.
    size_t next = 0;
};

// A step answering false is retried on the next tick; the source is removed once the last step has
// run.
gboolean run_step(gpointer data) {
    auto* steps = static_cast<DialogSteps*>(data);
    if (steps->next < steps->steps.size() && steps->steps[steps->next]()) {
        ++steps->next;
    }
    return steps->next < steps->steps.size() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

std::function<bool()> type_name_in_chooser(const std::string& folder, const char* name) {
    // name is kept as a pointer, so it must outlive the steps; the tests pass string literals.
    return [folder, name] {
        GtkFileChooserDialog* dialog = open_chooser();
        if (dialog != nullptr) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name);
        }
        return dialog != nullptr;
    };
}

std::function<bool()> answer_chooser(int response) {
    return [response] {
        GtkFileChooserDialog* dialog = open_chooser();
        if (dialog != nullptr) {
            gtk_dialog_response(GTK_DIALOG(dialog), response);
        }
        return dialog != nullptr;
    };
}

std::function<bool()> answer_question(std::string& text, int response) {
    // text is captured by reference and must outlive the steps; the shown question is copied
    // before the response closes the dialog.
    return [&text, response] {
        GtkMessageDialog* dialog = open_question();
        if (dialog != nullptr) {
            gchar* shown = nullptr;
            g_object_get(dialog, "text", &shown, nullptr);
            text = shown != nullptr ? shown : "";
            g_free(shown);
            gtk_dialog_response(GTK_DIALOG(dialog), response);
        }
        return dialog != nullptr;
    };
}

// The extension goes on after the chooser's own overwrite check, so replacing the
// completed name must still be asked.
TEST_F(GtkFileDialogsTest, BareNameOfAnExistingCsvAsksBeforeReplacing) {
    write_file(path("report.csv"), "old export");
    // A second match keeps the chooser from completing "report" to "report.csv" itself.
    write_file(path("reports.csv"), "other export");
    std::string question;
    // Declining the replace question returns to the chooser, which is then cancelled.
    DialogSteps decline{
        {type_name_in_chooser(root_.string(), "report"), answer_chooser(GTK_RESPONSE_ACCEPT),
         answer_question(question, GTK_RESPONSE_CANCEL), answer_chooser(GTK_RESPONSE_CANCEL)}};
    g_timeout_add(200, run_step, &decline);
    EXPECT_FALSE(save_csv_file("new", "x.csv", platform::pick_save_file));
    EXPECT_EQ(decline.next, decline.steps.size()) << "the chooser did not come back";
    EXPECT_NE(question.find("report.csv"), std::string::npos) << question;
    // The declined replacement must leave the old file untouched.
    EXPECT_EQ(read_file(path("report.csv")), "old export");

    // Accepting the question this time replaces report.csv and creates no file named plain report.
    DialogSteps replace{{type_name_in_chooser(root_.string(), "report"),
                         answer_chooser(GTK_RESPONSE_ACCEPT),
                         answer_question(question, GTK_RESPONSE_ACCEPT)}};
    g_timeout_add(200, run_step, &replace);
    EXPECT_TRUE(save_csv_file("new", "x.csv", platform::pick_save_file));
    EXPECT_EQ(replace.next, replace.steps.size());
    EXPECT_EQ(read_file(path("report.csv")), "new");
    EXPECT_FALSE(std::filesystem::exists(path("report")));
}

TEST_F(GtkFileDialogsTest, NameWithAnotherExtensionIsKept) {
    // A typed extension other than csv is kept as is, with nothing appended.
    DialogSteps steps{
        {type_name_in_chooser(root_.string(), "report.txt"), answer_chooser(GTK_RESPONSE_ACCEPT)}};
    g_timeout_add(200, run_step, &steps);
    EXPECT_TRUE(save_csv_file("b", "x.csv", platform::pick_save_file));
    EXPECT_EQ(read_file(path("report.txt")), "b");
    EXPECT_FALSE(std::filesystem::exists(path("report.txt.csv")));
}

TEST_F(GtkFileDialogsTest, FolderPickerAnswersTheFolderWithItsName) {
    // A non-ASCII folder name must come back unchanged.
    std::filesystem::create_directories(path("Заказы"));
    script(
        [&](GtkFileChooser* chooser) {
            gtk_file_chooser_set_current_folder(chooser, path("Заказы").c_str());
        },
        GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(select_directory(platform::pick_folder), path("Заказы"));
    EXPECT_EQ(title_, "Select Local Orders Storage Folder");
}

// GTK would open on "Recent", where typing a path does nothing; the next dialog opens in the
// folder the last one was answered in.
TEST_F(GtkFileDialogsTest, DialogsOpenInTheFolderChosenBefore) {
    std::filesystem::create_directories(path("Orders"));
    // Records the folder each dialog opened in.
    std::string opened_in;
    const auto current = [&opened_in](GtkFileChooser* chooser) {
        const std::unique_ptr<gchar, decltype(&g_free)> folder{
            gtk_file_chooser_get_current_folder(chooser), g_free};
        opened_in = folder ? folder.get() : "";
    };
    script(
        [&](GtkFileChooser* chooser) {
            current(chooser);
            gtk_file_chooser_set_current_folder(chooser, path("Orders").c_str());
        },
        GTK_RESPONSE_ACCEPT);
    // The first picker must open in some folder rather than in none.
    EXPECT_EQ(select_directory(platform::pick_folder), path("Orders"));
    EXPECT_FALSE(opened_in.empty()) << "the folder chooser opened in no folder";

    filled_ = false;
    script(current, GTK_RESPONSE_CANCEL);
    // A later cancelled folder dialog and save dialog both open in Orders, where the first one was
    // accepted.
    EXPECT_EQ(select_directory(platform::pick_folder), std::nullopt);
    EXPECT_EQ(opened_in, path("Orders"));

    filled_ = false;
    script(current, GTK_RESPONSE_CANCEL);
    EXPECT_FALSE(save_csv_file("x", "export.csv", platform::pick_save_file));
    EXPECT_EQ(opened_in, path("Orders"));
}

TEST_F(GtkFileDialogsTest, CancelAnswersNothing) {
    // Both pickers cancelled without any input must answer nothing and leave the folder empty.
    script(nullptr, GTK_RESPONSE_CANCEL);
    EXPECT_EQ(select_directory(platform::pick_folder), std::nullopt);
    filled_ = false;
    script(nullptr, GTK_RESPONSE_CANCEL);
    EXPECT_FALSE(save_csv_file("x", "export.csv", platform::pick_save_file));
    EXPECT_TRUE(std::filesystem::is_empty(root_));
}

} // namespace
} // namespace plovani

/*
 * Checks the dialog logic without GTK: select_directory and download_save_request with fake
 * pickers and names, to_valid_utf8 on edge cases, and save_csv_file writing into a temporary
 * folder through a save dialog that records each request.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/file_dialogs.hpp"
#include "temp_folder.hpp"
#include "text/utf8_text.hpp"

namespace plovani {
namespace {

using testing_support::TempFolderTest;

TEST(SelectDirectory, AnswersThePickedFolderOrNothing) {
    std::vector<std::string> titles;
    // Each picker records the title it was shown and answers a fixed value, so four calls leave
    // four titles.
    const auto picker = [&titles](std::optional<std::string> answer) {
        return [&titles, answer](std::string_view title) {
            titles.emplace_back(title);
            return answer;
        };
    };
    EXPECT_EQ(select_directory(picker("/home/staff/Orders")), "/home/staff/Orders");
    EXPECT_EQ(select_directory(picker("/home/staff/Заказы/注文 ₹")), "/home/staff/Заказы/注文 ₹");
    EXPECT_EQ(select_directory(picker(std::nullopt)), std::nullopt);
    // A picked path that is not UTF-8 comes back with the bad byte replaced.
    EXPECT_EQ(select_directory(picker("/srv/bad\xff-name")), "/srv/bad\xEF\xBF\xBD-name");
    EXPECT_EQ(titles, std::vector<std::string>(4, "Select Local Orders Storage Folder"));
}

TEST(DownloadSaveRequest, OffersThePagesNameWithAFilterOfItsExtension) {
    struct Case {
        std::string_view suggested;
        std::string name, filter, extension;
    };
    // The filter's extension is lowercased, folder parts are cut at slash or backslash, names
    // without an extension or starting with a dot get All Files, and empty or ".." names fall back
    // to download.
    const Case cases[] = {
        {"menu_template.csv", "menu_template.csv", "CSV File", "csv"},
        {"Kappa House_sales_Mar_2026.CSV", "Kappa House_sales_Mar_2026.CSV", "CSV File", "csv"},
        {"report.pdf", "report.pdf", "PDF File", "pdf"},
        {"README", "README", "All Files", ""},
        {".profile", ".profile", "All Files", ""},
        {"../../etc/passwd", "passwd", "All Files", ""},
        {"C:\\Users\\staff\\menu.csv", "menu.csv", "CSV File", "csv"},
        {"", "download", "All Files", ""},
        {"..", "download", "All Files", ""},
        {"bad\xff.csv", "bad\xEF\xBF\xBD.csv", "CSV File", "csv"},
    };
    for (const Case& c : cases) {
        const SaveFileRequest request = download_save_request(c.suggested);
        EXPECT_EQ(request.title, "Save File") << c.suggested;
        EXPECT_EQ(request.default_name, c.name) << c.suggested;
        EXPECT_EQ(request.filter_name, c.filter) << c.suggested;
        EXPECT_EQ(request.filter_extension, c.extension) << c.suggested;
    }
}

TEST(ToValidUtf8, ReplacesEachIllFormedPart) {
    const std::string fffd = "\xEF\xBF\xBD";
    // Each ill-formed part costs one U+FFFD: a cut sequence is one, while the surrogate, overlong
    // and out-of-range inputs are rejected at their lead or second byte, so every byte after is
    // replaced on its own.
    const std::pair<std::string, std::string> cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xC3\xA9\xE2\x82\xB9\xF0\x9F\x8D\x9B", "\xC3\xA9\xE2\x82\xB9\xF0\x9F\x8D\x9B"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xE2\x82", fffd}, // cut short at the end
        {"\xE2\x82"
         "A",
         fffd + "A"},                                    // cut short before another character
        {"\xED\xA0\x80", fffd + fffd + fffd},            // an encoded surrogate
        {"\xC0\xAF", fffd + fffd},                       // overlong
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        {"\x80\x80", fffd + fffd},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(to_valid_utf8(bytes), text);
    }
}

class SaveCsvFileTest : public TempFolderTest {
  protected:
    // A save dialog that answers `choice` and remembers what it was asked.
    SaveFilePicker dialog(std::optional<std::string> choice) {
        return [this, choice](const SaveFileRequest& request) {
            requests_.push_back(request);
            return choice;
        };
    }
    std::vector<SaveFileRequest> requests_;
};

TEST_F(SaveCsvFileTest, AsksWithTheCsvFilterAndTheSuggestedName) {
    // Cancelling answers false and leaves the folder empty.
    EXPECT_FALSE(save_csv_file("a,b", "orders_export_2026-03-14.csv", dialog(std::nullopt)));
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].title, "Save CSV Export");
    EXPECT_EQ(requests_[0].default_name, "orders_export_2026-03-14.csv");
    EXPECT_EQ(requests_[0].filter_name, "CSV File");
    EXPECT_EQ(requests_[0].filter_extension, "csv");
    EXPECT_TRUE(std::filesystem::is_empty(root_));
}

TEST_F(SaveCsvFileTest, WritesTheBytesExactly) {
    // Mixed line endings, a non-ASCII sign and no final newline must come back unchanged.
    const std::string content = "\"Bill\",\"Total\"\r\n\"1\",\"₹250\"\n\"2\",\"x\"";
    ASSERT_TRUE(save_csv_file(content, "x.csv", dialog(path("export.csv"))));
    EXPECT_EQ(read_file(path("export.csv")), content);

    // Empty content still creates an empty file.
    ASSERT_TRUE(save_csv_file("", "x.csv", dialog(path("empty.csv"))));
    EXPECT_TRUE(std::filesystem::exists(path("empty.csv")));
    EXPECT_EQ(std::filesystem::file_size(path("empty.csv")), 0u);
}

TEST_F(SaveCsvFileTest, OverwriteLeavesNothingOfTheOldContent) {
    // A shorter write over a longer file must truncate it.
    write_file(path("export.csv"), "a much longer old export\nwith two lines\n");
    ASSERT_TRUE(save_csv_file("new", "export.csv", dialog(path("export.csv"))));
    EXPECT_EQ(read_file(path("export.csv")), "new");
}

TEST_F(SaveCsvFileTest, UnwritableTargetAnswersFalse) {
    // A missing parent folder and a folder at the target path both fail, and the folder stays in
    // place.
    EXPECT_FALSE(save_csv_file("a", "x.csv", dialog(path("missing-folder/export.csv"))));
    std::filesystem::create_directories(path("taken.csv"));
    EXPECT_FALSE(save_csv_file("a", "x.csv", dialog(path("taken.csv"))));
    EXPECT_TRUE(std::filesystem::is_directory(path("taken.csv")));
    // A disk that fills up part-way.
    std::filesystem::create_symlink("/dev/full", path("full.csv"));
    // Writes to /dev/full fail for lack of space, and that failure must surface as false.
    EXPECT_FALSE(save_csv_file("a", "x.csv", dialog(path("full.csv"))));
}

} // namespace
} // namespace plovani

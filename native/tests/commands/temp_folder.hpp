/*
 * Gives each test its own directory under the system temp folder, removed afterwards. SetUp
 * creates the directory with mkdtemp and keeps it in root_, path joins relative names onto it, and
 * TearDown deletes the whole tree, ignoring errors. read_file and write_file move raw bytes in
 * binary mode.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace plovani::testing_support {

// A fresh folder per test, removed with everything in it afterwards.
class TempFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plovani-commands-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX of the buffer in place, so pattern must be a
        // mutable string and root_ is taken from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    // A file that cannot be opened yields an empty string, because the stream iterators are
    // already at their end.
    static std::string read_file(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write_file(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::filesystem::path root_;
};

} // namespace plovani::testing_support

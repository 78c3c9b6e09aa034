#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace plovani {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// `error` is the errno of a failed open, else 0.
struct OpenedFile {
    FileHandle file;
    int error;
};

// Unbuffered, so every write reaches the system inside the call and its error is seen there.
OpenedFile open_unbuffered(const std::string& path, const char* mode);

// 0 when every byte was written, else the errno of the failed write.
int write_bytes(std::FILE* file, std::string_view bytes);

// 0 when the file closed cleanly, else the errno of the failed close.
int close_file(FileHandle file);

// Whether the file's last byte is a line end; an empty file counts as ending with one. The
// file must be open for reading.
bool ends_with_line_end(std::FILE* file);

// 0 once what was written to the file is on the disk, else the errno. The system's own call,
// supplied by the platform layer.
int sync_to_disk(std::FILE* file);

// 0 once the folder's entries (a file just created in it) are on the disk, else the errno.
// Supplied by the platform layer.
int sync_folder(const std::string& folder);

// "<system message> (os error N)".
std::string os_error_text(int code);
std::string os_error_text(const std::error_code& error);

} // namespace plovani

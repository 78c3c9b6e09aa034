/*
 * Thin wrappers over C stdio that turn each failure into an errno value, reporting EIO when the
 * call fails without setting errno, so callers can render it through os_error_text.
 */
#include "commands/os_file.hpp"

#include <cerrno>

namespace plovani {

OpenedFile open_unbuffered(const std::string& path, const char* mode) {
    errno = 0;
    FileHandle file{std::fopen(path.c_str(), mode)};
    if (!file) {
        return {nullptr, errno != 0 ? errno : EIO};
    }
    // Buffering is switched off before any write, so write_bytes sees each failure in its own
    // call.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return {std::move(file), 0};
}

int write_bytes(std::FILE* file, std::string_view bytes) {
    if (bytes.empty()) {
        return 0;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

bool ends_with_line_end(std::FILE* file) {
    // When the end cannot be read, a line end is written anyway: at worst an empty line.
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long size = std::ftell(file);
    if (size == 0) {
        return true;
    }
    // A negative size means ftell failed; otherwise the last byte is read back, which leaves the
    // position at the end.
    if (size < 0 || std::fseek(file, -1, SEEK_END) != 0) {
        return false;
    }
    return std::fgetc(file) == '\n';
}

int close_file(FileHandle file) {
    errno = 0;
    // The stream is released first so the handle's deleter does not close it a second time.
    if (std::fclose(file.release()) == 0) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

std::string os_error_text(int code) {
    return os_error_text(std::error_code(code, std::system_category()));
}

std::string os_error_text(const std::error_code& error) {
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

} // namespace plovani

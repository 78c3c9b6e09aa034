#include "commands/os_file.hpp"

#include <cerrno>

namespace plovani {

OpenedFile open_unbuffered(const std::string& path, const char* mode) {
    errno = 0;
    FileHandle file{std::fopen(path.c_str(), mode)};
    if (!file) {
        return {nullptr, errno != 0 ? errno : EIO};
    }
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

int close_file(FileHandle file) {
    errno = 0;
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

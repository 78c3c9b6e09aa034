#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "commands/os_file.hpp"

namespace plovani {

int sync_to_disk(std::FILE* file) {
    // The data and the size that reads it back; the rest of the metadata can wait.
    return fdatasync(fileno(file)) == 0 ? 0 : errno;
}

int sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int status = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return status;
}

} // namespace plovani

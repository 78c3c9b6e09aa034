// The order log when the system fails it after the row was written: a failed flush to the
// disk or a failed close. This executable is linked with fclose and fdatasync wrapped
// (-Wl,--wrap), so a test can make the next call fail the way a full network drive does.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "commands/order_log.hpp"
#include "temp_folder.hpp"

extern "C" {
int __real_fclose(std::FILE* file);
int __real_fdatasync(int fd);

int g_fail_fclose = 0;    // errno for the next fclose, after it really closed
int g_fail_fdatasync = 0; // errno for the next fdatasync, instead of flushing
long g_synced_size = -1;  // the file's size when it was last flushed

int __wrap_fclose(std::FILE* file) {
    const int status = __real_fclose(file);
    if (g_fail_fclose != 0) {
        errno = g_fail_fclose;
        g_fail_fclose = 0;
        return EOF;
    }
    return status;
}

int __wrap_fdatasync(int fd) {
    if (g_fail_fdatasync != 0) {
        errno = g_fail_fdatasync;
        g_fail_fdatasync = 0;
        return -1;
    }
    struct stat info {};
    fstat(fd, &info);
    g_synced_size = static_cast<long>(info.st_size);
    return __real_fdatasync(fd);
}
}

namespace plovani {
namespace {

using namespace std::chrono;
using testing_support::TempFolderTest;

const sys_days kMarch2026 = sys_days{year{2026} / March / 14};
const std::string kRow = "0,\"\",\"\",\"N/A\",0.00,0.00,0.00,\"CASH\",\"PENDING\",\"\"\n";

class OrderLogFaults : public TempFolderTest {
  protected:
    CommandOutcome save() { return save_order_locally("{}", path("orders"), kMarch2026); }
    std::string log_file() const { return path("orders/LocalOrders/March_2026_Orders.csv"); }
};

TEST_F(OrderLogFaults, TheRowIsOnTheDiskBeforeThePathIsAnswered) {
    g_synced_size = -1;
    ASSERT_TRUE(save().ok);
    EXPECT_EQ(g_synced_size, static_cast<long>(kOrderLogHeader.size() + kRow.size()));
    ASSERT_TRUE(save().ok);
    EXPECT_EQ(g_synced_size, static_cast<long>(kOrderLogHeader.size() + 2 * kRow.size()));
}

TEST_F(OrderLogFaults, FailuresAfterTheWriteAreReportedNotAnswered) {
    const std::pair<int*, int> cases[] = {{&g_fail_fdatasync, EIO}, {&g_fail_fclose, ENOSPC}};
    for (const auto& [fault, code] : cases) {
        ASSERT_TRUE(save().ok);
        *fault = code;
        const CommandOutcome outcome = save();
        *fault = 0;
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.text.starts_with("Failed to write order row: ")) << outcome.text;
        EXPECT_TRUE(outcome.text.ends_with(" (os error " + std::to_string(code) + ")"))
            << outcome.text;
    }
}

} // namespace
} // namespace plovani

#include "support/test_service.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

using namespace plovani::testing;

namespace {

// The accept queue length of this process's socket listening on the port, as ss reports it.
int listen_backlog(int port) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in addr{};
        socklen_t addr_len = sizeof addr;
        int listening = 0;
        socklen_t flag_len = sizeof listening;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &addr_len) != 0 ||
            addr.sin_family != AF_INET || ntohs(addr.sin_port) != port ||
            getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flag_len) != 0 || !listening) {
            continue;
        }
        tcp_info info{};
        socklen_t info_len = sizeof info;
        if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &info_len) != 0)
            return -1;
        return static_cast<int>(info.tcpi_sacked); // the maximum backlog while listening
    }
    return -1;
}

TEST(Serving, ListensWithRoomForManySimultaneousConnects) {
    TestService svc;
    // A point-of-sale floor opens dozens of connections at once; a backlog of 5 drops the rest
    // into one-second SYN retries.
    EXPECT_GE(listen_backlog(svc.port()), 64);
    EXPECT_EQ(svc.call("GET", "/api/system-settings").status, 200);
}

} // namespace

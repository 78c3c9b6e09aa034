#pragma once
// The shipped executable run as a child process on a free loopback port.
#include <sys/types.h>

#include <string>
#include <vector>

namespace plovani::testing {

struct ServiceProcess {
    pid_t pid = -1;
    int port = 0;
};

// Starts the executable with the arguments and waits for its "listening on" line.
ServiceProcess start_service(const std::vector<std::string>& args);
// SIGTERM, then the exit status (-1 when it did not exit normally).
int stop_service(const ServiceProcess& p);
// SIGKILL: no chance to finish anything.
void kill_service(const ServiceProcess& p);

} // namespace plovani::testing

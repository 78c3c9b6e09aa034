/*
 * Forks a child that execs the backoffice executable with its stdout on a pipe. The parent reads
 * the child's first line to learn the port it listens on. stop_service and kill_service signal the
 * child and reap it with waitpid.
 */
#include "support/service_process.hpp"

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace plovani::testing {

ServiceProcess start_service(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe");
    ServiceProcess r;
    r.pid = fork();
    if (r.pid == 0) {
        // Only the child's stdout goes to the pipe; both original ends are then closed in the
        // child.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        std::string exe = PLOVANI_BACKOFFICE_EXE;
        argv.push_back(exe.data());
        // execv takes non-const char*, so the arguments are copied into strings that argv can
        // point into.
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        // This runs only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent.
        _exit(127);
    }
    // With the write end closed here, fgets sees end of file if the child exits before writing
    // anything.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    if (!std::fgets(line, sizeof line, f))
        throw std::runtime_error("no listening line");
    fclose(f);
    const std::string text = line;
    const std::string prefix = "listening on http://127.0.0.1:";
    if (text.rfind(prefix, 0) != 0)
        throw std::runtime_error("unexpected first line: " + text);
    // stoi reads the leading digits and stops at the newline.
    r.port = std::stoi(text.substr(prefix.size()));
    return r;
}

int stop_service(const ServiceProcess& r) {
    kill(r.pid, SIGTERM);
    int status = 0;
    waitpid(r.pid, &status, 0);
    // Returns -1 when the child was ended by a signal rather than by a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void kill_service(const ServiceProcess& r) {
    kill(r.pid, SIGKILL);
    int status = 0;
    // Reaping the child keeps it from lingering as a zombie.
    waitpid(r.pid, &status, 0);
}

} // namespace plovani::testing

#pragma once
// A program started from a test and watched while it runs: its output read line by line (each
// line looked at once) with a deadline, killed -9 with every process it started, or waited for.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovani::probe_child {

class Child {
  public:
    // Starts `program` with `arguments`, stdout read through a pipe, stderr into `errors_file`.
    Child(const std::string& program, const std::vector<std::string>& arguments,
          const std::filesystem::path& errors_file) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the test
            dup2(out[1], STDOUT_FILENO);
            const int err = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill_tree();
        }
        if (out_ >= 0) {
            close(out_);
        }
    }

    pid_t pid() const { return pid_; }
    const std::string& out() const { return seen_; }

    // The next output line, after those already looked at, for which `wanted` holds; none when
    // the program ended or `within` passed first.
    std::optional<std::string> next_line(const std::function<bool(std::string_view)>& wanted,
                                         std::chrono::milliseconds within) {
        const auto give_up = std::chrono::steady_clock::now() + within;
        for (;;) {
            for (std::size_t end; (end = seen_.find('\n', looked_)) != std::string::npos;) {
                const std::string line = seen_.substr(looked_, end - looked_);
                looked_ = end + 1;
                if (wanted(line)) {
                    return line;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                give_up - std::chrono::steady_clock::now());
            pollfd watch{out_, POLLIN, 0};
            if (out_ < 0 || left.count() <= 0 ||
                poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char buffer[4096];
            const ssize_t got = read(out_, buffer, sizeof buffer);
            if (got <= 0) {
                return std::nullopt;
            }
            seen_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // The rest of the next line starting with `prefix`.
    std::optional<std::string> line_starting(std::string_view prefix,
                                             std::chrono::milliseconds within) {
        const auto line =
            next_line([prefix](std::string_view l) { return l.starts_with(prefix); }, within);
        return line ? std::optional(line->substr(prefix.size())) : std::nullopt;
    }

    // True once the latest output line starting with `prefix` is `prefix` + `rest`, within
    // `within`: for a program that prints a state at every change of it.
    bool state_becomes(std::string_view prefix, std::string_view rest,
                       std::chrono::milliseconds within) {
        const auto give_up = std::chrono::steady_clock::now() + within;
        for (;;) {
            std::optional<std::string_view> latest;
            std::string_view all(seen_);
            for (std::size_t end; (end = all.find('\n')) != std::string_view::npos;
                 all.remove_prefix(end + 1)) {
                if (all.substr(0, end).starts_with(prefix)) {
                    latest = all.substr(prefix.size(), end - prefix.size());
                }
            }
            if (latest == rest) {
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                give_up - std::chrono::steady_clock::now());
            pollfd watch{out_, POLLIN, 0};
            if (out_ < 0 || left.count() <= 0 ||
                poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char buffer[4096];
            const ssize_t got = read(out_, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            seen_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // The exit status once the program ended within `within`; none (and it is killed) else.
    std::optional<int> wait_exit(std::chrono::milliseconds within) {
        const auto give_up = std::chrono::steady_clock::now() + within;
        while (!status_ && pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (std::chrono::steady_clock::now() >= give_up) {
                kill_tree();
                return std::nullopt;
            } else {
                usleep(20 * 1000); // polling the child's state, not waiting for a guess
            }
        }
        return status_;
    }

    // kill -9 of the program and every process below it (WebKit's web and network processes).
    void kill_tree() {
        if (pid_ <= 0 || status_) {
            return;
        }
        std::vector<pid_t> tree{pid_};
        for (std::size_t i = 0; i < tree.size(); ++i) {
            for (pid_t child : children_of(tree[i])) {
                tree.push_back(child);
            }
        }
        for (pid_t member : tree) {
            kill(member, SIGKILL);
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        status_ = 128 + SIGKILL;
        // The others are no children of the test; wait until they are gone too.
        for (pid_t member : tree) {
            while (member != pid_ && kill(member, 0) == 0 && !is_zombie(member)) {
                usleep(10 * 1000);
            }
        }
    }

  private:
    static std::vector<pid_t> children_of(pid_t parent) {
        std::vector<pid_t> found;
        DIR* proc = opendir("/proc");
        if (proc == nullptr) {
            return found;
        }
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid > 0 && parent_of(pid) == parent) {
                found.push_back(pid);
            }
        }
        closedir(proc);
        return found;
    }

    static std::string stat_after_name(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t name_end = stat.rfind(')');
        return name_end == std::string::npos ? std::string() : stat.substr(name_end + 2);
    }

    // "<state> <ppid> ..." after the process name.
    static pid_t parent_of(pid_t pid) {
        const std::string rest = stat_after_name(pid);
        const std::size_t space = rest.find(' ');
        return space == std::string::npos ? -1 : static_cast<pid_t>(std::atoi(&rest[space + 1]));
    }

    static bool is_zombie(pid_t pid) { return stat_after_name(pid).starts_with("Z"); }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string seen_;
    std::size_t looked_ = 0; // output before this has been looked at
    std::optional<int> status_;
};

} // namespace plovani::probe_child

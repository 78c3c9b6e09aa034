#pragma once
// Running the window probe from a test: its output, its error lines and its exit status.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plovani::probe_run {

struct Captured {
    int exit_status = -1;
    std::string out;
    std::string errors;
};

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// For a shell command line; no path here holds a single quote.
inline std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Runs the probe with `arguments` under `timeout`, its stderr kept in `errors_file`.
inline Captured run_probe(const std::string& probe, const std::string& arguments,
                          unsigned timeout_seconds, const std::filesystem::path& errors_file) {
    Captured run;
    const std::string command = "timeout " + std::to_string(timeout_seconds) + " " + quoted(probe) +
                                " " + arguments + " 2>" + quoted(errors_file.string());
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.out += buffer;
    }
    const int status = pclose(pipe);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = read_text(errors_file);
    return run;
}

// The JSON after `prefix` on the output's last line that starts with it; null when none.
inline nlohmann::json report_line(const std::string& out, std::string_view prefix) {
    nlohmann::json report;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix)) {
            report = nlohmann::json::parse(line.substr(prefix.size()), nullptr, false);
        }
    }
    return report;
}

} // namespace plovani::probe_run

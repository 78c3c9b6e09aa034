// plovani-backoffice: the back-office service of the Plovani point of sale.
//
//   plovani-backoffice [serve] --db FILE [--host 127.0.0.1] [--port 8787] [--origins LIST]
//       [--token-ttl-hours 12] [--timezone-offset +00:00] [--staff-domain plovani.staff]
//       [--demo] [--demo-password demo1234]
//   plovani-backoffice create-super-admin --db FILE --email E --name N
//       (--password-file F | --password-stdin)
#include "db/connection.hpp"
#include "db/demo_seed.hpp"
#include "db/migrations.hpp"
#include "db/users_repo.hpp"
#include "domain/passwords.hpp"
#include "domain/staff_email.hpp"
#include "http/json_body.hpp"
#include "http/server.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

#include <sodium.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

namespace {

using plovani::http::ServiceConfig;

// The parsed command line: the command word, each "--name value" pair keyed by its name without
// the dashes (a repeated flag keeps its last value), and the two flags that take no value.
struct Args {
    std::string command = "serve";
    std::map<std::string, std::string> values;
    bool demo = false;
    bool password_stdin = false;
};

const char* kUsage =
    "usage:\n"
    "  plovani-backoffice [serve] --db FILE [--host 127.0.0.1] [--port 8787] [--origins LIST]\n"
    "      [--token-ttl-hours 12] [--timezone-offset +00:00] [--staff-domain plovani.staff]\n"
    "      [--demo] [--demo-password demo1234]\n"
    "  plovani-backoffice create-super-admin --db FILE --email E --name N\n"
    "      (--password-file F | --password-stdin)\n";

// Accepts any "--name value" pair here; which names are allowed is decided later, by build_config
// for serve and by create_super_admin's lookups. It answers false with error set, and main then
// prints the usage and exits with 2.
bool parse_args(int argc, char** argv, Args& out, std::string& error) {
    int i = 1;
    // Only the first argument can be the command word; a bare word anywhere later is an unexpected
    // argument.
    if (i < argc && argv[i][0] != '-')
        out.command = argv[i++];
    if (out.command != "serve" && out.command != "create-super-admin") {
        error = "unknown command " + out.command;
        return false;
    }
    for (; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--demo") {
            out.demo = true;
        } else if (flag == "--password-stdin") {
            out.password_stdin = true;
        } else if (flag.rfind("--", 0) == 0 && i + 1 < argc) {
            out.values[flag.substr(2)] = argv[++i];
        } else {
            error = "unexpected argument " + flag;
            return false;
        }
    }
    // Both commands need --db, so it is checked here instead of in each command.
    if (!out.values.count("db")) {
        error = "--db FILE is required";
        return false;
    }
    return true;
}

// Trims each comma-separated item and drops the empty ones, so "a, ,b" gives {"a","b"} and an
// empty text gives an empty list, which replaces every default origin.
std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        item = plovani::http::trim(item);
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

// Starts from the ServiceConfig defaults and overrides only the flags given. Errors thrown inside
// the loop become "bad value for " plus the exception's text, which for the checks below is the
// flag's name.
bool build_config(const Args& args, ServiceConfig& config, std::string& error) {
    config.db_path = args.values.at("db");
    try {
        for (const auto& [key, value] : args.values) {
            // db is read above and demo-password is read by serve. Every other name that is not
            // handled below, including create-super-admin's email and name, is an unknown flag for
            // serve.
            if (key == "db" || key == "demo-password")
                continue;
            if (key == "host") {
                config.host = value;
            } else if (key == "port") {
                // std::stoi reads the leading digits, so "80x" gives 80. Port 0 passes the range
                // check and makes bind take a free port.
                config.port = std::stoi(value);
                if (config.port < 0 || config.port > 65535)
                    throw std::out_of_range("port");
            } else if (key == "origins") {
                config.origins = split_list(value);
            } else if (key == "token-ttl-hours") {
                const int hours = std::stoi(value);
                // A token must live at least one hour; "0" or "-2" is refused.
                if (hours < 1)
                    throw std::out_of_range("token-ttl-hours");
                config.token_ttl = std::chrono::hours{hours};
            } else if (key == "timezone-offset") {
                auto offset = plovani::parse_utc_offset(value);
                if (!offset)
                    throw std::invalid_argument("timezone-offset");
                config.utc_offset_minutes = *offset;
            } else if (key == "staff-domain") {
                config.staff_domain = value;
            } else {
                error = "unknown flag --" + key;
                return false;
            }
        }
    } catch (const std::exception& e) {
        error = std::string("bad value for ") + e.what();
        return false;
    }
    return true;
}

// Exits with 2 for a missing argument, 1 for a failed check or read, and 0 once the user is
// committed.
int create_super_admin(const Args& args) {
    const auto email_it = args.values.find("email");
    const auto name_it = args.values.find("name");
    if (email_it == args.values.end() || name_it == args.values.end()) {
        std::cerr << "create-super-admin needs --email and --name\n" << kUsage;
        return 2;
    }
    std::string password;
    // If both are given, --password-stdin wins over --password-file. In either case only the first
    // line is read.
    if (args.password_stdin) {
        std::getline(std::cin, password);
    } else if (auto f = args.values.find("password-file"); f != args.values.end()) {
        std::ifstream in(f->second);
        if (!in || !std::getline(in, password)) {
            std::cerr << "cannot read the password file " << f->second << "\n";
            return 1;
        }
    } else {
        std::cerr << "create-super-admin needs --password-file F or --password-stdin\n";
        return 2;
    }
    // Drops a trailing carriage return, so a password file saved with CRLF line ends gives the
    // same password.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.size() < plovani::domain::kMinPasswordLength) {
        std::cerr << "the password must be at least 6 characters\n";
        return 1;
    }
    // The address is trimmed and lower-cased before both the format check and the duplicate check.
    const std::string email = plovani::http::to_lower(plovani::http::trim(email_it->second));
    if (!plovani::domain::looks_like_email(email)) {
        std::cerr << "not an e-mail address: " << email << "\n";
        return 1;
    }
    // Applying the migrations first lets this command run against a new, empty database file.
    plovani::db::Connection conn(args.values.at("db"));
    plovani::db::apply_migrations(conn);
    // The duplicate check and the insert share one write transaction; the early return below skips
    // commit, so nothing is written for a taken address.
    plovani::db::WriteTransaction tx(conn);
    if (plovani::db::email_taken(conn, email)) {
        std::cerr << "a user with the e-mail " << email << " already exists\n";
        return 1;
    }
    const std::string now = plovani::iso_utc(plovani::Clock::now());
    // The created and updated times are both now, and the password is stored only as its hash.
    plovani::db::insert_user(conn,
                             {plovani::new_uuid(), std::nullopt, name_it->second, email,
                              "SUPER_ADMIN", plovani::domain::hash_password(password), now, now});
    tx.commit();
    std::cout << "created super-administrator " << email << "\n";
    return 0;
}

// Builds the config, seeds the demo data if asked, binds, then serves on this thread while a
// second thread waits for a stop signal.
int serve(const Args& args) {
    ServiceConfig config;
    std::string error;
    if (!build_config(args, config, error)) {
        std::cerr << error << "\n" << kUsage;
        return 2;
    }
    // Block the stop signals before any thread starts, so that only the waiter below gets them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // The server is built before the demo seed because the seed borrows a connection from its
    // pool.
    plovani::http::BackofficeServer server(config);
    if (args.demo) {
        const auto pw = args.values.count("demo-password") ? args.values.at("demo-password")
                                                           : std::string("demo1234");
        if (pw.size() < plovani::domain::kMinPasswordLength) {
            std::cerr << "the demo password must be at least 6 characters\n";
            return 2;
        }
        auto conn = server.pool().acquire();
        // A false answer means the database already holds users, and the demo data is left out.
        if (plovani::db::seed_demo(*conn, pw)) {
            std::cerr << "demo data created; sign in with password " << pw << " as\n"
                      << "  " << plovani::db::kDemoSuperEmail << " (SUPER_ADMIN)\n"
                      << "  " << plovani::db::kDemoAdminEmail << " (ADMIN)\n"
                      << "  " << plovani::db::kDemoStaffEmail << " (STAFF)\n";
        } else {
            std::cerr << "the database already holds users; demo data not added\n";
        }
    }
    // The port printed below is the bound port, which differs from config.port when that is 0.
    const int port = server.bind();
    if (port <= 0) {
        std::cerr << "cannot listen on " << config.host << ":" << config.port << "\n";
        return 1;
    }
    // Every thread inherits the blocked mask, so SIGINT and SIGTERM wait pending until this
    // sigwait takes one; then it stops the server, which makes serve return.
    std::thread stopper([&server, stop_signals] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        server.stop();
    });
    std::cout << "listening on http://" << config.host << ":" << port << std::endl;
    const bool ok = server.serve();
    // When serve returns without a signal, for example after a failure, the stopper is still in
    // sigwait. Sending SIGTERM to that thread wakes it, so the join cannot hang.
    if (stopper.joinable()) {
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return ok ? 0 : 1;
}

} // namespace

// libsodium must start before anything draws random bytes or hashes a password. Any std::exception
// from either command becomes exit code 1.
int main(int argc, char** argv) {
    if (sodium_init() < 0) {
        std::cerr << "libsodium failed to start\n";
        return 1;
    }
    Args args;
    std::string error;
    if (!parse_args(argc, argv, args, error)) {
        std::cerr << error << "\n" << kUsage;
        return 2;
    }
    try {
        return args.command == "create-super-admin" ? create_super_admin(args) : serve(args);
    } catch (const std::exception& e) {
        std::cerr << "plovani-backoffice: " << e.what() << "\n";
        return 1;
    }
}

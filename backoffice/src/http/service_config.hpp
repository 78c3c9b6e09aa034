#pragma once
#include "domain/login_throttle.hpp"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace plovani::http {

struct ServiceConfig {
    std::string db_path;
    std::string host = "127.0.0.1";
    int port = 8787;
    std::vector<std::string> origins = {"plovani://localhost", "http://127.0.0.1:4173",
                                        "http://localhost:4173", "http://127.0.0.1:5173",
                                        "http://localhost:5173"};
    std::chrono::hours token_ttl{12};
    int utc_offset_minutes = 0;
    // Must equal the web application's build-time staff e-mail domain.
    std::string staff_domain = "plovani.staff";

    // The HTTP front. A request must arrive whole, headers and body, within request_deadline of
    // its first byte, and its answer be taken within the same time; a kept-alive connection
    // waits idle_timeout for its next request.
    std::chrono::milliseconds request_deadline{10000};
    std::chrono::milliseconds idle_timeout{5000};
    size_t max_connections = 16384; // further limited by the open-file limit
    size_t max_connections_per_address = 4096;
    // Threads that run the routes; a request waiting for its group commit holds one.
    size_t workers = 64;

    // Sign-in: argon2id checks at once and callers that may wait for one.
    size_t password_threads = 2;
    size_t password_waiting = 32;
    // The order lists' pages: read at once, and callers that may wait for a turn.
    size_t long_read_threads = 2;
    size_t long_read_waiting = 16;
    // The sync batches: made at once, and callers that may wait for a turn.
    size_t batch_threads = 8;
    size_t batch_waiting = 64;
    // Failed sign-ins per account and per client address; an address serves a whole floor of
    // terminals behind one router, so it is given more room.
    domain::LoginThrottle::Policy account_throttle{
        5, std::chrono::seconds(2), std::chrono::minutes(15), std::chrono::hours(1), 100000, true};
    domain::LoginThrottle::Policy address_throttle{
        30,   std::chrono::seconds(2), std::chrono::minutes(15), std::chrono::hours(1), 100000,
        false};
};

} // namespace plovani::http

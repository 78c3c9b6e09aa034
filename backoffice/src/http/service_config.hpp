#pragma once
#include <chrono>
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
};

} // namespace plovani::http

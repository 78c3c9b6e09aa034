/*
 * Keeps text settings by key. A missing key reads as an empty string.
 */
#include "db/settings_repo.hpp"

namespace plovani::db {

std::string read_setting(Connection& conn, const std::string& key) {
    auto& s = conn.prepare("SELECT value FROM system_settings WHERE key = ?");
    s.bind(1, key);
    std::string value = s.step() ? s.text(0) : std::string();
    s.run();
    return value;
}

void write_setting(Connection& conn, const std::string& key, const std::string& value) {
    // The upsert leaves one row per key, and a second write replaces the value.
    conn.prepare("INSERT INTO system_settings (key, value) VALUES (?, ?) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value")
        .bind(1, key)
        .bind(2, value)
        .run();
}

} // namespace plovani::db

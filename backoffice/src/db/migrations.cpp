/*
 * Brings the schema up to date by running the embedded migrations, each numbered by its position
 * in kMigrations, and records progress in SQLite's user_version.
 */
#include "db/migrations.hpp"

#include "migrations_embedded.hpp"

namespace plovani::db {

void apply_migrations(Connection& conn) {
    auto& version_stmt = conn.prepare("PRAGMA user_version");
    version_stmt.step();
    const int64_t current = version_stmt.integer(0);
    version_stmt.run();

    int64_t version = 0;
    for (const auto& migration : kMigrations) {
        ++version;
        if (version <= current)
            continue;
        // Each migration commits together with its new version number, so a failure leaves the
        // database at the last whole migration.
        WriteTransaction tx(conn);
        conn.exec(migration.sql);
        conn.exec("PRAGMA user_version = " + std::to_string(version));
        tx.commit();
    }
}

} // namespace plovani::db

# Turns the migration files into a C++ table, so the executable carries its schema.
# Inputs: MIGRATIONS_DIR, OUTPUT.
file(GLOB files "${MIGRATIONS_DIR}/*.sql")
list(SORT files)
set(body "")
foreach(f IN LISTS files)
  get_filename_component(name "${f}" NAME)
  file(READ "${f}" sql)
  string(APPEND body "    {\"${name}\", R\"plovanisql(${sql})plovanisql\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from backoffice/migrations; do not edit.\n#pragma once\n#include <array>\n#include <string_view>\n\nnamespace plovani::db {\nstruct EmbeddedMigration {\n    std::string_view name;\n    std::string_view sql;\n};\ninline constexpr EmbeddedMigration kMigrations[] = {\n${body}};\n} // namespace plovani::db\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)

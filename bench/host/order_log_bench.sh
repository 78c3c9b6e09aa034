#!/usr/bin/env bash
# Builds and runs the order log benchmark: bash bench/host/order_log_bench.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
src="$root/native/src"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O2 -I"$src" "$root/bench/host/order_log_bench.cpp" \
    "$src/commands/order_log.cpp" "$src/commands/order_row.cpp" \
    "$src/commands/csv_field.cpp" "$src/commands/os_file.cpp" \
    "$src/text/utf8_text.cpp" "$src/platform/posix/file_sync.cpp" -o "$out/order_log_bench"
"$out/order_log_bench"

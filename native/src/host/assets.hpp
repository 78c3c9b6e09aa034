#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plovani {

// One file of the built web application: its key ("/assets/index-<hash>.js") and its
// bytes as one brotli stream.
struct EmbeddedAsset {
    std::string_view key;
    std::string_view brotli;
};

// Read-only, compared by exact key.
using AssetTable = std::span<const EmbeddedAsset>;

// The table built into the program from dist/ (generated at build time).
AssetTable embedded_asset_table();

// The page's origin; every answer allows it.
inline constexpr std::string_view kPageOrigin = "plovani://localhost";
inline constexpr std::string_view kPageScheme = "plovani";

// Whether `uri` is an address of the page's own origin, the only place the view may go.
bool is_page_address(std::string_view uri);

// Whether `uri` names a file the page made itself (a blob of the page's origin): such a
// navigation is a download the page started.
bool is_page_download(std::string_view uri);

struct PageRequest {
    std::string uri; // the full address, e.g. "plovani://localhost/index.html?x#y"
};

struct PageResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
};

// The decompressed file, or nothing when the key is absent or its stream is damaged.
std::optional<std::vector<std::uint8_t>> read_embedded_file(AssetTable table, std::string_view key);

// Answers every request for the page's origin; unknown paths fall back to index.html.
PageResponse serve_page_request(AssetTable table, const PageRequest& request);

} // namespace plovani

/*
 * Serves the page's files from the compiled-in table of brotli streams. serve_page_request reduces
 * a request address to a path and percent-decodes it. It then tries that path, the path with
 * .html, the path with /index.html, and finally index.html itself, normalizing each try with
 * key_for and decompressing the first hit through read_embedded_file. The content type comes from
 * the requested path and the bytes, not from the file found. is_page_address and is_page_download
 * decide which navigations stay with the page's origin.
 */
#include "host/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "text/utf8_text.hpp"

namespace plovani {
namespace {

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Only called after is_hex: OR-ing with 0x20 lowercases A-F, so 'C' and 'c' both give 12.
    return (c | 0x20) - 'a' + 10;
}

std::string percent_decode_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both hex digits must be present and valid. "%4" at the end and "%zz" are copied
        // unchanged, and "%2F" becomes a slash that key_for later treats as a separator.
        if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The path of the address: query and fragment cut off, origin removed.
std::string_view request_path(std::string_view uri) {
    uri = uri.substr(0, std::min(uri.find_first_of("?#"), uri.size()));
    if (const size_t scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
        const size_t path_start = uri.find('/', scheme_end + 3);
        return path_start == std::string_view::npos ? std::string_view{} : uri.substr(path_start);
    }
    return uri;
}

std::string key_for(std::string_view candidate) {
    std::string key;
    size_t start = 0;
    // Using <= lets the last segment, possibly empty, be handled. Empty and "." segments vanish,
    // so "a//./b\c" becomes "/a/b/c" and "" becomes "/".
    while (start <= candidate.size()) {
        const size_t end = std::min(candidate.find_first_of("/\\", start), candidate.size());
        const std::string_view segment = candidate.substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            key.push_back('/');
            key.append(segment);
        }
        start = end + 1;
    }
    return key.empty() ? "/" : key;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        // Only the text is lowered; the prefixes passed in are already lowercase.
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        if (lower != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The web platform's HTML signatures: a tag opener after leading white space, followed
// by a blank or ">".
bool looks_like_html(std::string_view bytes) {
    static constexpr std::array<std::string_view, 17> kOpeners = {"<!doctype html",
                                                                  "<html",
                                                                  "<head",
                                                                  "<script",
                                                                  "<iframe",
                                                                  "<h1",
                                                                  "<div",
                                                                  "<font",
                                                                  "<table",
                                                                  "<a",
                                                                  "<style",
                                                                  "<title",
                                                                  "<b",
                                                                  "<body",
                                                                  "<br",
                                                                  "<p",
                                                                  "<!--"};
    const size_t start = bytes.find_first_not_of("\t\n\f\r ");
    if (start == std::string_view::npos) {
        return false;
    }
    bytes.remove_prefix(start);
    return std::any_of(kOpeners.begin(), kOpeners.end(), [&](std::string_view opener) {
        // The opener must be followed by a space or ">". "<a href" matches and "<abbr" does not,
        // while "<body>" fails as "<b" but matches as "<body". A tab or line end after the tag
        // does not count.
        if (!starts_with_ignoring_case(bytes, opener) || bytes.size() <= opener.size()) {
            return false;
        }
        const char next = bytes[opener.size()];
        return next == ' ' || next == '>';
    });
}

std::string_view content_type_for(std::string_view path, std::string_view bytes) {
    // Order matters: the .svg name wins, then the PNG signature, then HTML sniffing, then the
    // extension, and anything else is served as text/html.
    if (path.ends_with(".svg")) {
        return "image/svg+xml";
    }
    if (bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) {
        return "image/png";
    }
    if (looks_like_html(bytes)) {
        return "text/html";
    }
    // For a file found only through a fallback, the extension is that of the requested path.
    // "/orders" finds orders.html, but since "orders" has no dot it lands on the text/html
    // default.
    const size_t dot = path.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kTypes = {{
        {"html", "text/html"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"ico", "image/vnd.microsoft.icon"},
        {"json", "application/json"},
        {"csv", "text/csv"},
    }};
    for (const auto& [ext, type] : kTypes) {
        if (extension == ext) {
            return type;
        }
    }
    return "text/html";
}

} // namespace

std::optional<std::vector<std::uint8_t>> read_embedded_file(AssetTable table,
                                                            std::string_view key) {
    // A linear scan with exact, case-sensitive key comparison.
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const EmbeddedAsset& asset) { return asset.key == key; });
    if (found == table.end()) {
        return std::nullopt;
    }
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return std::nullopt;
    }
    // Output is taken straight from the decoder's window: no zero-filled buffer to grow.
    std::vector<std::uint8_t> out;
    out.reserve(found->brotli.size());
    size_t available_in = found->brotli.size();
    const auto* next_in = reinterpret_cast<const std::uint8_t*>(found->brotli.data());
    // With no output buffer given, the decoder keeps its output internally, and each round drains
    // it through BrotliDecoderTakeOutput.
    for (;;) {
        size_t available_out = 0;
        const BrotliDecoderResult result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
        while (BrotliDecoderHasMoreOutput(decoder.get())) {
            size_t size = 0;
            const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &size);
            out.insert(out.end(), chunk, chunk + size);
        }
        if (result == BROTLI_DECODER_RESULT_SUCCESS) {
            // Trailing bytes after the stream mean the value is not one brotli stream.
            if (available_in != 0) {
                return std::nullopt;
            }
            return out;
        }
        // All input was supplied at once, so needing more input means a truncated stream, and it
        // fails like a decoding error.
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            return std::nullopt;
        }
    }
}

bool is_page_address(std::string_view uri) {
    if (!uri.starts_with(kPageOrigin)) {
        return false;
    }
    const std::string_view rest = uri.substr(kPageOrigin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_page_download(std::string_view uri) {
    constexpr std::string_view kBlob = "blob:";
    if (!uri.starts_with(kBlob)) {
        return false;
    }
    const std::string_view rest = uri.substr(kBlob.size());
    return rest.starts_with(kPageOrigin) && rest.size() > kPageOrigin.size() &&
           rest[kPageOrigin.size()] == '/';
}

PageResponse serve_page_request(AssetTable table, const PageRequest& request) {
    std::string_view raw = request_path(request.uri);
    // One trailing slash is dropped, so "/reports/" tries reports, reports.html and
    // reports/index.html.
    if (!raw.empty() && raw.back() == '/') {
        raw.remove_suffix(1);
    }
    // Example: "/my%20file" becomes "my file" once the leading slash is cut.
    std::string path = to_valid_utf8(percent_decode_bytes(raw));
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }

    const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html",
                                                   "index.html"};
    for (const std::string& candidate : candidates) {
        auto bytes = read_embedded_file(table, key_for(candidate));
        if (!bytes) {
            continue;
        }
        PageResponse response;
        response.content_type = content_type_for(
            path, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        response.headers = {{"Content-Type", response.content_type},
                            {"Access-Control-Allow-Origin", std::string(kPageOrigin)}};
        response.body = std::move(*bytes);
        return response;
    }

    // Reached only when even index.html is absent or its stream fails to decode; the same origin
    // header is still sent.
    PageResponse response;
    response.status = 500;
    response.content_type = "text/plain";
    response.headers = {{"Content-Type", response.content_type},
                        {"Access-Control-Allow-Origin", std::string(kPageOrigin)}};
    const std::string message = "asset not found: " + path;
    response.body.assign(message.begin(), message.end());
    return response;
}

} // namespace plovani

/*
 * Tests the embedded asset table and the page request handler against a fixture build folder given
 * by the PLOVANI_FIXTURE_DIST macro. The table tests compare the keys with the folder and
 * decompress each Brotli value. The read_embedded_file tests cover exact keys, large expansion and
 * damaged streams. The parameterised cases trace how an address is normalised and which file and
 * type come back. Hand-built tables probe the fallback to index.html, the 500 answer, UTF-8 repair
 * and type sniffing, and the last two tests classify page and download addresses.
 */
#include <gtest/gtest.h>

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/assets.hpp"

namespace plovani {
AssetTable fixture_asset_table();

namespace {

const std::string kDist = PLOVANI_FIXTURE_DIST;
constexpr std::string_view kScriptKey = "/assets/index-k3v9x2ab.js";
constexpr std::string_view kStyleKey = "/assets/index-q7m1c8zd.css";

// Reads a fixture file as raw bytes; a missing file gives an empty string.
std::string file_text(const std::string& relative) {
    std::ifstream in(kDist + "/" + relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string body_text(const PageResponse& response) {
    return {response.body.begin(), response.body.end()};
}

// Returns the first header with exactly this name, or "<absent>", so a missing header fails as a
// readable mismatch.
std::string header(const PageResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) {
            return value;
        }
    }
    return "<absent>";
}

TEST(EmbeddedTable, HoldsEveryFileOfTheFolderByItsKey) {
    std::vector<std::string> keys;
    for (const auto& asset : fixture_asset_table()) {
        keys.emplace_back(asset.key);
    }
    // The expected keys are in byte order, so this also checks the order of the table.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"/assets/index-k3v9x2ab.js", "/assets/index-q7m1c8zd.css",
                                        "/favicon.svg", "/icons.svg", "/index.html", "/logo.png"}));
}

TEST(EmbeddedTable, ValuesAreBrotliStreamsOfTheFiles) {
    for (const auto& asset : fixture_asset_table()) {
        // substr(1) drops the key's leading slash to make a path under the fixture folder.
        const std::string original = file_text(std::string(asset.key.substr(1)));
        // The original's size is the output capacity, and size comes back as the bytes written, so
        // both an overlong and a short result fail.
        std::string decoded(original.size(), '\0');
        size_t size = decoded.size();
        ASSERT_EQ(BrotliDecoderDecompress(asset.brotli.size(),
                                          reinterpret_cast<const uint8_t*>(asset.brotli.data()),
                                          &size, reinterpret_cast<uint8_t*>(decoded.data())),
                  BROTLI_DECODER_RESULT_SUCCESS)
            << asset.key;
        EXPECT_EQ(decoded.substr(0, size), original) << asset.key;
    }
}

TEST(ReadEmbeddedFile, KeysAreExactAndCaseSensitive) {
    const auto table = fixture_asset_table();
    ASSERT_TRUE(read_embedded_file(table, "/logo.png"));
    EXPECT_FALSE(read_embedded_file(table, "/Logo.png"));
    EXPECT_FALSE(read_embedded_file(table, "logo.png"));
    EXPECT_FALSE(read_embedded_file(table, "/logo.png/"));
}

TEST(ReadEmbeddedFile, GrowsFarBeyondTheCompressedSize) {
    // One MiB of 'a' plus a tail compresses to a tiny stream, so the decoded text is many times
    // the compressed size and must still come back whole.
    std::string original(1 << 20, 'a');
    original += "end";
    std::string compressed(BrotliEncoderMaxCompressedSize(original.size()), '\0');
    size_t size = compressed.size();
    // Quality 11 is Brotli's highest, and 22 is its default window size in bits.
    ASSERT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, original.size(),
                                      reinterpret_cast<const uint8_t*>(original.data()), &size,
                                      reinterpret_cast<uint8_t*>(compressed.data())));
    compressed.resize(size);
    const EmbeddedAsset table[] = {{"/big.txt", compressed}};
    const auto bytes = read_embedded_file(table, "/big.txt");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), original);
}

// One address, the expected status and type, and the fixture file whose bytes the body must equal;
// name becomes the test name suffix.
struct ServeCase {
    std::string name;
    std::string uri;
    int status;
    std::string content_type;
    std::string served_file; // relative to the fixture folder
};

// Makes gtest print the address rather than raw bytes when a case fails.
void PrintTo(const ServeCase& c, std::ostream* out) {
    *out << c.uri;
}

class ServePageRequest : public testing::TestWithParam<ServeCase> {};

TEST_P(ServePageRequest, AnswersWithTheRightFileAndType) {
    const ServeCase& c = GetParam();
    const PageResponse response = serve_page_request(fixture_asset_table(), PageRequest{c.uri});
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.content_type, c.content_type);
    EXPECT_EQ(header(response, "Content-Type"), c.content_type);
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "plovani://localhost");
    EXPECT_EQ(header(response, "Content-Security-Policy"), "<absent>");
    EXPECT_EQ(body_text(response), file_text(c.served_file));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServePageRequest,
    testing::Values(
        ServeCase{"BareOrigin", "plovani://localhost", 200, "text/html", "index.html"},
        ServeCase{"BareOriginWithSlash", "plovani://localhost/", 200, "text/html", "index.html"},
        ServeCase{"IndexPage", "plovani://localhost/index.html", 200, "text/html", "index.html"},
        ServeCase{"LoginJumpFallsBackToThePage", "plovani://localhost/login", 200, "text/html",
                  "index.html"},
        ServeCase{"QueryIsIgnored", "plovani://localhost/index.html?x=1/y.js", 200, "text/html",
                  "index.html"},
        ServeCase{"FragmentIsIgnored", "plovani://localhost/index.html#/orders?a=b", 200,
                  "text/html", "index.html"},
        ServeCase{"ScriptIsJavascript", "plovani://localhost/assets/index-k3v9x2ab.js", 200,
                  "text/javascript", "assets/index-k3v9x2ab.js"},
        ServeCase{"StyleSheetIsCss", "plovani://localhost/assets/index-q7m1c8zd.css", 200,
                  "text/css", "assets/index-q7m1c8zd.css"},
        ServeCase{"LogoIsPng", "plovani://localhost/logo.png", 200, "image/png", "logo.png"},
        ServeCase{"SvgIsSvg", "plovani://localhost/favicon.svg", 200, "image/svg+xml",
                  "favicon.svg"},
        ServeCase{"AssetsFolderWithSlash", "plovani://localhost/assets/", 200, "text/html",
                  "index.html"},
        ServeCase{"MissingSvgIsThePageLabelledSvg", "plovani://localhost/vite.svg", 200,
                  "image/svg+xml", "index.html"},
        ServeCase{"PercentEncodedDot", "plovani://localhost/logo%2Epng", 200, "image/png",
                  "logo.png"},
        ServeCase{"PercentEncodedSlash", "plovani://localhost/assets%2Findex-q7m1c8zd.css", 200,
                  "text/css", "assets/index-q7m1c8zd.css"},
        ServeCase{"BackslashSeparatesFolders", "plovani://localhost/assets\\index-q7m1c8zd.css",
                  200, "text/css", "assets/index-q7m1c8zd.css"},
        ServeCase{"EmptyAndDotSegmentsDrop", "plovani://localhost//./assets//./index-k3v9x2ab.js",
                  200, "text/javascript", "assets/index-k3v9x2ab.js"},
        ServeCase{"DotDotStaysInTheKey", "plovani://localhost/assets/../logo.png", 200, "text/html",
                  "index.html"},
        ServeCase{"PageNameWithoutExtension", "plovani://localhost/index", 200, "text/html",
                  "index.html"},
        ServeCase{"MissingScriptGetsThePageAsHtml", "plovani://localhost/assets/old-11111111.js",
                  200, "text/html", "index.html"},
        ServeCase{"PathWithoutOrigin", "/logo.png", 200, "image/png", "logo.png"}),
    [](const testing::TestParamInfo<ServeCase>& info) { return info.param.name; });

// A table assembled by hand, for the damaged and missing cases.
std::string compressed_text(const std::string& text) {
    // Finds the table value whose fixture file has exactly this content; returns an empty string
    // if no file matches.
    for (const auto& asset : fixture_asset_table()) {
        if (file_text(std::string(asset.key.substr(1))) == text) {
            return std::string(asset.brotli);
        }
    }
    return {};
}

TEST(ServePageRequestFallback, DamagedValueIsTreatedAsAbsent) {
    const std::string page = compressed_text(file_text("index.html"));
    // Both a cut stream and a complete stream followed by extra bytes must be refused, so a valid
    // prefix is not enough.
    const std::string damaged = page.substr(0, page.size() / 2);
    const std::string with_trailer = page + "xx";
    const EmbeddedAsset table[] = {
        {"/index.html", page},
        {"/logo.png", damaged},
        {"/broken.js", with_trailer},
    };
    EXPECT_FALSE(read_embedded_file(table, "/logo.png"));
    EXPECT_FALSE(read_embedded_file(table, "/broken.js"));
    // A damaged value is answered like a missing one: status 200 with index.html as text/html.
    for (const char* uri : {"plovani://localhost/logo.png", "plovani://localhost/broken.js"}) {
        const PageResponse response = serve_page_request(table, PageRequest{uri});
        EXPECT_EQ(response.status, 200) << uri;
        EXPECT_EQ(response.content_type, "text/html") << uri;
        EXPECT_EQ(body_text(response), file_text("index.html")) << uri;
    }
}

TEST(ServePageRequestFallback, NothingAtAllGives500NamingThePath) {
    const std::string page = compressed_text(file_text("index.html"));
    const std::string damaged_page = page.substr(0, page.size() - 3);
    // An empty table and a table whose only page is damaged must both give the same 500.
    for (const std::vector<EmbeddedAsset>& table :
         {std::vector<EmbeddedAsset>{},
          std::vector<EmbeddedAsset>{{"/index.html", damaged_page}}}) {
        const PageResponse response =
            serve_page_request(table, PageRequest{"plovani://localhost/login?next=1"});
        EXPECT_EQ(response.status, 500);
        EXPECT_EQ(response.content_type, "text/plain");
        EXPECT_EQ(header(response, "Content-Type"), "text/plain");
        // The body names the requested path, here "login" from the address.
        EXPECT_NE(body_text(response).find("login"), std::string::npos) << body_text(response);
    }
}

TEST(ServePageRequestDecoding, InvalidUtf8BecomesOneReplacementPerBrokenSequence) {
    // %FF can start nothing and %C3 is cut short by the dot: two U+FFFD, and the key with them
    // is the one that is found.
    const std::string png = compressed_text(file_text("logo.png"));
    const std::string page = compressed_text(file_text("index.html"));
    const EmbeddedAsset table[] = {
        {"/index.html", page},
        {"/\xEF\xBF\xBD\xEF\xBF\xBD.png", png},
    };
    const PageResponse response =
        serve_page_request(table, PageRequest{"plovani://localhost/%FF%C3.png"});
    EXPECT_EQ(response.content_type, "image/png");
    EXPECT_EQ(body_text(response), file_text("logo.png"));
}

// Only the exact scheme and host count, followed by nothing or by a path, query or fragment. A
// longer host, a port, user info before @, other schemes and the empty string are refused.
TEST(PageAddress, OnlyThePagesOwnOriginCounts) {
    const std::pair<const char*, bool> cases[] = {
        {"plovani://localhost/index.html", true},
        {"plovani://localhost/index.html#/pos", true},
        {"plovani://localhost", true},
        {"plovani://localhost/login", true},
        {"plovani://localhost?x=1", true},
        {"plovani://localhost.example/index.html", false},
        {"plovani://localhost:8080/index.html", false},
        {"plovani://localhost@evil.example/", false},
        {"plovani://other/index.html", false},
        {"file:///home/staff/menu.csv", false},
        {"https://example.com/", false},
        {"http://127.0.0.1:8787/api", false},
        {"about:blank", false},
        {"data:text/html,<p>x</p>", false},
        {"", false},
    };
    for (const auto& [uri, allowed] : cases) {
        EXPECT_EQ(is_page_address(uri), allowed) << uri;
    }
}

// A download must be a blob: address on exactly the page origin with something after it; the bare
// origin alone is refused.
TEST(IsPageDownload, OnlyBlobsOfThePagesOwnOrigin) {
    const std::pair<std::string_view, bool> cases[] = {
        {"blob:plovani://localhost/0b7f6a2e-4c1d-4f7e-9a51-3d2c1b0a9f8e", true},
        {"blob:plovani://localhost.example/0b7f6a2e", false},
        {"blob:plovani://localhost", false},
        {"blob:https://example.com/0b7f6a2e", false},
        {"plovani://localhost/menu_template.csv", false},
        {"data:text/csv,a,b", false},
        {"https://example.com/menu_template.csv", false},
        {"", false},
    };
    for (const auto& [uri, download] : cases) {
        EXPECT_EQ(is_page_download(uri), download) << uri;
    }
}

// A recognised signature decides the type over the extension, so PNG bytes under .js become
// image/png and HTML under .css becomes text/html, but .svg keeps image/svg+xml. Script content
// has no such signature, so .json, .csv, .ico and .mjs take their types from the extension, while
// notes.txt with the same content gets text/html.
TEST(ServePageRequestTypes, SignatureBeatsTheExtensionButNotSvg) {
    const std::string png = compressed_text(file_text("logo.png"));
    const std::string page = compressed_text(file_text("index.html"));
    const std::string script = compressed_text(file_text("assets/index-k3v9x2ab.js"));
    const EmbeddedAsset table[] = {
        {"/index.html", page}, {"/picture.js", png},    {"/page.css", page},
        {"/drawing.svg", png}, {"/data.json", script},  {"/list.csv", script},
        {"/app.ico", script},  {"/module.mjs", script}, {"/notes.txt", script},
    };
    const std::pair<const char*, const char*> expected[] = {
        {"picture.js", "image/png"},       {"page.css", "text/html"},
        {"drawing.svg", "image/svg+xml"},  {"data.json", "application/json"},
        {"list.csv", "text/csv"},          {"app.ico", "image/vnd.microsoft.icon"},
        {"module.mjs", "text/javascript"}, {"notes.txt", "text/html"},
    };
    for (const auto& [path, type] : expected) {
        const PageResponse response =
            serve_page_request(table, PageRequest{std::string("plovani://localhost/") + path});
        EXPECT_EQ(response.content_type, type) << path;
    }
}

} // namespace
} // namespace plovani

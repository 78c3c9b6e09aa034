// libFuzzer target: any request address must give one well-formed answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/assets.hpp"

namespace plovani {
AssetTable fixture_asset_table();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string uri(reinterpret_cast<const char*>(data), size);
    const auto table = plovani::fixture_asset_table();
    const plovani::PageResponse response = plovani::serve_page_request(table, {uri});
    // The page is intact, so every address finds at least index.html.
    if (response.status != 200 || response.body.empty() || response.content_type.empty()) {
        std::abort();
    }
    return 0;
}

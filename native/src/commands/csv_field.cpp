#include "commands/order_log.hpp"

namespace plovani {

std::string escape_csv_field(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 3);
    out.push_back('"');
    // A spreadsheet would run such a cell as a formula; the apostrophe keeps it text.
    if (!text.empty() &&
        std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
        out.push_back('\'');
    }
    for (const char c : text) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace plovani

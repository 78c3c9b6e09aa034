#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/assets.hpp"

namespace plovani {

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
};

inline constexpr std::string_view kVersionText = "0.1.0";
inline constexpr SemanticVersion kVersion{0, 1, 0}; // the same version as numbers

struct WindowIcon {
    unsigned width;
    unsigned height;
    std::array<std::uint8_t, 32 * 32 * 4> rgba;
};

// Pixels of icons/32x32.png, decoded when the program is built.
extern const WindowIcon kWindowIcon;

struct WindowSettings {
    std::string label;
    std::string url; // a path below the page's origin
    std::string title;
    int width = 0; // client area, device-independent pixels
    int height = 0;
    bool centered = false;
    bool resizable = false;
    bool decorated = false;
    bool private_browsing = false;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier; // also names the web view's per-user data folder
    std::vector<WindowSettings> windows;
    std::optional<std::string> content_security_policy;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string description;
    std::string package_name;
};

struct AppContext {
    AppConfig config;
    AssetTable assets;
    WindowIcon icon;
    PackageInfo package;
    std::vector<std::string> capabilities; // grants of the bridge's own commands: none
    std::string global_bridge_script;
};

// The whole context, from constants and the embedded files.
AppContext build_app_context(AssetTable assets);

struct ContextThreadResult {
    std::unique_ptr<AppContext> context; // null on failure
    std::string error;                   // the line to print when context is null
};

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr std::string_view kContextThreadName = "app-context";

// Runs `build` on a thread of its own with an 8 MiB stack and waits for it.
ContextThreadResult build_on_context_thread(std::function<AppContext()> build);

} // namespace plovani

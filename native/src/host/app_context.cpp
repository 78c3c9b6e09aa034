#include "host/app_context.hpp"

#include <pthread.h>

#include <charconv>
#include <cstring>
#include <exception>
#include <iostream>

#include "host/bridge.hpp"

namespace plovani {
namespace {

bool parse_number(std::string_view text, unsigned& out) {
    if (text.empty() || (text.size() > 1 && text.front() == '0')) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size();
}

struct ThreadJob {
    std::function<AppContext()> build;
    ContextThreadResult result;
};

void* run_job(void* raw) {
    auto& job = *static_cast<ThreadJob*>(raw);
    pthread_setname_np(pthread_self(), std::string(kContextThreadName).c_str());
    try {
        job.result.context = std::make_unique<AppContext>(job.build());
    } catch (const std::exception& e) {
        std::cerr << "thread '" << kContextThreadName << "' failed: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "thread '" << kContextThreadName << "' failed with an unknown error\n";
    }
    if (!job.result.context) {
        job.result.error = "the generated application context failed during its creation";
    }
    return nullptr;
}

} // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    if (const size_t plus = text.find('+'); plus != std::string_view::npos) {
        version.build = text.substr(plus + 1);
        text = text.substr(0, plus);
        if (version.build.empty()) {
            return std::nullopt;
        }
    }
    if (const size_t dash = text.find('-'); dash != std::string_view::npos) {
        version.pre_release = text.substr(dash + 1);
        text = text.substr(0, dash);
        if (version.pre_release.empty()) {
            return std::nullopt;
        }
    }
    const size_t first = text.find('.');
    const size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos || !parse_number(text.substr(0, first), version.major) ||
        !parse_number(text.substr(first + 1, second - first - 1), version.minor) ||
        !parse_number(text.substr(second + 1), version.patch)) {
        return std::nullopt;
    }
    return version;
}

AppContext build_app_context(AssetTable assets) {
    constexpr std::string_view kVersion = "0.1.0";
    auto version = parse_semantic_version(kVersion);
    if (!version) {
        throw std::runtime_error("the program's version is no semantic version");
    }

    AppContext context;
    context.config.product_name = "Plovani";
    context.config.version = kVersion;
    context.config.identifier = "app.plovani.pos";
    context.config.windows.push_back(WindowSettings{
        .label = "main",
        .url = "index.html",
        .title = "Plovani",
        .width = 1400,
        .height = 900,
        .centered = true,
        .resizable = true,
        .decorated = true,
        .menu_bar = false,
        .private_browsing = false,
    });
    context.config.content_security_policy = std::nullopt;
    context.assets = assets;
    context.icon = kWindowIcon;
    context.package = PackageInfo{
        .name = context.config.product_name,
        .version = *version,
        .description = "Plovani POS Terminal",
        .package_name = "plovani",
    };
    context.global_bridge_script = global_bridge_script();
    return context;
}

ContextThreadResult build_on_context_thread(std::function<AppContext()> build) {
    ThreadJob job{std::move(build), {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int status = pthread_attr_setstacksize(&attributes, kContextThreadStack);
    pthread_t thread{};
    if (status == 0) {
        status = pthread_create(&thread, &attributes, run_job, &job);
    }
    pthread_attr_destroy(&attributes);
    if (status != 0) {
        return {nullptr,
                "unable to create thread with 8MiB stack: " + std::string(std::strerror(status)) +
                    " (os error " + std::to_string(status) + ")"};
    }
    pthread_join(thread, nullptr);
    return std::move(job.result);
}

} // namespace plovani

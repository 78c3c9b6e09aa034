/*
 * Builds the application context the host window needs from compiled-in constants, the asset table
 * and the bridge script, and can run that build on a dedicated thread with a large stack.
 * run_build stores the result; if the build throws, it logs the exception, and if no context
 * results, it records a fixed error line. As a result, build_on_context_thread returns either a
 * context or an error text.
 */
#include "host/app_context.hpp"

#include <exception>
#include <iostream>
#include <system_error>

#include "host/bridge.hpp"
#include "host/system_thread.hpp"

namespace plovani {
namespace {

void run_build(const std::function<AppContext()>& build, ContextThreadResult& result) {
    try {
        result.context = std::make_unique<AppContext>(build());
    } catch (const std::exception& e) {
        std::cerr << "thread '" << kContextThreadName << "' failed: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "thread '" << kContextThreadName << "' failed with an unknown error\n";
    }
    // This check runs after both handlers, so every failure path ends with the same message.
    if (!result.context) {
        result.error = "the generated application context failed during its creation";
    }
}

} // namespace

AppContext build_app_context(AssetTable assets) {
    AppContext context;
    context.config.product_name = "Plovani";
    context.config.version = kVersionText;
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
        .private_browsing = false,
    });
    context.config.content_security_policy = std::nullopt;
    context.assets = assets;
    context.icon = kWindowIcon;
    context.package = PackageInfo{
        .name = context.config.product_name,
        .version = kVersion,
        .description = "Plovani POS Terminal",
        .package_name = "plovani",
    };
    context.global_bridge_script = global_bridge_script();
    return context;
}

ContextThreadResult build_on_context_thread(std::function<AppContext()> build) {
    ContextThreadResult result;
    // result is captured by reference and filled on the other thread. A nonzero status is the
    // system error from creating that thread, and it is reported as text.
    const int status = run_on_own_thread(kContextThreadStack, kContextThreadName,
                                         [&] { run_build(build, result); });
    if (status != 0) {
        return {nullptr, "unable to create thread with 8MiB stack: " +
                             std::system_category().message(status) + " (os error " +
                             std::to_string(status) + ")"};
    }
    return result;
}

} // namespace plovani

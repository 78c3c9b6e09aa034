/*
 * Checks build_app_context and build_on_context_thread. The first test pins the configuration, the
 * main window settings and the package version of the built context. The second samples the alpha
 * channel of the generated window icon. The last two run a builder through
 * build_on_context_thread: one reads the thread's identity, stack size and name from inside the
 * callback, and the other checks that a thrown exception becomes a fixed error text.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include "host/app_context.hpp"

namespace plovani {
AssetTable fixture_asset_table();

namespace {

TEST(BuildAppContext, HoldsTheFixedConfiguration) {
    const AppContext context = build_app_context(fixture_asset_table());
    EXPECT_EQ(context.config.product_name, "Plovani");
    EXPECT_EQ(context.config.version, "0.1.0");
    EXPECT_EQ(context.config.identifier, "app.plovani.pos");
    EXPECT_FALSE(context.config.content_security_policy.has_value());
    EXPECT_TRUE(context.capabilities.empty());
    // Equal data() pointers mean the context keeps the table's own storage, and that two calls of
    // fixture_asset_table give the same storage.
    EXPECT_EQ(context.assets.data(), fixture_asset_table().data());
    EXPECT_FALSE(context.global_bridge_script.empty());

    ASSERT_EQ(context.config.windows.size(), 1u);
    const WindowSettings& main = context.config.windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.title, "Plovani");
    EXPECT_EQ(main.width, 1400);
    EXPECT_EQ(main.height, 900);
    EXPECT_TRUE(main.centered);
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.decorated);
    EXPECT_FALSE(main.private_browsing);

    EXPECT_EQ(context.package.name, "Plovani");
    EXPECT_EQ(context.package.description, "Plovani POS Terminal");
    EXPECT_EQ(context.package.package_name, "plovani");
    EXPECT_EQ(context.package.version.major, 0u);
    EXPECT_EQ(context.package.version.minor, 1u);
    EXPECT_EQ(context.package.version.patch, 0u);
}

TEST(BuildAppContext, WindowIconIsTheRgbaOfTheLogo) {
    // The icon is built from an empty asset table, so it cannot depend on the embedded files.
    const WindowIcon& icon = build_app_context({}).icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 × 32 pixels × 4 bytes per RGBA pixel = 4096.
    EXPECT_EQ(icon.rgba.size(), 4096u);
    // Rows are 32 pixels of 4 bytes and alpha is the fourth byte, so (16, 16) reads index
    // (16*32+16)*4+3 = 2115.
    const auto alpha = [&](unsigned x, unsigned y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
    // Rounded corners are transparent, the middle is opaque and drawn.
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(31, 31), 0);
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(2, 16), 255);
}

TEST(ContextThread, RunsTheBuildOnANamedThreadWithAnEightMiBStack) {
    size_t stack = 0;
    // pthread thread names are at most 15 characters plus the terminator.
    char name[16] = {};
    bool same_thread = true;
    const pthread_t caller = pthread_self();
    // The lambda records its thread's attributes while it builds, so the checks below describe the
    // thread that ran the build, not the caller.
    const ContextThreadResult result = build_on_context_thread([&] {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        pthread_getname_np(pthread_self(), name, sizeof name);
        same_thread = pthread_equal(caller, pthread_self()) != 0;
        return build_app_context({});
    });
    ASSERT_TRUE(result.context);
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(result.context->config.product_name, "Plovani");
    EXPECT_FALSE(same_thread);
    // At least, not equal: the reported stack size may exceed the requested one.
    EXPECT_GE(stack, kContextThreadStack);
    EXPECT_STREQ(name, "app-context");
}

TEST(ContextThread, AFailedBuildIsReportedNamingTheThread) {
    // Stderr is captured because the thread name and the exception message appear only in the log;
    // result.error carries a fixed text.
    testing::internal::CaptureStderr();
    const ContextThreadResult result =
        build_on_context_thread([]() -> AppContext { throw std::runtime_error("out of luck"); });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.context);
    EXPECT_EQ(result.error, "the generated application context failed during its creation");
    EXPECT_NE(errors.find("app-context"), std::string::npos) << errors;
    EXPECT_NE(errors.find("out of luck"), std::string::npos) << errors;
}

} // namespace
} // namespace plovani

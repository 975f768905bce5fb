#include "app_context.hpp"
#include "framework/app.hpp"

#include <cstdlib>
#include <filesystem>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vt {
namespace {

#if VANTREL_DEVELOPMENT_BUILD

int g_gtk_criticals = 0;

void count_critical(const gchar*, GLogLevelFlags, const gchar*, gpointer) {
    ++g_gtk_criticals;
}

// A failed set-up leaves the window open when the loop ends; tearing the
// application down must not ask a loop that no longer runs to quit.
TEST(AppShutdown, a_failed_set_up_ends_with_status_101_and_no_gtk_complaint) {
    const auto dir = std::filesystem::temp_directory_path() / ("vt-shutdown-" + std::to_string(::getpid()));
    setenv("VANTREL_CONFIG_DIR", (dir / "config").c_str(), 1);
    setenv("VANTREL_DATA_DIR", (dir / "data").c_str(), 1);

    auto context = make_app_context();
    ASSERT_TRUE(context) << context.error();
    AppBuilder builder;
    builder.setup([](App&) -> Result<void> { return fail("menu could not be installed"); });
    auto app = builder.build(std::move(*context));
    if (!app) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << app.error();
    }

    const guint handler = g_log_set_handler("Gtk", G_LOG_LEVEL_CRITICAL, count_critical, nullptr);
    g_gtk_criticals = 0;
    const int status = (*app)->run();
    app->reset();
    g_log_remove_handler("Gtk", handler);
    unsetenv("VANTREL_CONFIG_DIR");
    unsetenv("VANTREL_DATA_DIR");
    std::filesystem::remove_all(dir);

    EXPECT_EQ(status, 101);
    EXPECT_EQ(g_gtk_criticals, 0);
}

#endif

} // namespace
} // namespace vt

#include "framework/dirs.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace vt {
namespace {

// Development builds (the ones tests run) let the environment move both
// directories, so no test touches the user's real profile; release builds
// ignore it.
TEST(AppDirs, the_environment_redirects_both_directories_only_in_development_builds) {
    setenv("VANTREL_CONFIG_DIR", "/tmp/vt-config", 1);
    setenv("VANTREL_DATA_DIR", "/tmp/vt-data", 1);
    auto with_variables = app_dirs("app.vantrel.desktop");
    unsetenv("VANTREL_CONFIG_DIR");
    unsetenv("VANTREL_DATA_DIR");
    auto standard = app_dirs("app.vantrel.desktop");

    EXPECT_EQ(standard.config.filename(), "app.vantrel.desktop");
    EXPECT_EQ(standard.data.filename(), "app.vantrel.desktop");
    EXPECT_NE(standard.config, standard.data);
#if VANTREL_DEVELOPMENT_BUILD
    EXPECT_EQ(with_variables.config, "/tmp/vt-config");
    EXPECT_EQ(with_variables.data, "/tmp/vt-data");
#else
    EXPECT_EQ(with_variables.config, standard.config);
    EXPECT_EQ(with_variables.data, standard.data);
#endif
}

} // namespace
} // namespace vt

// The sniper windows under Wayland: wayland_ui_tests, copied beside this test, runs once with Qt
// on Wayland and once through XWayland.
#include "support/RunProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace qv::test {
namespace {

class WaylandUi : public ::testing::TestWithParam<const char*> {};

TEST_P(WaylandUi, SniperWindowsPassTheirTests) {
    const std::filesystem::path program = std::filesystem::current_path() / "wayland_ui_tests";
    ASSERT_TRUE(std::filesystem::exists(program)) << "wayland_ui_tests must be beside the test";
    setenv("QT_QPA_PLATFORM", GetParam(), 1);
    const TProcessResult result = RunProcess(program.string(), {"--gtest_brief=1"});
    unsetenv("QT_QPA_PLATFORM");
    EXPECT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    std::cout << result.Out;
}

INSTANTIATE_TEST_SUITE_P(QtPlatforms, WaylandUi, ::testing::Values("wayland", "xcb"));

} // namespace
} // namespace qv::test

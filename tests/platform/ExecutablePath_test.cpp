#include "platform/UCheckPrevious.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qv::platform {
namespace {

namespace fs = std::filesystem;

// A package upgrade replaces the executable while it runs: the kernel then reports the old file
// as "<path> (deleted)", but the program is still the one at <path> (its settings file too).
TEST(ExecutablePath, NamesTheInstalledPathAfterTheFileWasReplaced) {
    if (const char* report = std::getenv("QV_REPORT_EXECUTABLE_TO")) {
        // In the copy: replace our own file as an upgrade does, then say where we are.
        const fs::path self = ExecutablePath();
        fs::remove(self);
        std::ofstream(self) << "new version";
        std::ofstream(report) << ExecutablePath().native();
        return;
    }
    test::TTempFolder folder;
    const fs::path copy = fs::path(folder.Path()) / "quorvane";
    fs::copy_file(ExecutablePath(), copy);
    const fs::path report = fs::path(folder.Path()) / "report.txt";
    ::setenv("QV_REPORT_EXECUTABLE_TO", report.c_str(), 1);
    const test::TProcessResult result =
        test::RunProcess(copy.string(), {"--gtest_filter=ExecutablePath.*"});
    ::unsetenv("QV_REPORT_EXECUTABLE_TO");
    ASSERT_EQ(result.ExitCode, 0) << result.Out << result.Err;
    std::ifstream in(report);
    const std::string reported((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(reported, copy.string());
}

} // namespace
} // namespace qv::platform

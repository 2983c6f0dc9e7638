/*
 * Runs the command-line program as a child process and checks its help, its version and its exit
 * status when the command is unknown or missing.
 */
#include "support/RunProcess.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

test::TProcessResult Cli(const std::vector<std::string>& arguments) {
    return test::RunProcess(QV_CLI, arguments);
}

TEST(CliCommand, HelpAndVersion) {
    const auto help = Cli({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("convert IN OUT"), std::string::npos);
    const auto version = Cli({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    // The whole output is compared, line break included.
    EXPECT_EQ(version.Out, "quorvane-cli 5.0.3\n");
}

TEST(CliCommand, AnUnknownOrMissingCommandExitsWithTwo) {
    EXPECT_EQ(Cli({"no-such-command"}).ExitCode, 2);
    EXPECT_EQ(Cli({}).ExitCode, 2);
}

} // namespace
} // namespace qv

// Starting a program whose folder and file name need more than an 8-bit code page: the program
// must run, and receive its own path and every argument unchanged (on Windows through one
// command line that the C runtime splits again).
#include "LaunchRecord.h"
#include "platform/ShellOpen.h"

#include <gtest/gtest.h>

namespace qv::platform::test {
namespace {

using StartProgramTest = LaunchTest;

TEST_F(StartProgramTest, AProgramInANonAsciiFolderGetsItsPathAndArgumentsUnchanged) {
    const fs::path program = Place() / Utf8Path(std::string("запись é") + ProgramSuffix);
    PlaceRecorder(program);
    // The arguments a command line must quote or escape, and text beyond any code page.
    const std::vector<std::string> arguments{
        "plain",      "two words", "",          "say \"hi\"",          "ends in \\",
        "a\\\\\"b\\", "tab\there", "Ключ café", "\\\\server\\share\\",
    };
    ASSERT_TRUE(StartProgram(program, arguments));
    std::vector<std::string> expected{Utf8Bytes(program)};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(RecordedArguments(), expected);
}

TEST_F(StartProgramTest, NothingRunsWhenTheProgramIsMissing) {
    const fs::path program = Place() / Utf8Path(std::string("нет") + ProgramSuffix);
    fs::create_directories(Place());
    EXPECT_FALSE(StartProgram(program, {"argument"}));
    EXPECT_FALSE(fs::exists(Record()));
}

} // namespace
} // namespace qv::platform::test

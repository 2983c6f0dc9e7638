/*
 * Checks how a single file name is taken from the program's arguments, and how a path is turned
 * into a one-line request and back. The two halves are independent; the second relies on the
 * sender and the reader agreeing on exactly one spelling.
 */
#include "core/app/FileArgument.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(FileArgument, OneFileNameIsTakenAndNothingElse) {
    struct TCase {
        const char* Name = nullptr;
        std::vector<std::string> Arguments;
        std::optional<std::string> Expected;
    };
    // After "--" the next argument is a name even if it starts with a dash; before it, a dash
    // marks an option and no file is taken. More than one name gives no file at all rather than
    // the first one.
    const TCase cases[] = {
        {"a name", {"shot.png"}, "shot.png"},
        {"a path with blanks", {"/tmp/my shots/a b.png"}, "/tmp/my shots/a b.png"},
        {"a dash name after --", {"--", "-rf.png"}, "-rf.png"},
        {"-- alone before an option-like name", {"--", "--capture"}, "--capture"},
        {"an option is no file", {"-rf.png"}, std::nullopt},
        {"an unknown long option", {"--open"}, std::nullopt},
        {"-- without a name", {"--"}, std::nullopt},
        {"an empty name", {""}, std::nullopt},
        {"an empty name after --", {"--", ""}, std::nullopt},
        {"two files", {"a.png", "b.png"}, std::nullopt},
        {"a file and an option", {"a.png", "--capture"}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseFileArgument(c.Arguments), c.Expected);
    }
}

TEST(FileArgument, TheRequestCarriesAnyNameOnOnePrintableLine) {
    const std::string awkward[] = {
        "/tmp/a.png",
        "/tmp/line\nbreak.png",
        "/tmp/ blank and\ttab.png",
        "/tmp/\xff\xfe not utf-8.png",
        "/tmp/open 2f746d70.png",
        std::string("/") + std::string(4095, 'x'),
    };
    for (const std::string& path : awkward) {
        const std::string text = OpenRequestText(path);
        EXPECT_EQ(text.rfind("open ", 0), 0U);
        // The search starts at 5, behind "open ", whose own blank would otherwise be found.
        EXPECT_EQ(text.find_first_of(" \n\t", 5), std::string::npos) << path;
        EXPECT_EQ(ParseOpenRequestText(text), path) << path;
    }
    // Two lower-case hexadecimal digits per byte: '/' is 2f and 'a' is 61.
    EXPECT_EQ(OpenRequestText("/a"), "open 2f61");
    const char* refused[] = {
        "open ",                 // no name
        "open 2f6",              // half a byte
        "open 2f6x",             // not hexadecimal
        "open 2F61",             // another spelling than the sender's
        "open 2f0061",           // a NUL inside
        "open 612e706e67",       // a relative name: "a.png"
        "open 613a2f622e706e67", // "a:/b.png", relative here as well
        "capture desktop",
        "open2f61",
    };
    // Refusal gives no value rather than an exception. Accepting a second spelling, such as
    // capital digits, would break the rule that each path has one request text.
    for (const char* text : refused) {
        EXPECT_EQ(ParseOpenRequestText(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace qv

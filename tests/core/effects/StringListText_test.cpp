// Reading script text as the platform's string list does, and writing it back.
#include "core/effects/StringListText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

using TLines = std::vector<std::string>;

TEST(DecodeStringList, LineEnds) {
    const struct {
        const char* Name;
        std::string Text;
        TLines Lines;
    } cases[] = {
        {"Empty", "", {}},
        {"OneLineNoEnd", "sepia,20", {"sepia,20"}},
        {"CrLf", "a\r\nb\r\n", {"a", "b"}},
        {"Lf", "a\nb", {"a", "b"}},
        {"Cr", "a\rb\r", {"a", "b"}},
        {"Mixed", "a\r\n\rb\n\nc", {"a", "", "b", "", "c"}},
        {"LfCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
        {"OnlyCrLf", "\r\n", {""}},
        {"BlankLinesKept", "\r\n\r\n", {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeStringList(Bytes(c.Text)), c.Lines) << c.Name;
    }
}

TEST(DecodeStringList, ByteOrderMarksAndCodePage) {
    const struct {
        const char* Name;
        std::string Bytes;
        TLines Lines;
    } cases[] = {
        {"Utf8Bom", "\xEF\xBB\xBFSepia,20\r\ncaf\xC3\xA9", {"Sepia,20", "caf\xC3\xA9"}},
        {"Utf8BomOnly", "\xEF\xBB\xBF", {}},
        {"Utf8Malformed",
         "\xEF\xBB\xBF"
         "a\xC3(b\xFF",
         {"a\xEF\xBF\xBD(b\xEF\xBF\xBD"}},
        {"Utf16Le", std::string("\xFF\xFEg\0o\0\r\0\n\0x\0", 12), {"go", "x"}},
        {"Utf16Be", std::string("\xFE\xFF\0g\0o\0\r\0\xE9", 10), {"go", "\xC3\xA9"}},
        {"Utf16SurrogatePair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), {"\xF0\x9F\x98\x80"}},
        {"Utf16LoneSurrogateAndOddByte", std::string("\xFF\xFE\x00\xD8z\0!", 7), {"\xEF\xBF\xBDz"}},
        // Without a mark the bytes are Windows-1252: 0xE9 e-acute, 0x80 the euro sign, and UTF-8
        // is not guessed.
        {"AnsiLatin", "caf\xE9 \x80", {"caf\xC3\xA9 \xE2\x82\xAC"}},
        {"AnsiIsNotUtf8", "\xC3\xA9", {"\xC3\x83\xC2\xA9"}},
        {"AnsiUndefinedByte", "\x81", {"\xC2\x81"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeStringList(Bytes(c.Bytes)), c.Lines) << c.Name;
    }
}

TEST(EncodeAnsiLines, CrLfAfterEveryLineAndReadsBack) {
    const TLines lines = {"sepia,20", "", "caf\xC3\xA9 \xE2\x82\xAC"};
    const auto bytes = EncodeAnsiLines(lines);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "sepia,20\r\n\r\ncaf\xE9 \x80\r\n");
    EXPECT_EQ(DecodeStringList(bytes), lines);
    const auto missing = EncodeAnsiLines(TLines{"\xE2\x98\xBA"}); // no such character in 1252
    EXPECT_EQ(std::string(missing.begin(), missing.end()), "?\r\n");
}

} // namespace
} // namespace qv

// Reading script text into lines and writing it back in the system's code page.
#include "core/effects/StringListText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Goes by the string's length and not by a terminating zero, so the zero bytes inside UTF-16 text
// are kept.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

using TLines = std::vector<std::string>;

// CR LF, a lone CR and a lone LF each end one line, and an end at the very end of the text opens
// no further line. In "a\r\n\rb\n\nc" CR LF closes a, CR closes an empty line, LF closes b, the
// next LF closes another empty line, and c is left over.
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

// A mark settles the encoding, so malformed input after it turns into U+FFFD. Without a mark a
// single bad sequence sends the whole text to Windows-1252 instead, and no replacement characters
// appear.
TEST(DecodeStringList, ByteOrderMarksAndCodePage) {
    const struct {
        const char* Name;
        // The UTF-16 cases pass an explicit byte count because a plain literal would end at its
        // first zero byte.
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
        // Without a mark, valid UTF-8 is UTF-8 (what Linux editors write); anything else is
        // Windows-1252: 0xE9 e-acute, 0x80 the euro sign.
        {"Utf8WithoutBom",
         "# caf\xC3\xA9\n# \xD0\x9F\xCE\xA9",
         {"# caf\xC3\xA9", "# \xD0\x9F\xCE\xA9"}},
        {"AsciiIsTheSameEitherWay", "sepia,20\r\n", {"sepia,20"}},
        {"AnsiLatin", "caf\xE9 \x80", {"caf\xC3\xA9 \xE2\x82\xAC"}},
        {"OneBadSequenceMakesTheWholeFileAnsi", "\xC3\xA9\n\xE9", {"\xC3\x83\xC2\xA9", "\xC3\xA9"}},
        {"TruncatedUtf8AtTheEndIsAnsi", "caf\xC3", {"caf\xC3\x83"}},
        {"OverlongUtf8IsAnsi", "\xC0\xAF", {"\xC3\x80\xC2\xAF"}},
        {"EncodedSurrogateIsAnsi", "\xED\xA0\x80", {"\xC3\xAD\xC2\xA0\xE2\x82\xAC"}},
        {"AnsiUndefinedByte", "\x81", {"\xC2\x81"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeStringList(Bytes(c.Bytes)), c.Lines) << c.Name;
    }
}

// The last line gets its CR LF too, and an empty line is just CR LF. The UTF-8 form carries no
// byte order mark.
TEST(EncodeTextLines, CrLfAfterEveryLineInEitherCodePageAndReadsBack) {
    const TLines lines = {"sepia,20", "", "caf\xC3\xA9 \xE2\x82\xAC"};
    const struct {
        const char* Name;
        TTextCodePage CodePage;
        std::string Bytes;
    } cases[] = {
        {"Utf8", TTextCodePage::Utf8, "sepia,20\r\n\r\ncaf\xC3\xA9 \xE2\x82\xAC\r\n"},
        {"Windows1252", TTextCodePage::Windows1252, "sepia,20\r\n\r\ncaf\xE9 \x80\r\n"},
    };
    for (const auto& c : cases) {
        const auto bytes = EncodeTextLines(lines, c.CodePage);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.Bytes) << c.Name;
        // With no mark to go by, decoding must recognise the code page from the bytes: 0xE9
        // followed by a blank is not valid UTF-8, so the second case is read as Windows-1252.
        EXPECT_EQ(DecodeStringList(bytes), lines) << c.Name;
    }
    // Non-Latin text survives in UTF-8; Windows-1252 has no such characters.
    const TLines greek = {"# \xCE\xB1\xCE\xB2"};
    const auto utf8 = EncodeTextLines(greek, TTextCodePage::Utf8);
    EXPECT_EQ(DecodeStringList(utf8), greek);
    const auto ansi = EncodeTextLines(greek, TTextCodePage::Windows1252);
    EXPECT_EQ(std::string(ansi.begin(), ansi.end()), "# ??\r\n");
}

} // namespace
} // namespace qv

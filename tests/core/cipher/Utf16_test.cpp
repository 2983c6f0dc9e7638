/*
 * Converts texts between UTF-8 and UTF-16 and compares both directions with fixed values, so a
 * mistake shared by the two converters would still show. Well-formed texts go there and back.
 * Malformed ones must raise EConvertError with a message naming the refused encoding.
 */
#include "core/base/Exception.h"
#include "core/base/Utf16.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Utf16, ConvertsEachEncodingLength) {
    // One-, two-, three- and four-byte UTF-8 forms; the last is outside the Basic
    // Multilingual Plane and becomes the surrogate pair D83D DE00.
    const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string expected = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00};
    EXPECT_EQ(Utf8ToUtf16(utf8), expected);
    EXPECT_EQ(Utf16ToUtf8(expected), utf8);
}

TEST(Utf16, ConvertsTheEndsOfTheCodeSpace) {
    const std::string utf8 = "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"; // U+FFFF, U+10FFFF
    const std::u16string expected = {0xFFFF, 0xDBFF, 0xDFFF};
    EXPECT_EQ(Utf8ToUtf16(utf8), expected);
    EXPECT_EQ(Utf16ToUtf8(expected), utf8);
    EXPECT_EQ(Utf8ToUtf16(""), u"");
}

TEST(Utf16, RefusesMalformedUtf8) {
    struct TCase {
        const char* name;
        std::string text;
    };
    // ED A0 80 would decode to the surrogate D800, and F4 90 80 80 to U+110000, one past the last
    // code point. In E2 28 A1 the second byte is no continuation byte.
    const TCase cases[] = {
        {"stray continuation byte", "a\x80"},         {"truncated two-byte form", "\xC3"},
        {"truncated four-byte form", "\xF0\x9F\x98"}, {"overlong slash", "\xC0\xAF"},
        {"overlong three-byte form", "\xE0\x80\xAF"}, {"encoded surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},       {"invalid lead byte", "\xFF"},
        {"missing continuation", "\xE2\x28\xA1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_MSG(Utf8ToUtf16(c.text), EConvertError, "Invalid UTF-8 text");
    }
}

TEST(Utf16, RefusesUnpairedSurrogates) {
    // A high surrogate at the end, a low one with no high before it, and a high one followed by a
    // letter.
    for (const std::u16string& text :
         {std::u16string{0xD83D}, std::u16string{0xDE00, u'a'}, std::u16string{0xD83D, u'a'}}) {
        EXPECT_THROW_MSG(Utf16ToUtf8(text), EConvertError, "Invalid UTF-16 text");
    }
}

} // namespace
} // namespace qv

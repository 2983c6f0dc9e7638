/*
 * Checks Base64Encode and Base64Decode against the published vectors, against each other, and on
 * malformed input. Decoding accepts 8-bit and UTF-16 text and must give the same bytes for both.
 * It is strict: text that an encoder would not produce raises an error.
 */
#include "core/base/Exception.h"
#include "core/cipher/Base64.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct TVector {
    const char* plain;
    const char* encoded;
};

// RFC 4648 section 10.
constexpr TVector kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesRfc4648Vectors) {
    for (const TVector& v : kRfc4648) {
        const std::string plain = v.plain;
        EXPECT_EQ(Base64Encode(plain.data(), plain.size()), v.encoded) << "for " << v.plain;
    }
}

TEST(Base64, DecodesRfc4648VectorsInBothWidths) {
    for (const TVector& v : kRfc4648) {
        const std::string encoded = v.encoded;
        // The vectors are plain ASCII, so widening each character gives the same text in UTF-16.
        const std::u16string wide(encoded.begin(), encoded.end());
        const std::string plain = v.plain;
        EXPECT_EQ(Base64Decode(encoded), std::vector<std::uint8_t>(plain.begin(), plain.end()));
        EXPECT_EQ(Base64Decode(wide), std::vector<std::uint8_t>(plain.begin(), plain.end()));
    }
}

TEST(Base64, UsesTheWholeAlphabetAndRoundTripsEveryByte) {
    std::vector<std::uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    // Bytes FB FF BF encode to "+/+/": the two characters beyond the letters and
    // digits.
    const std::vector<std::uint8_t> high = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(Base64Encode(high.data(), high.size()), "+/+/");
    // Steps of 37 leave remainders 0, 1 and 2 when divided by 3, so the endings with no, two and
    // one padding character all occur.
    for (std::size_t size = 0; size <= all.size(); size += 37) {
        const std::string text = Base64Encode(all.data(), size);
        // Every started group of three bytes takes four characters: 37 bytes give 39 / 3 * 4 = 52.
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(Base64Decode(text),
                  std::vector<std::uint8_t>(all.begin(),
                                            all.begin() + static_cast<std::ptrdiff_t>(size)));
    }
}

TEST(Base64, RefusesMalformedText) {
    struct TCase {
        const char* name;
        std::u16string text;
    };
    // In "Zh==" the second character carries 100001, of which only the top two bits belong to the
    // byte; the other four must be zero, as in "Zg==". The text is UTF-16 so that a code unit
    // above ASCII can be tried.
    const TCase cases[] = {
        {"length not a multiple of 4", u"Zm9"},   {"character outside the alphabet", u"Zm9*"},
        {"padding inside the text", u"Zg==Zm9v"}, {"padding before a data character", u"Zm=v"},
        {"three padding characters", u"Z==="},    {"nonzero unused bits", u"Zh=="},
        {"non-ASCII code unit", u"Zm9\u00E9"},    {"line break", u"Zm9v\nZm9v"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW_MSG(Base64Decode(c.text), EConvertError, "Invalid Base64 text");
    }
}

} // namespace
} // namespace qv

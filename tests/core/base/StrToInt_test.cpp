/*
 * Pins down which texts convert to a 32-bit integer and which are refused, going through
 * TryStrToInt for the values and StrToInt for the error. Trim is checked on its own.
 */
#include "core/base/Exception.h"
#include "core/base/StrToInt.h"
#include "support/TestSupport.h"

namespace qv {
namespace {

struct TConversionCase {
    const char* Name = nullptr;
    const char* Text = nullptr;
    // Left empty when the text must be refused.
    std::optional<std::int32_t> Expected;
};

TEST(StrToInt, ConvertsAsThePlatformDoes) {
    // Decimal texts must fit the signed range, so 2147483648 fails, one above the largest. Hex
    // texts only have to fit 32 bits: $FFFFFFFF wraps to -1, while $100000000 needs a 33rd bit.
    const TConversionCase cases[] = {
        {"decimal", "20", 20},
        {"signed", "-17", -17},
        {"plus", "+5", 5},
        {"leading blanks", "  42", 42},
        {"dollar hex", "$1F", 31},
        {"zero x hex", "0x1F", 31},
        {"x hex", "x1f", 31},
        {"negative hex", "-$10", -16},
        {"all 32 hex bits wrap", "$FFFFFFFF", -1},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", INT32_MIN},
        {"too large", "2147483648", std::nullopt},
        {"33 hex bits", "$100000000", std::nullopt},
        {"empty", "", std::nullopt},
        {"letters", "abc", std::nullopt},
        {"trailing blank", "12 ", std::nullopt},
        {"sign only", "-", std::nullopt},
        {"dollar only", "$", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TryStrToInt(c.Text), c.Expected) << c.Name;
    }
}

TEST(StrToInt, NamesTheTextInItsError) {
    EXPECT_THROW_MSG(StrToInt("1.5"), EConvertError, "'1.5' is not a valid integer value");
}

TEST(Trim, RemovesControlCharactersAndBlanksAtBothEnds) {
    // Tab and carriage return go along with the blanks; a text of blanks alone becomes empty.
    EXPECT_EQ(Trim("\t sepia \r"), "sepia");
    EXPECT_EQ(Trim("   "), "");
}

} // namespace
} // namespace qv

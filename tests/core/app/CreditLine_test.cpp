/*
 * Checks that the codes at the start of a credit line become attributes, in either order, and that
 * whatever is not a valid leading code stays in the text.
 */
#include "core/app/CreditLine.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ParseCreditLine, ReadsLeadingCodesInAnyOrder) {
    // The blank after the last code belongs to the text and is kept.
    const TCreditLine title = ParseCreditLine("&b&u Quorvane");
    EXPECT_TRUE(title.Bold);
    EXPECT_TRUE(title.Underline);
    EXPECT_FALSE(title.Color);
    EXPECT_EQ(title.Text, " Quorvane");

    const TCreditLine header = ParseCreditLine("&c51,221,51;&bCredits:");
    EXPECT_TRUE(header.Bold);
    EXPECT_EQ(header.Color, (std::array<int, 3>{51, 221, 51}));
    EXPECT_EQ(header.Text, "Credits:");
}

TEST(ParseCreditLine, LeavesMalformedCodesAndLaterAmpersandsAsText) {
    // 300 is no valid colour part, and the next line has two parts instead of three; both codes
    // stay in the text whole.
    EXPECT_EQ(ParseCreditLine("&c300,0,0;x").Text, "&c300,0,0;x");
    EXPECT_EQ(ParseCreditLine("&c1,2;x").Text, "&c1,2;x");
    EXPECT_EQ(ParseCreditLine("Salt & pepper &b").Text, "Salt & pepper &b");
    EXPECT_EQ(ParseCreditLine("").Text, "");
}

} // namespace
} // namespace qv

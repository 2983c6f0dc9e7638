/*
 * Exercises the check that lets a caller skip redrawing when nothing changed. SameAsShown answers
 * whether block, pixels and view size equal those of the call before, and remembers the new ones
 * when they do not. The order of calls in a test therefore matters, since an answer depends on
 * what earlier calls left behind.
 */
#include "core/capture/ShownBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {
namespace {

// A 4 x 3 block in rows of 6 pixels; the two spare pixels of each row never count.
struct TGrab {
    std::vector<std::uint32_t> Pixels = std::vector<std::uint32_t>(6 * 3, 0x00102030u);
    // In bytes, whereas At counts in pixels.
    static constexpr std::size_t Stride = 6 * 4;
    std::uint32_t& At(int x, int y) {
        return Pixels[(static_cast<std::size_t>(y) * 6) + static_cast<std::size_t>(x)];
    }
};

// Left, top, right, bottom, with right and bottom exclusive: 104 - 100 = 4 columns and 53 - 50 = 3
// rows.
constexpr TMagnifierRect Block{100, 50, 104, 53};

TEST(TShownBlock, SkipsOnlyWhenBlockPixelsAndViewAreAllAsShown) {
    TShownBlock shown;
    TGrab grab;
    EXPECT_FALSE(shown.SameAsShown(Block, grab.Pixels.data(), TGrab::Stride, 324, 257));
    EXPECT_TRUE(shown.SameAsShown(Block, grab.Pixels.data(), TGrab::Stride, 324, 257));

    grab.At(5, 1) = 0xFFFFFFu; // outside the block
    EXPECT_TRUE(shown.SameAsShown(Block, grab.Pixels.data(), TGrab::Stride, 324, 257));

    struct TChange {
        const char* Name = nullptr;
        int X = -1; // pixel changed, or -1
        int Y = 0;
        TMagnifierRect Source;
        int ViewWidth = 0;
        int ViewHeight = 0;
    };
    // The entries run in order on the same object and grab, so pixel changes pile up and each
    // entry is compared with what the one before it left.
    const TChange changes[] = {
        {"first pixel", 0, 0, Block, 324, 257},
        {"last pixel", 3, 2, Block, 324, 257},
        {"block moved", -1, 0, {101, 50, 105, 53}, 324, 257},
        {"view resized", -1, 0, Block, 330, 257},
    };
    for (const TChange& change : changes) {
        SCOPED_TRACE(change.Name);
        if (change.X >= 0) {
            // Flips the lowest bit only, the smallest difference a pixel can have.
            grab.At(change.X, change.Y) ^= 1u;
        }
        EXPECT_FALSE(shown.SameAsShown(change.Source, grab.Pixels.data(), TGrab::Stride,
                                       change.ViewWidth, change.ViewHeight));
        // What differed is remembered: the same again is skipped.
        EXPECT_TRUE(shown.SameAsShown(change.Source, grab.Pixels.data(), TGrab::Stride,
                                      change.ViewWidth, change.ViewHeight));
    }
}

TEST(TShownBlock, RemembersEveryRowAfterTheOneThatDiffered) {
    TShownBlock shown;
    TGrab grab;
    ASSERT_FALSE(shown.SameAsShown(Block, grab.Pixels.data(), TGrab::Stride, 324, 257));
    grab.At(1, 1) = 1u;
    grab.At(2, 2) = 2u;
    ASSERT_FALSE(shown.SameAsShown(Block, grab.Pixels.data(), TGrab::Stride, 324, 257));
    grab.At(2, 2) = 0x00102030u; // back to the first grab's last row
    // Only the last row differs from the second grab. Had that call stopped storing at row 1,
    // where it found the first difference, the old last row would still be remembered and this
    // grab would wrongly match.
    EXPECT_FALSE(shown.SameAsShown(Block, grab.Pixels.data(), TGrab::Stride, 324, 257));
}

TEST(TShownBlock, ForgottenOrEmptyIsNeverTheSame) {
    TShownBlock shown;
    TGrab grab;
    ASSERT_FALSE(shown.SameAsShown(Block, grab.Pixels.data(), TGrab::Stride, 324, 257));
    shown.Forget();
    EXPECT_FALSE(shown.SameAsShown(Block, grab.Pixels.data(), TGrab::Stride, 324, 257));
    const TMagnifierRect empty{100, 50, 100, 53};
    EXPECT_FALSE(shown.SameAsShown(empty, grab.Pixels.data(), TGrab::Stride, 324, 257));
    // The repeat is the point: an empty block does not match even itself.
    EXPECT_FALSE(shown.SameAsShown(empty, grab.Pixels.data(), TGrab::Stride, 324, 257));
}

} // namespace
} // namespace qv

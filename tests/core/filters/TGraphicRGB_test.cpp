/*
 * Exercises the pixel view, the pixel store and the change notification that filters build on. A
 * 24-bit bitmap is viewed through a copy, whereas a 32-bit one is viewed in place, so writes
 * through the view reach the bitmap. The notification tests run a small probe through nested
 * update brackets and count how often its handler fires.
 */
#include "FilterTestSupport.h"
#include "core/filters/TGraphicRGB.h"
#include "core/filters/TImageBaseProcess.h"

namespace qv {
namespace {

TEST(TGraphicRGB, Copies24BitSourcesAndLeavesThemUnchanged) {
    TBitmap source = test::RandomBitmap(5, 3, pf24bit, 1);
    const TBitmap before = source;
    const TGraphicRGB pixels(&source);
    ASSERT_TRUE(pixels.Valid());
    // XOR with 0xFF alters the byte whatever its random value, so a write that reached the source
    // would show in the comparison.
    pixels.RGBs()[0].rgbRed ^= 0xFF;
    EXPECT_TRUE(test::SameBitmap(before, source));
}

TEST(TGraphicRGB, Borrows32BitPixelsBottomUp) {
    TBitmap source = test::RandomBitmap(4, 3, pf32bit, 2);
    const TGraphicRGB pixels(&source);
    ASSERT_TRUE(pixels.Valid());
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(pixels.RGBs()), source.Bits());
    // Top-left pixel is element (Height - 1) * Width; element 0 is the
    // bottom-left one.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(&pixels.RGBs()[2 * 4]), source.ScanLine(0));
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(&pixels.RGBs()[0]), source.ScanLine(2));
    // The reserved field is the fourth byte of a pixel, so the write has to appear at offset 3 of
    // the bottom scan line.
    pixels.RGBs()[0].rgbReserved = 77;
    EXPECT_EQ(source.ScanLine(2)[3], 77);
}

TEST(TGraphicRGB, NilAndEmptyPicturesAreNotValid) {
    TBitmap empty;
    EXPECT_FALSE(TGraphicRGB(nullptr).Valid());
    EXPECT_FALSE(TGraphicRGB(&empty).Valid());
}

TEST(StorePixels, WritesA32BitCopyEvenFromTheBitmapsOwnMemory) {
    TBitmap bitmap = test::RandomBitmap(3, 2, pf32bit, 3);
    const TBitmap before = bitmap;
    // Source and destination are the same memory here, so the pixels must survive whatever
    // StorePixels does to the bitmap's storage.
    ASSERT_TRUE(StorePixels(bitmap, 3, 2, reinterpret_cast<const TRGBQuad*>(bitmap.Bits())));
    EXPECT_TRUE(test::SameBitmap(before, bitmap));

    TBitmap target(7, 7, pf24bit);
    ASSERT_TRUE(StorePixels(target, 3, 2, reinterpret_cast<const TRGBQuad*>(before.Bits())));
    EXPECT_TRUE(test::SameBitmap(before, target));
}

class TProbe : public TImageBaseProcess {
public:
    using TImageBaseProcess::TImageBaseProcess;
    [[nodiscard]] std::string_view ClassName() const override { return "TProbe"; }
    void Touch() { Changed(); }
};

class TStranger : public TPersistent {
public:
    [[nodiscard]] std::string_view ClassName() const override { return "TStranger"; }
};

TEST(TImageBaseProcess, AnnouncesOneChangePerOutermostBracket) {
    struct TCase {
        const char* name;
        void (*run)(TProbe&);
        int expected;
    };
    const TCase cases[] = {
        {"UnbracketedChange", [](TProbe& p) { p.Touch(); }, 1},
        {"NestedBracketsThreeChanges",
         [](TProbe& p) {
             // The update count goes 1, 2, 1, 0 with changes raised at 2, 2 and 1; they merge into
             // one notification when it reaches 0.
             p.BeginUpdate();
             p.BeginUpdate();
             p.Touch();
             p.Touch();
             p.EndUpdate();
             p.Touch();
             p.EndUpdate();
         },
         1},
        {"BracketWithoutChange",
         [](TProbe& p) {
             p.BeginUpdate();
             p.EndUpdate();
         },
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TProbe probe;
        int fired = 0;
        probe.SetOnChange([&](TPersistent* sender) {
            EXPECT_EQ(sender, &probe);
            EXPECT_EQ(probe.UpdateCount(), 0);
            ++fired;
        });
        c.run(probe);
        EXPECT_EQ(fired, c.expected);
    }
}

TEST(TImageBaseProcess, ChangeWithoutHandlerLeavesNothingPending) {
    TProbe probe;
    // A change raised without a handler is dropped, so the later empty bracket has nothing to
    // announce.
    probe.Touch();
    int fired = 0;
    probe.SetOnChange([&](TPersistent*) { ++fired; });
    probe.BeginUpdate();
    probe.EndUpdate();
    EXPECT_EQ(fired, 0);
}

TEST(TImageBaseProcess, AssignFromAStrangerRaisesTheAssignmentError) {
    TProbe probe;
    const TStranger stranger;
    EXPECT_THROW_MSG(probe.Assign(stranger), EConvertError,
                     "Cannot assign a TStranger to a TProbe");
}

} // namespace
} // namespace qv

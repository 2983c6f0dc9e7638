/*
 * Runs TCustomFilter over random and hand-made pictures and checks the pixels, its change
 * notifications and its saved form. The shape, scale and merge tests send kernels through
 * CheckAgainstReference, which sets a kernel and compares the filtered picture with RefConvolve.
 * The remaining tests state results worked out by hand for borders, clamping, merging of sums,
 * refused input and the byte layout of streams. A filter is often reused within a test, so scale,
 * bias and merge operation carry over from one check to the next until they are set again.
 */
#include "FilterTestSupport.h"
#include "core/filters/TCustomFilter.h"
#include "support/VectorPathNotes.h"

#include <random>
#include <sstream>

namespace qv {
namespace {

using test::AwkwardSizes;
using test::Filtered;
using test::RandomBitmap;
using test::RefConvolve;
using test::SameColours;

// Both ends of lo..hi can come up. The generator is advanced by the call, so adding or reordering
// calls in a test changes the kernels that follow.
std::vector<int> RandomKernel(std::mt19937& random, int count, int lo, int hi) {
    std::uniform_int_distribution<int> value(lo, hi);
    std::vector<int> values(static_cast<std::size_t>(count));
    for (int& v : values) {
        v = value(random);
    }
    return values;
}

// The values hold count x kw x kh numbers, one whole kernel after another. Scale, bias and merge
// operation are read back from the filter for the reference, so the caller sets them first. The
// fourth byte of the pixels is not compared.
void CheckAgainstReference(TCustomFilter& filter, const std::vector<int>& values, int count, int kw,
                           int kh, std::uint32_t seed) {
    const std::vector<std::int32_t> kernel(values.begin(), values.end());
    filter.SetKernel(static_cast<std::uint16_t>(count), static_cast<std::uint16_t>(kw),
                     static_cast<std::uint16_t>(kh), kernel);
    for (const auto& [w, h] : AwkwardSizes()) {
        SCOPED_TRACE(testing::Message()
                     << "kernel " << count << "x" << kw << "x" << kh << " image " << w << "x" << h);
        // The widths in AwkwardSizes differ from one another, so adding the width gives each size
        // its own seed.
        const TBitmap source = RandomBitmap(w, h, pf24bit, seed + static_cast<std::uint32_t>(w));
        const auto expected =
            RefConvolve(test::ImageOf(source), values, count, kw, kh, filter.ScaleFactor(),
                        filter.Bias(), filter.KernelMergeOp());
        EXPECT_TRUE(SameColours(expected, Filtered(filter, source), false));
    }
}

// Every kernel size 1..7 in both directions, odd and even, with small values
// (16-bit lanes) and large ones (32-bit lanes), plain and with a scale factor
// and bias.
TEST(TCustomFilter, SingleKernelMatchesTheRuleForEveryShape) {
    test::NotePathRun(test::TPathFamily::Kernels);
    std::mt19937 random(7);
    TCustomFilter filter;
    for (int kw = 1; kw <= 7; ++kw) {
        for (int kh = 1; kh <= 7; ++kh) {
            // The second check of the previous shape left its scale and bias in the filter, so the
            // plain values are put back here.
            filter.SetScaleFactor(1);
            filter.SetBias(0);
            CheckAgainstReference(filter, RandomKernel(random, kw * kh, -3, 3), 1, kw, kh, 11);
            // The divisor grows with the shape, from 3 for 1 x 1 to 51 for 7 x 7. A single kernel
            // value of 2000 on a channel of 255 already makes 510000, far past 16 bits.
            filter.SetScaleFactor(kw * kh + 2);
            filter.SetBias(-17);
            CheckAgainstReference(filter, RandomKernel(random, kw * kh, -900, 2000), 1, kw, kh, 12);
        }
    }
}

// Rounding direction shows where a small negative sum meets a large divisor: -1 div 9999991 is 0,
// so with bias 5 the channel is 5, where rounding down would give 4. The largest possible sum, 9 x
// 40000 x 255 = 91800000, gives a quotient of just 9 there and still fits 32 bits.
TEST(TCustomFilter, NegativeAndLargeScaleFactorsDivideTowardZero) {
    std::mt19937 random(8);
    TCustomFilter filter;
    for (const int scale : {-3, 7, 9999991}) {
        SCOPED_TRACE(scale);
        filter.SetScaleFactor(scale);
        filter.SetBias(scale < 0 ? 200 : 5);
        CheckAgainstReference(filter, RandomKernel(random, 9, -40000, 40000), 1, 3, 3, 13);
    }
}

// Kernels whose sums fit 16 bits take the register path, which divides by a multiplication:
// every kind of divisor (1, powers of two, odd, the largest it multiplies, beyond), both signs,
// biases up to its limit and past it, one kernel and two merged by their root.
TEST(TCustomFilter, SmallKernelsMatchTheRuleForEveryScaleAndBias) {
    test::NotePathRun(test::TPathFamily::Kernels);
    std::mt19937 random(10);
    TCustomFilter filter;
    for (const int scale : {1, 2, 3, 14, 64, 81, 331, 32767, 32768, 40000, -1, -7, -32768}) {
        for (const int bias : {0, 127, -255, 255, 300}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " bias " << bias);
            filter.SetScaleFactor(scale);
            filter.SetBias(bias);
            // The two-kernel checks below leave opRMS set, so each round returns to opSUM first.
            filter.SetKernelMergeOp(opSUM);
            // The value ranges keep the sums within signed 16 bits whatever the picture: 9 x 14 x
            // 255 = 32130 here, and 25 x 5 x 255 = 31875 for the 5 x 5 kernel.
            CheckAgainstReference(filter, RandomKernel(random, 9, -14, 14), 1, 3, 3, 16);
            CheckAgainstReference(filter, RandomKernel(random, 25, -5, 5), 1, 5, 5, 17);
            // The largest sums the path takes: 255 x 128.
            CheckAgainstReference(filter, {127, 1, -127, -1, 0, 0, 0, 0, 0}, 1, 3, 3, 18);
            filter.SetKernelMergeOp(opRMS);
            CheckAgainstReference(filter, RandomKernel(random, 18, -14, 14), 2, 3, 3, 19);
            // The first kernel's sum can reach 127 x 255 = 32385 and the second's -32385. Their
            // squares add up to 2097576450, still below the 2147483647 that a signed 32-bit value
            // holds, so the root can be taken.
            CheckAgainstReference(
                filter, {127, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, -127}, 2, 3, 3, 20);
        }
    }
}

TEST(TCustomFilter, MultipleKernelsMatchTheRuleForEveryMergeOp) {
    test::NotePathRun(test::TPathFamily::Kernels);
    std::mt19937 random(9);
    TCustomFilter filter;
    for (const TKernelMergeOp op : {opSUM, opABS, opDIF, opRMS}) {
        // The shapes cover odd and even sides, and with 1 x 6 a single column.
        for (const auto& [kw, kh] :
             std::vector<std::pair<int, int>>{{3, 3}, {4, 2}, {5, 5}, {1, 6}}) {
            for (const int count : {2, 3}) {
                SCOPED_TRACE(testing::Message() << "op " << int{op});
                filter.SetKernelMergeOp(op);
                filter.SetScaleFactor(op == opRMS ? 1 : 3);
                // With values up to 4 the root is possible for all these shapes: a 5 x 5 sum is at
                // most 25 x 4 x 255 = 25500, and three such squares make 1950750000, which fits a
                // signed 32-bit value.
                CheckAgainstReference(filter, RandomKernel(random, count * kw * kh, -4, 4), count,
                                      kw, kh, 14);
                // Squares of large sums leave 32 bits, which the root cannot take.
                if (op != opRMS) {
                    CheckAgainstReference(filter, RandomKernel(random, count * kw * kh, -150, 150),
                                          count, kw, kh, 15);
                }
            }
        }
    }
}

TEST(TCustomFilter, TruncatesBeforeTheBiasAndClampsEachChannel) {
    // One red pixel: the 1 x 1 kernel value picks the sum, then (sum div 2) + 10.
    TBitmap source = test::Flat(1, 1, 0, 1, 3);
    TCustomFilter filter;
    filter.SetScaleFactor(2);
    filter.SetBias(10);
    filter.SetKernel(1, 1, 1, std::vector<std::int32_t>{-1});
    EXPECT_EQ(test::PixelOf(Filtered(filter, source), 0, 0).R,
              9); // -3 div 2 = -1
    filter.SetKernel(1, 1, 1, std::vector<std::int32_t>{1});
    EXPECT_EQ(test::PixelOf(Filtered(filter, source), 0, 0).R, 11);
    // Red gives 3 x -100 = -300, halved -150, plus the bias -140, which clamps to 0. Blue is 0 in
    // the source, so it comes out as the bare bias of 10: one channel's clamping leaves the others
    // alone.
    filter.SetKernel(1, 1, 1, std::vector<std::int32_t>{-100});
    const auto low = test::PixelOf(Filtered(filter, source), 0, 0);
    EXPECT_EQ(low.B, 10);
    EXPECT_EQ(low.R, 0);
}

// Each kernel has a single 1, so the output shows which source pixel that cell reads. A cell
// falling outside the picture reads the centre pixel instead, not the nearest edge pixel.
TEST(TCustomFilter, BordersUseTheCentrePixelAndEvenKernelsReachLeftAndDown) {
    const TBitmap source = RandomBitmap(6, 5, pf24bit, 21);
    TCustomFilter filter;
    // The last of the nine values is the lower right cell, so each pixel takes the one at (x + 1,
    // y + 1).
    filter.SetKernel(1, 3, 3, std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 1});
    const TBitmap lowerRight = Filtered(filter, source);
    std::vector<std::int32_t> corner(16, 0);
    // The first cell of a 4 x 4 kernel lies at (x - 2, y - 1). The kernel therefore covers columns
    // x - 2 to x + 1 and rows y - 1 to y + 2, the extra column on the left and the extra row
    // below.
    corner[0] = 1;
    filter.SetKernel(1, 4, 4, corner);
    const TBitmap upperLeft = Filtered(filter, source);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // One coordinate outside is enough to fall back on the centre in both: at (5, 0) the
            // cell would be (6, 1), and the result is pixel (5, 0), not (5, 1).
            const bool inside = x + 1 < 6 && y + 1 < 5;
            EXPECT_EQ(test::PixelOf(lowerRight, x, y).R,
                      test::PixelOf(source, inside ? x + 1 : x, inside ? y + 1 : y).R);
            const bool inside2 = x - 2 >= 0 && y - 1 >= 0;
            EXPECT_EQ(test::PixelOf(upperLeft, x, y).G,
                      test::PixelOf(source, inside2 ? x - 2 : x, inside2 ? y - 1 : y).G);
        }
    }
}

// The white centre sums to -4 x 255 = -1020 and clamps to 0, while its four direct neighbours each
// see it once through a 1 and become 255. The diagonal pixel (1, 1) sees it through a corner cell
// of 0 and stays black.
TEST(TCustomFilter, LaplacianOfALoneWhitePixel) {
    TBitmap source = test::Flat(5, 5, 0, 0, 0);
    test::SetPixel(source, 2, 2, 255, 255, 255);
    TCustomFilter filter;
    filter.SetKernel(1, 3, 3, std::vector<std::int32_t>{0, 1, 0, 1, -4, 1, 0, 1, 0});
    const TBitmap out = Filtered(filter, source);
    EXPECT_EQ(test::PixelOf(out, 2, 2).G, 0);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{1, 2}, {3, 2}, {2, 1}, {2, 3}}) {
        EXPECT_EQ(test::PixelOf(out, x, y).G, 255);
    }
    EXPECT_EQ(test::PixelOf(out, 1, 1).G, 0);
}

// The using-declarations make MergeKernelSums public here and inherit the constructors, so a test
// can merge chosen sums without filtering a picture.
class TMergeProbe : public TCustomFilter {
public:
    using TCustomFilter::MergeKernelSums;
    using TCustomFilter::TCustomFilter;
};

TEST(TCustomFilter, MergeOperationsOfStatedSums) {
    TMergeProbe probe;
    probe.SetKernelMergeOp(opRMS);
    // The root is of the plain sum of squares, 9 + 16 = 25, with no division by the number of
    // kernels. It is cut to a whole number, so the root of 2 below gives 1.
    EXPECT_EQ(probe.MergeKernelSums(std::vector<std::int32_t>{3, 4}), 5);
    EXPECT_EQ(probe.MergeKernelSums(std::vector<std::int32_t>{1, 1}), 1);
    // 46340 squared is 2147395600, the largest square within signed 32 bits. The next line's
    // squares add up to 2125000000 and still pass, while two of 40000 make 3200000000 and raise
    // EInvalidOp.
    EXPECT_EQ(probe.MergeKernelSums(std::vector<std::int32_t>{46340, 0}), 46340);
    EXPECT_EQ(probe.MergeKernelSums(std::vector<std::int32_t>{30000, 35000}), 46097);
    EXPECT_THROW((void)probe.MergeKernelSums(std::vector<std::int32_t>{40000, 40000}), EInvalidOp);
    probe.SetKernelMergeOp(opDIF);
    // The later sums are taken from the first, 10 - 4 - 9 = -3, and the sign is dropped.
    EXPECT_EQ(probe.MergeKernelSums(std::vector<std::int32_t>{10, 4, 9}), 3);
    probe.SetKernelMergeOp(opABS);
    // Each sum loses its sign before the adding, 10 + 4 + 9 = 23; the magnitude of the total would
    // be 15.
    EXPECT_EQ(probe.MergeKernelSums(std::vector<std::int32_t>{-10, 4, -9}), 23);
}

// The setter accepts zero; the exception comes from Apply.
TEST(TCustomFilter, ScaleFactorZeroRaisesDivisionByZero) {
    TCustomFilter filter;
    filter.SetScaleFactor(0);
    TBitmap source = RandomBitmap(2, 2, pf24bit, 1);
    TBitmap out;
    EXPECT_THROW_MSG((void)filter.Apply(out, &source), EDivByZero, "Division by zero");
}

// Both refusals, a null source and a kernel of width 0, are reported by the return value alone,
// and one comparison at the end covers the destination for both.
TEST(TCustomFilter, EmptySourcesAndShapesReturnFalseAndLeaveTheDestination) {
    TCustomFilter filter;
    TBitmap destination = RandomBitmap(2, 2, pf24bit, 5);
    const TBitmap before = destination;
    EXPECT_FALSE(filter.Apply(destination, nullptr));
    filter.SetKernelWidth(0);
    TBitmap source = RandomBitmap(3, 3, pf24bit, 6);
    EXPECT_FALSE(filter.Apply(destination, &source));
    EXPECT_TRUE(test::SameBitmap(before, destination));
}

TEST(TCustomFilter, FilteringABitmapIntoItselfReadsTheOriginal) {
    TBitmap picture = RandomBitmap(9, 6, pf32bit, 31);
    TCustomFilter filter;
    filter.SetKernel(1, 3, 3, std::vector<std::int32_t>{1, 2, 1, 2, 4, 2, 1, 2, 1});
    filter.SetScaleFactor(16);
    // The expected picture is made first, from a copy, because the next call overwrites the
    // source. Reading pixels already written would blend filtered neighbours into later results.
    const TBitmap expected = Filtered(filter, picture);
    ASSERT_TRUE(filter.Apply(picture, &picture));
    EXPECT_TRUE(SameColours(test::ImageOf(expected), picture, false));
}

TEST(TCustomFilter, DimensionChangesZeroTheKernelAndOneKernelMergeIsSilent) {
    TCustomFilter filter;
    filter.SetKernel(1, 3, 3, std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9});
    int fired = 0;
    // Attached after SetKernel, so the count starts with the two width changes.
    filter.SetOnChange([&](TPersistent*) { ++fired; });
    filter.SetKernelWidth(5);
    filter.SetKernelWidth(3);
    // Going back to the old width does not bring the old values back: nine zeros remain.
    EXPECT_EQ(filter.GetKernel(), std::vector<std::int32_t>(9, 0));
    EXPECT_EQ(fired, 2);
    filter.SetKernelMergeOp(opRMS);
    EXPECT_EQ(filter.KernelMergeOp(), opRMS);
    // With a single kernel the new merge operation is stored, but the count stays at the two width
    // changes.
    EXPECT_EQ(fired, 2);
}

// Values go in and out kernel by kernel, row by row, while storage puts the values of all kernels
// for one cell side by side. The indices of GetKernels are kernel, row and column, counted from 1:
// (2, 2, 1) is the value at position 9 from zero in the outer order and at position 7 in storage,
// 40 in both.
TEST(TCustomFilter, GetKernelReturnsExternalOrderAndStorageIsCellMajor) {
    TCustomFilter filter;
    const std::vector<std::int32_t> values = {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60};
    filter.SetKernel(2, 3, 2, values);
    EXPECT_EQ(filter.GetKernel(), values);
    const std::vector<std::int32_t> storage(filter.Storage().begin(), filter.Storage().end());
    EXPECT_EQ(storage, (std::vector<std::int32_t>{1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 6, 60}));
    EXPECT_EQ(filter.GetKernels(2, 2, 1), 40);
}

TEST(TCustomFilter, RefusesKernelsBeyondTheStorageLimit) {
    TCustomFilter filter;
    // The product of the three sizes is about 2.8 x 10^14, so a count kept in 32 bits would wrap.
    // The refusal comes before any change, and the width stays at 3.
    EXPECT_THROW(filter.SetKernel(65535, 65535, 65535, std::nullopt), EInvalidOperation);
    EXPECT_EQ(filter.KernelWidth(), 3);
}

// Builds the string byte by byte because one made from a plain literal would end at its first zero
// byte. Values up to 255 keep their low eight bits as a char.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int v : values) {
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

TEST(TCustomFilterStream, DefaultFilterLayout) {
    const TCustomFilter filter;
    std::ostringstream out;
    filter.SaveToStream(out);
    // The numbers are little-endian: bias and scale in four bytes each, the merge operation in
    // one, then count, width and height in two each. After these 15 bytes come nine kernel values
    // of four bytes.
    const std::string expected =
        Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 3, 0}) + std::string(36, '\0');
    EXPECT_EQ(out.str(), expected);
}

TEST(TCustomFilterStream, RoundTripRestoresEverythingWithOneChange) {
    TCustomFilter source;
    // The 24 values end with both extremes of a 32-bit integer. The lowest is written as a
    // subtraction because 2147483648 does not fit an int.
    source.SetKernel(2, 4, 3,
                     std::vector<std::int32_t>{1,
                                               -2,
                                               3,
                                               -4,
                                               5,
                                               -6,
                                               7,
                                               -8,
                                               9,
                                               -10,
                                               11,
                                               -12,
                                               13,
                                               14,
                                               15,
                                               16,
                                               17,
                                               18,
                                               19,
                                               20,
                                               21,
                                               22,
                                               -2147483647 - 1,
                                               2147483647});
    source.SetBias(-5);
    // Larger than 65535, so a scale stored in two bytes would not survive the trip.
    source.SetScaleFactor(70000);
    source.SetKernelMergeOp(opDIF);
    std::ostringstream out;
    source.SaveToStream(out);

    TCustomFilter target;
    int fired = 0;
    target.SetOnChange([&](TPersistent*) { ++fired; });
    std::istringstream in(out.str());
    target.LoadFromStream(in);
    // Loading replaces six settings but notifies once.
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(target.GetKernel(), source.GetKernel());
    EXPECT_EQ(target.Bias(), -5);
    EXPECT_EQ(target.ScaleFactor(), 70000);
    EXPECT_EQ(target.KernelMergeOp(), opDIF);
    EXPECT_EQ(target.KernelCount(), 2);
    EXPECT_EQ(target.KernelWidth(), 4);
    EXPECT_EQ(target.KernelHeight(), 3);
}

TEST(TCustomFilterStream, BadStreamsAreRefusedAndChangeNothing) {
    TCustomFilter good;
    good.SetKernel(1, 2, 2, std::vector<std::int32_t>{1, 2, 3, 4});
    std::ostringstream out;
    good.SaveToStream(out);
    const std::string valid = out.str();

    struct TCase {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::string badOp = valid;
    // Byte 8 is the merge operation, after the four bytes each of bias and scale; 4 is the first
    // value out of range.
    badOp[8] = 4;
    // HugeKernel carries no values, yet the size message is expected, so the size is judged before
    // the values are read. LargeClaimShortData claims 4096 x 4096 = 16777216 values, exactly the
    // limit, and passes that test, then fails on the four bytes that follow.
    const TCase cases[] = {
        {"EmptyStream", "", "Stream read error"},
        {"ShortHeader", valid.substr(0, 14), "Stream read error"},
        {"ShortKernel", valid.substr(0, valid.size() - 1), "Stream read error"},
        {"MergeOpOutOfRange", badOp,
         "Invalid kernel merge operation 4 in the filter stream (0 to 3 "
         "allowed)"},
        {"HugeKernel", Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255}),
         "The filter stream's kernel of 65535 x 65535 x 65535 values is larger "
         "than the 16777216 "
         "values a filter holds"},
        {"LargeClaimShortData", Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 16, 0, 16}) + "abcd",
         "Stream read error"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCustomFilter filter;
        filter.SetKernel(1, 3, 3, std::vector<std::int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1});
        int fired = 0;
        filter.SetOnChange([&](TPersistent*) { ++fired; });
        std::istringstream in(c.bytes);
        try {
            filter.LoadFromStream(in);
            // Without this an accepted stream would skip the message comparison unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_EQ(fired, 0);
        EXPECT_EQ(filter.GetKernel(), (std::vector<std::int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
        EXPECT_EQ(filter.ScaleFactor(), 1);
    }
}

// A kernel of zeros yields no property at all. The data holds the values alone, 9 x 4 = 36 bytes
// without dimensions, so the reading filter needs the right shape beforehand; here both have the
// default 3 x 3.
TEST(TCustomFilterStream, KernelPropertyIsWrittenOnlyWhenSomeValueIsNonZero) {
    TCustomFilter filter;
    EXPECT_FALSE(filter.WriteKernelProperty().has_value());
    filter.SetKernels(1, 3, 2, -2);
    const auto data = filter.WriteKernelProperty();
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->size(), 36u);

    TCustomFilter copy;
    copy.ReadKernelProperty(*data);
    EXPECT_EQ(copy.GetKernel(), filter.GetKernel());
    // One byte short, and filled with ones, so a partly applied kernel would show in the
    // comparison below.
    const std::vector<std::uint8_t> wrong(35, 1);
    EXPECT_THROW_MSG(copy.ReadKernelProperty(wrong), EInvalidKernelData,
                     "The \"Kernel\" property holds 35 bytes; a kernel of 1 x 3 x 3 needs 36");
    EXPECT_EQ(copy.GetKernel(), filter.GetKernel());
}

} // namespace
} // namespace qv

/*
 * Runs TImageWork through filters, two-picture operators, blends and transforms, and checks the
 * output picture together with the order of events. A run logs begin, then success or fail, then
 * end; when an exception leaves the run, begin and end are logged without either result. A refused
 * or failed filter run keeps the previous output. Operators and blends are checked on one-pixel
 * pictures whose red value can be worked out by hand.
 */
#include "FilterTestSupport.h"
#include "core/filters/FixedKernelFilters.h"
#include "core/filters/TCustomFilter.h"
#include "core/filters/TImageWork.h"

namespace qv {
namespace {

/// A component whose events are written into one log.
struct TLoggedWork {
    TImageWork work;
    std::vector<std::string> log;
    // The handlers capture this, so a logged object has to stay where it was built; a copied
    // handler would still write to the first object's log.
    TLoggedWork() {
        work.OnProcessBegin = [this](TPersistent*) { log.push_back("begin"); };
        work.OnProcessSuccess = [this](TPersistent*) { log.push_back("success"); };
        work.OnProcessFail = [this](TPersistent*) { log.push_back("fail"); };
        work.OnProcessEnd = [this](TPersistent*) { log.push_back("end"); };
        work.OnFilterChange = [this](TPersistent*) { log.push_back("filter"); };
    }
};

TEST(TImageWork, FilterNameReplacesTheFilterOnce) {
    TLoggedWork w;
    EXPECT_EQ(w.work.FilterName(), "Custom");
    w.work.SetFilterName("Sobel Edge");
    EXPECT_EQ(w.work.FilterClass(), ClassOf<TSobelEdgeFilter>());
    // The lookup ignores case, so this name selects the filter already installed, and the unknown
    // name after it is ignored. Neither adds an event, which leaves one in the log.
    w.work.SetFilterName("sobel edge");
    w.work.SetFilterName("No Such Filter");
    EXPECT_EQ(w.work.FilterName(), "Sobel Edge");
    EXPECT_EQ(w.log, std::vector<std::string>{"filter"});
}

TEST(TImageWork, RunFrameEventsAndOutput) {
    TLoggedWork w;
    w.work.SetFilterName("Blur");
    w.log.clear();
    TBitmap picture = test::RandomBitmap(5, 4, pf24bit, 90);
    EXPECT_TRUE(w.work.ApplyFilter(&picture));
    EXPECT_EQ(w.log, (std::vector<std::string>{"begin", "success", "end"}));
    EXPECT_EQ(w.work.Output().PixelFormat(), pf32bit);
    EXPECT_EQ(w.work.Output().Width(), 5);
    const TBitmap kept = w.work.Output();
    w.log.clear();
    EXPECT_FALSE(w.work.ApplyFilter(nullptr));
    EXPECT_EQ(w.log, (std::vector<std::string>{"begin", "fail", "end"}));
    EXPECT_TRUE(test::SameBitmap(kept, w.work.Output()));
}

TEST(TImageWork, ErrorsPassAfterTheEndEventAndLeaveTheOutput) {
    TLoggedWork w;
    TBitmap picture = test::RandomBitmap(3, 3, pf24bit, 91);
    ASSERT_TRUE(w.work.ApplyFilter(&picture));
    const TBitmap kept = w.work.Output();
    // The component starts with the filter named Custom, so the cast works before any filter is
    // chosen. A scale factor of 0 then makes the next run divide by zero.
    dynamic_cast<TCustomFilter&>(w.work.Filter()).SetScaleFactor(0);
    w.log.clear();
    EXPECT_THROW((void)w.work.ApplyFilter(&picture), EDivByZero);
    EXPECT_EQ(w.log, (std::vector<std::string>{"begin", "end"}));
    EXPECT_TRUE(test::SameBitmap(kept, w.work.Output()));
}

TEST(TImageWork, ProgressCanCancelALongRun) {
    TImageWork work;
    work.SetFilterName("Median");
    TBitmap picture = test::RandomBitmap(20, 200, pf24bit, 92);
    const TBitmap original = picture;
    int calls = 0;
    work.OnProgress = [&](double fraction) {
        EXPECT_GT(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
        // The first call returns true and the second false, which cancels the run. A count of
        // exactly 2 shows that no progress is reported after the refusal.
        return ++calls < 2;
    };
    EXPECT_THROW_MSG((void)work.ApplyFilter(&picture), EAborted, "Operation aborted");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(work.Output().Empty());
    EXPECT_TRUE(test::SameBitmap(original, picture));
}

TEST(TImageWork, SetFilterCopiesAnotherClassAndFiresOnce) {
    TLoggedWork w;
    w.work.SetFilterName("Sobel Edge");
    w.log.clear();
    TCustomFilter mine;
    mine.SetKernel(1, 1, 2, std::vector<std::int32_t>{3, -1});
    w.work.SetFilter(mine);
    // Replacing the class and copying the kernel must together raise one event, not one for each
    // step.
    EXPECT_EQ(w.log, std::vector<std::string>{"filter"});
    auto& installed = dynamic_cast<TCustomFilter&>(w.work.Filter());
    // A separate object with an equal kernel means the component does not depend on the lifetime
    // of the local filter.
    EXPECT_NE(&installed, &mine);
    EXPECT_EQ(installed.GetKernel(), mine.GetKernel());
}

TBitmap OneRed(std::uint8_t red, TPixelFormat format = pf24bit) {
    TBitmap bitmap(1, 1, format);
    // Pixels are stored blue, green, red, so red is byte 2 at both 24 and 32 bits.
    bitmap.ScanLine(0)[2] = red;
    return bitmap;
}

TEST(TImageWork, OperatorsOnStatedValues) {
    struct TCase {
        const char* name;
        TImageOP op;
        int a;
        int b;
        int expected;
    };
    // Add clamps 300 to 255 and Sub clamps -100 to 0. For the bit operators, 0xF0 and 0x3C give
    // 0x30, inverted to 0xCF; 0xF0 or 0x0C gives 0xFC, inverted to 0x03; 0xF0 xor 0x3C gives 0xCC,
    // inverted to 0x33. Not ignores the second value: 255 - 55 = 200.
    const TCase cases[] = {
        {"Add", opADD, 200, 100, 255},        {"Sub", opSUB, 200, 100, 100},
        {"SubBelowZero", opSUB, 100, 200, 0}, {"Ave", opAVE, 200, 100, 150},
        {"Diff", opDIFF, 100, 200, 100},      {"Nand", opNAND, 0xF0, 0x3C, 0xCF},
        {"Nor", opNOR, 0xF0, 0x0C, 0x03},     {"Xnor", opXNOR, 0xF0, 0x3C, 0x33},
        {"Not", opNOT, 55, 0, 200},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImageWork work;
        TBitmap a = OneRed(static_cast<std::uint8_t>(c.a));
        TBitmap b = OneRed(static_cast<std::uint8_t>(c.b));
        ASSERT_TRUE(work.ApplyOperator(&a, c.op, &b));
        EXPECT_EQ(test::PixelOf(work.Output(), 0, 0).R, c.expected);
    }
}

TEST(TImageWork, OperatorAndBlendPreconditions) {
    TImageWork work;
    TBitmap a = OneRed(200);
    TBitmap wide(2, 1, pf24bit);
    EXPECT_TRUE(work.ApplyOperator(&a, opGRAY, nullptr));
    EXPECT_EQ(test::PixelOf(work.Output(), 0, 0).G, 60);
    EXPECT_FALSE(work.ApplyOperator(&a, opADD, nullptr));
    EXPECT_FALSE(work.ApplyOperator(&a, opADD, &wide));
    EXPECT_FALSE(work.ApplyBlend(&a, 0.5f, &wide, 0.5f));
    // A weight of 0 for the first picture excuses neither a size mismatch nor, in the next check,
    // a null first picture.
    EXPECT_FALSE(work.ApplyBlend(&a, 0.0f, &wide, 1.0f));
    EXPECT_FALSE(work.ApplyBlend(nullptr, 0.0f, &a, 1.0f));
}

TEST(TImageWork, BlendTruncatesAndClamps) {
    TImageWork work;
    TBitmap a = OneRed(200);
    TBitmap b = OneRed(101);
    // 100 + 50.5 = 150.5 is cut to 150, not rounded up. The later blends give 300, held at 255,
    // and -200 + 25.25, held at 0. A null second picture is accepted there with weight 0.
    ASSERT_TRUE(work.ApplyBlend(&a, 0.5f, &b, 0.5f));
    EXPECT_EQ(test::PixelOf(work.Output(), 0, 0).R, 150);
    ASSERT_TRUE(work.ApplyBlend(&a, 1.5f, nullptr, 0.0f));
    EXPECT_EQ(test::PixelOf(work.Output(), 0, 0).R, 255);
    ASSERT_TRUE(work.ApplyBlend(&a, -1.0f, &b, 0.25f));
    EXPECT_EQ(test::PixelOf(work.Output(), 0, 0).R, 0);
}

TEST(TImageWork, OperatorsRewriteA32BitFirstPictureOnly) {
    TImageWork work;
    TBitmap a24 = OneRed(10);
    TBitmap a32 = OneRed(10, pf32bit);
    TBitmap b = OneRed(20);
    ASSERT_TRUE(work.ApplyOperator(&a24, opADD, &b));
    ASSERT_TRUE(work.ApplyOperator(&a32, opADD, &b));
    EXPECT_EQ(a24.ScanLine(0)[2], 10);
    // The 32-bit picture is worked on in its own memory, so it receives 10 + 20 = 30 as well; the
    // 24-bit one was copied and keeps 10.
    EXPECT_EQ(a32.ScanLine(0)[2], 30);
}

TEST(TImageTransform, EmptyTransformCopiesAndAssignCopiesSettings) {
    TImageWork work;
    TBitmap picture = test::RandomBitmap(4, 3, pf24bit, 93);
    ASSERT_TRUE(work.ApplyTransform(&picture));
    EXPECT_TRUE(test::SameColours(test::ImageOf(picture), work.Output(), false));

    TImageTransform settings;
    settings.SetResample(rsBicubic);
    // An offset of one pixel to the right moves source pixel (0, 0) to (1, 0) and leaves column 0
    // with no red. A whole-pixel shift must give the exact colour even with bicubic resampling.
    settings.SetTransformations({{tkOffset, 1.0f, 0.0f, 0.0f}});
    int fired = 0;
    work.OnTransformChange = [&](TPersistent*) { ++fired; };
    work.SetTransform(settings);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(work.Transform().Resample(), rsBicubic);
    ASSERT_TRUE(work.ApplyTransform(&picture));
    EXPECT_EQ(test::PixelOf(work.Output(), 1, 0), test::PixelOf(picture, 0, 0));
    EXPECT_EQ(test::PixelOf(work.Output(), 0, 0).R, 0);
}

} // namespace
} // namespace qv

#include "FilterTestSupport.h"
#include "core/filters/FilterCatalogue.h"
#include "core/filters/FixedKernelFilters.h"
#include "core/filters/GaussianFilters.h"
#include "core/filters/NeighbourhoodFilters.h"
#include "core/filters/TCustomFilter.h"
#include "support/VectorPathNotes.h"

#include <algorithm>

namespace qv {
namespace {

TEST(FilterCatalogue, RegistersFortyOneNamesInOrder) {
    TFilterList list;
    FillFilterList(list);
    // The filter box of the Oil Painting Lab as the product documents it: these names, in this
    // order. Typed, stored and scripted filter choices name filters by them.
    const std::vector<std::string> expected = {"Custom",
                                               "Average",
                                               "Average More",
                                               "Blur",
                                               "Blur More",
                                               "Gaussian Blur",
                                               "Low Pass",
                                               "Smooth",
                                               "Smooth Circle",
                                               "Smooth Cone",
                                               "Smooth Pyramidal",
                                               "Sharpen",
                                               "Sharpen More",
                                               "Unsharp Mask",
                                               "High Pass",
                                               "Laplacian",
                                               "Edge",
                                               "Prewitt North South",
                                               "Prewitt South North",
                                               "Prewitt East West",
                                               "Prewitt West East",
                                               "Prewitt Edge",
                                               "Sobel North South",
                                               "Sobel South North",
                                               "Sobel East West",
                                               "Sobel West East",
                                               "Sobel Edge",
                                               "Line Mask Vertical",
                                               "Line Mask Horizontal",
                                               "Line Mask",
                                               "Emboss",
                                               "Emboss Color",
                                               "Mosaic",
                                               "Minimum",
                                               "Maximum",
                                               "Max Min",
                                               "Min Max",
                                               "Median",
                                               "Degrain Bright",
                                               "Degrain Dark",
                                               "Degrain"};
    ASSERT_EQ(list.Count(), 41);
    for (int i = 0; i < 41; ++i) {
        EXPECT_EQ(list[i].Name, expected[static_cast<std::size_t>(i)]);
        EXPECT_EQ(FilterDisplayName(list[i].Class->ClassName), list[i].Name);
        EXPECT_EQ(list[i].Class->Create(nullptr)->ClassType(), list[i].Class);
    }
    EXPECT_EQ(list.IndexOf("sobel EDGE"), 26);
    EXPECT_EQ(FilterDisplayName("TMaxMinFilter"), "Max Min");
}

// Every kernel filter of the catalogue against the plain rule, through its own kernel.
TEST(FilterCatalogue, KernelFiltersMatchTheRule) {
    test::NotePathRun(test::TPathFamily::Kernels);
    TFilterList list;
    FillFilterList(list);
    for (const auto& entry : list.Entries()) {
        auto filter = entry.Class->Create(nullptr);
        if (dynamic_cast<TWithoutKernelBaseFilter*>(filter.get()) != nullptr ||
            entry.Name == "Custom") {
            continue;
        }
        SCOPED_TRACE(entry.Name);
        TCustomFilter shape;
        shape.Assign(*filter);
        const auto values = shape.GetKernel();
        for (const auto& [w, h] : test::AwkwardSizes()) {
            const TBitmap source = test::RandomBitmap(w, h, pf24bit, 40);
            auto expected = test::RefConvolve(
                test::ImageOf(source), std::vector<int>(values.begin(), values.end()),
                shape.KernelCount(), shape.KernelWidth(), shape.KernelHeight(), shape.ScaleFactor(),
                shape.Bias(), shape.KernelMergeOp());
            if (entry.Name == "Emboss") {
                for (auto& p : expected.P) {
                    p.B = p.G = p.R = test::RefLuma(p);
                }
            }
            EXPECT_TRUE(test::SameColours(expected, test::Filtered(*filter, source), false));
        }
    }
}

TEST(FilterCatalogue, FlatColourFacts) {
    struct TCase {
        const char* name;
        int expected; // -1: the colour is kept
    };
    const TCase cases[] = {
        {"High Pass", 0},     {"Laplacian", 0},     {"Edge", 0},     {"Prewitt Edge", 0},
        {"Sobel Edge", 0},    {"Line Mask", 0},     {"Emboss", 127}, {"Sharpen", -1},
        {"Sharpen More", -1}, {"Emboss Color", -1}, {"Smooth", 233},
    };
    TFilterList list;
    FillFilterList(list);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = list[list.IndexOf(c.name)].Class->Create(nullptr);
        const TBitmap out = test::Filtered(*filter, test::Flat(6, 5, 255, 255, 255));
        const test::TPix p = test::PixelOf(out, 3, 2);
        const int want = c.expected < 0 ? 255 : c.expected;
        EXPECT_EQ(p.B, want);
        EXPECT_EQ(p.G, want);
        EXPECT_EQ(p.R, want);
    }
}

TEST(FilterCatalogue, SobelEdgeLightsBothSidesOfABoundary) {
    TBitmap source = test::Flat(6, 4, 0, 0, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 3; x < 6; ++x) {
            test::SetPixel(source, x, y, 255, 255, 255);
        }
    }
    TSobelEdgeFilter filter;
    const TBitmap out = test::Filtered(filter, source);
    // Worked out by hand: only columns 2 and 3 have the step inside their 3 x 3 neighbourhood,
    // where the east-west kernel gives 4 * 255, which the merge of the two kernels clamps to 255.
    const int expected[6] = {0, 0, 255, 255, 0, 0};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(test::PixelOf(out, x, 1).R, expected[x]) << "column " << x;
    }
}

enum class TSide {
    Above,
    Below,
    Left,
    Right
};

// An 8 x 8 picture, black but for the half on `bright`, which is grey 200.
TBitmap StepEdge(TSide bright) {
    TBitmap picture = test::Flat(8, 8, 0, 0, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool lit = (bright == TSide::Above && y < 4) ||
                             (bright == TSide::Below && y >= 4) ||
                             (bright == TSide::Left && x < 4) || (bright == TSide::Right && x >= 4);
            if (lit) {
                test::SetPixel(picture, x, y, 200, 200, 200);
            }
        }
    }
    return picture;
}

// The brightest red value, leaving out `margin` pixels along every border.
int Brightest(const TBitmap& picture, int margin = 0) {
    int brightest = 0;
    for (int y = margin; y < picture.Height() - margin; ++y) {
        for (int x = margin; x < picture.Width() - margin; ++x) {
            brightest = std::max(brightest, test::PixelOf(picture, x, y).R);
        }
    }
    return brightest;
}

// Each directional kernel answers a step edge from one side only, and the opposite edge not at
// all. The convolution test above takes each kernel from the filter itself, so a kernel with its
// rows or columns swapped would pass it; this one fails. The sides follow from the kernels' signs
// (the first row is the row above the pixel, the first column the left one): North South and
// East West have their positive values above and on the left.
TEST(FilterCatalogue, DirectionalKernelsAnswerTheEdgeOfTheirDirectionOnly) {
    struct TCase {
        const char* name;
        TSide answered;
        TSide ignored;
    };
    const TCase cases[] = {
        {"Prewitt North South", TSide::Above, TSide::Below},
        {"Prewitt South North", TSide::Below, TSide::Above},
        {"Prewitt East West", TSide::Left, TSide::Right},
        {"Prewitt West East", TSide::Right, TSide::Left},
        {"Sobel North South", TSide::Above, TSide::Below},
        {"Sobel South North", TSide::Below, TSide::Above},
        {"Sobel East West", TSide::Left, TSide::Right},
        {"Sobel West East", TSide::Right, TSide::Left},
    };
    TFilterList list;
    FillFilterList(list);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = list[list.IndexOf(c.name)].Class->Create(nullptr);
        EXPECT_EQ(Brightest(test::Filtered(*filter, StepEdge(c.answered))), 255);
        EXPECT_EQ(Brightest(test::Filtered(*filter, StepEdge(c.ignored))), 0);
    }
}

// The line masks: a one-pixel line across the picture lights the mask of its direction only
// (away from the borders, where the line's ends are seen as ends).
TEST(FilterCatalogue, LineMasksAnswerLinesOfTheirDirectionOnly) {
    TBitmap vertical = test::Flat(7, 7, 0, 0, 0);
    TBitmap horizontal = test::Flat(7, 7, 0, 0, 0);
    for (int i = 0; i < 7; ++i) {
        test::SetPixel(vertical, 3, i, 200, 200, 200);
        test::SetPixel(horizontal, i, 3, 200, 200, 200);
    }
    TLineMaskVerticalFilter verticalMask;
    TLineMaskHorizontalFilter horizontalMask;
    EXPECT_EQ(Brightest(test::Filtered(verticalMask, vertical), 1), 255);
    EXPECT_EQ(Brightest(test::Filtered(verticalMask, horizontal), 1), 0);
    EXPECT_EQ(Brightest(test::Filtered(horizontalMask, horizontal), 1), 255);
    EXPECT_EQ(Brightest(test::Filtered(horizontalMask, vertical), 1), 0);
}

TEST(TGaussianBlurFilter, StatedKernelsForRadii) {
    struct TCase {
        float radius;
        int side;
        int scale;
        std::vector<std::int32_t> values; // empty: only the size is stated
    };
    const TCase cases[] = {
        {0.5f, 3, 87, {1, 7, 1, 7, 55, 7, 1, 7, 1}},
        {1.0f, 5, 331, {1,  4, 7, 4,  1,  4,  20, 33, 20, 4, 7, 33, 55,
                        33, 7, 4, 20, 33, 20, 4,  1,  4,  7, 4, 1}},
        {2.0f, 11, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.radius);
        TGaussianBlurFilter filter;
        filter.SetRadius(c.radius);
        EXPECT_EQ(filter.KernelWidth(), c.side);
        EXPECT_EQ(filter.KernelHeight(), c.side);
        if (!c.values.empty()) {
            TCustomFilter copy;
            copy.Assign(filter);
            EXPECT_EQ(copy.GetKernel(), c.values);
            EXPECT_EQ(filter.ScaleFactor(), c.scale);
        }
    }
}

TEST(TGaussianBlurFilter, IgnoresRadiiThatAreNotPositiveAndRefusesOverflowingOnes) {
    TGaussianBlurFilter filter;
    int fired = 0;
    filter.SetOnChange([&](TPersistent*) { ++fired; });
    filter.SetRadius(0.0f);
    filter.SetRadius(-2.0f);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(filter.KernelWidth(), 5);
    for (const float tiny : {0.2f, 0.01f, 1e-30f}) {
        SCOPED_TRACE(tiny);
        EXPECT_THROW(filter.SetRadius(tiny), EInvalidOperation);
        EXPECT_EQ(filter.Radius(), 1.0f);
        EXPECT_EQ(filter.ScaleFactor(), 331);
    }
    filter.SetRadius(0.3f); // the smallest radii still in range are accepted
    EXPECT_EQ(filter.KernelWidth(), 3);
    EXPECT_EQ(fired, 1);
}

TEST(TUnsharpMaskFilter, CentreIsTwiceTheSumMinusTheBlurCentre) {
    TUnsharpMaskFilter filter;
    TCustomFilter copy;
    copy.Assign(filter);
    const auto values = copy.GetKernel();
    ASSERT_EQ(values.size(), 25u);
    EXPECT_EQ(values[12], 2 * 331 - 55);
    EXPECT_EQ(values[0], -1);
    EXPECT_EQ(filter.ScaleFactor(), 331);
}

TEST(TGaussianBlurFilter, AssignCopiesTheRadius) {
    TGaussianBlurFilter source;
    source.SetRadius(2.0f);
    TGaussianBlurFilter target;
    target.Assign(source);
    EXPECT_EQ(target.Radius(), 2.0f);
    EXPECT_EQ(target.KernelWidth(), 11);
}

} // namespace
} // namespace qv

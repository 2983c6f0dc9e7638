/*
 * Checks that filtering a picture a few rows at a time yields the same bytes as filtering it
 * whole. A list of filter settings is built first, leaving out filters that report no reach. For
 * each setting the whole result is taken once, then FilterInBands runs with several band heights,
 * its callbacks loading rows, handing them out and collecting the output. The same filter object
 * serves all these runs, so state left over from one run would show up in the next.
 */
#include "FilterTestSupport.h"
#include "core/filters/BandedFilter.h"
#include "core/filters/FilterCatalogue.h"
#include "core/filters/GaussianFilters.h"
#include "core/filters/TCustomFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

/// The whole picture's result as a bottom-up 24-bit BMP's pixel bytes.
std::vector<std::uint8_t> WholeResult(TImageBaseFilter& filter, const TBitmap& picture) {
    TBitmap output = test::Filtered(filter, picture);
    // The comparison is byte by byte, so the output is brought to 24 bits first, whatever format
    // the filter left it in.
    output.SetPixelFormat(pf24bit);
    return {output.Bits(), output.Bits() + output.SizeInBytes()};
}

/// The banded result, checking that every row asked for was among those loaded last.
std::vector<std::uint8_t> BandedResult(TImageBaseFilter& filter, const TBitmap& picture, int reach,
                                       int bandRows) {
    std::vector<std::uint8_t> bytes;
    // A count of 0 makes the window empty, so a row requested before the first load fails the
    // check.
    int loadedTop = 0;
    int loadedCount = 0;
    const bool filtered = FilterInBands(
        filter, picture.Width(), picture.Height(), reach,
        [&](int top, int count) {
            EXPECT_GE(top, 0);
            EXPECT_LE(top + count, picture.Height());
            loadedTop = top;
            loadedCount = count;
        },
        [&](int y) {
            EXPECT_TRUE(y >= loadedTop && y < loadedTop + loadedCount) << "row " << y;
            return picture.ScanLine(y);
        },
        [&](const std::uint8_t* data, std::size_t size) {
            // Chunks are joined in the order they arrive, so rows delivered in the wrong order or
            // without their padding make the comparison fail.
            bytes.insert(bytes.end(), data, data + size);
        },
        bandRows);
    EXPECT_TRUE(filtered);
    return bytes;
}

struct TSetting {
    std::string Label;
    std::unique_ptr<TImageBaseFilter> Filter;
};

/// Every registered filter that can run in bands with its defaults, the neighbourhood ones with
/// even and odd boxes, and a Gaussian wider than the bands.
std::vector<TSetting> BandableSettings() {
    std::vector<TSetting> settings;
    for (const TImageFilterClass filterClass : RegisteredFilterClasses()) {
        auto probe = filterClass->Create(nullptr);
        if (!BandReach(*probe)) {
            continue;
        }
        if (dynamic_cast<TWithoutKernelBaseFilter*>(probe.get()) != nullptr) {
            for (const std::uint16_t side : {1, 2, 3, 4, 7}) {
                // Each setting owns its filter, so every box side needs an object of its own; the
                // probe only answers what kind of filter this is.
                auto filter = filterClass->Create(nullptr);
                dynamic_cast<TWithoutKernelBaseFilter&>(*filter).SetSamplingBox(side);
                settings.push_back(
                    {std::string(filterClass->ClassName) + " box " + std::to_string(side),
                     std::move(filter)});
            }
            continue;
        }
        settings.push_back({filterClass->ClassName, std::move(probe)});
    }
    auto wide = std::make_unique<TGaussianBlurFilter>();
    wide->SetRadius(2.5f);
    settings.push_back({"Gaussian radius 2.5", std::move(wide)});
    auto custom = std::make_unique<TCustomFilter>();
    // Sixteen ones fill the 4 x 4 kernel. An even side has no middle row, so it cannot reach
    // equally far up and down.
    const std::vector<std::int32_t> ones(16, 1);
    custom->SetKernel(1, 4, 4, std::span<const std::int32_t>(ones));
    settings.push_back({"Custom 4 x 4", std::move(custom)});
    return settings;
}

TEST(BandedFilter, GivesTheWholePicturesBytesForEveryBandableFilter) {
    const std::vector<TSetting> settings = BandableSettings();
    // Without this floor the loops below would pass with little tested if BandReach turned most
    // filters away.
    ASSERT_GE(settings.size(), 30u);
    // Rows of 1, 5 and 37 pixels take 3, 15 and 111 bytes and are padded to 4, 16 and 112, so
    // padding is compared too.
    for (const auto& [width, height] : {std::pair{1, 9}, std::pair{5, 23}, std::pair{37, 41}}) {
        const TBitmap picture = test::RandomBitmap(width, height, pf24bit, 7);
        for (const TSetting& setting : settings) {
            const int reach = *BandReach(*setting.Filter);
            const std::vector<std::uint8_t> whole = WholeResult(*setting.Filter, picture);
            // None of the heights 9, 23 and 41 divides by 2 or 5, so a shorter remainder is left:
            // 23 rows in fives leave 3.
            for (const int bandRows : {1, 2, 5, 0}) {
                SCOPED_TRACE(setting.Label + ", " + std::to_string(width) + " x " +
                             std::to_string(height) + ", bands of " + std::to_string(bandRows));
                EXPECT_EQ(BandedResult(*setting.Filter, picture, reach, bandRows), whole);
            }
        }
    }
}

} // namespace
} // namespace qv

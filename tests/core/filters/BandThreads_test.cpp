// Every filter and effect gives the same bytes whether its rows are shared among threads or not.
#include "core/base/RowBands.h"
#include "core/effects/EffectList.h"
#include "core/filters/TCustomFilter.h"
#include "core/filters/TImageWork.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Runs each filter of the filter list and each effect over the same random picture twice, with the
// band thread count set first to 1 and then to 4, and expects identical bytes. Fixed seeds make
// the two inputs equal. The thread count outlives a test, so a guard object puts it back to 0 when
// the test body ends, even if a failed ASSERT returns early.
struct TThreadsRestored {
    ~TThreadsRestored() { SetBandThreads(0); }
};

// Heights across the band size and odd widths, so bands end inside the pictures and at their
// edges.
const std::pair<int, int> kSizes[] = {{37, 301}, {1, 150}, {130, 1}, {9, 129}};

TEST(BandThreads, FiltersGiveTheSameBytesOnOneThreadAndOnSeveral) {
    const TThreadsRestored restore;
    TImageWork names;
    for (const auto& entry : names.FilterList().Entries()) {
        for (const auto& [width, height] : kSizes) {
            SCOPED_TRACE(entry.Name + " " + std::to_string(width) + " x " + std::to_string(height));
            const TBitmap source = test::RandomBitmap(width, height, pf24bit, 7);
            TBitmap results[2];
            for (int run = 0; run < 2; ++run) {
                SetBandThreads(run == 0 ? 1 : 4);
                // A new work object for each run keeps the first run's output and settings out of
                // the second.
                TImageWork work;
                work.SetFilterName(entry.Name);
                if (entry.Name == "Custom") {
                    auto& custom = dynamic_cast<TCustomFilter&>(work.Filter());
                    custom.SetKernel(1, 3, 3,
                                     std::vector<std::int32_t>{1, -2, 3, 4, 5, -6, 7, 8, 9});
                }
                TBitmap picture = source;
                ASSERT_TRUE(work.ApplyFilter(&picture));
                results[run] = work.TakeOutput();
            }
            EXPECT_TRUE(test::SameBitmap(results[0], results[1]));
        }
    }
}

TEST(BandThreads, EffectsGiveTheSameBytesOnOneThreadAndOnSeveral) {
    const TThreadsRestored restore;
    const TSettings settings;
    for (int index = 0; index < static_cast<int>(EffectEntries().size()); ++index) {
        for (const auto& [width, height] : kSizes) {
            SCOPED_TRACE(std::string(EffectEntries()[static_cast<std::size_t>(index)].CliName) +
                         " " + std::to_string(width) + " x " + std::to_string(height));
            TBitmap results[2];
            for (int run = 0; run < 2; ++run) {
                SetBandThreads(run == 0 ? 1 : 4);
                // The effect changes the bitmap in place, so each run builds its input again from
                // seed 11. The factor 97 makes rows long: 37 becomes 3589 pixels, while the trace
                // still prints 37.
                results[run] = test::RandomBitmap(width * 97, height, pf24bit, 11);
                ApplyEffect(index, settings, results[run]);
            }
            EXPECT_TRUE(test::SameBitmap(results[0], results[1]));
        }
    }
}

} // namespace
} // namespace qv

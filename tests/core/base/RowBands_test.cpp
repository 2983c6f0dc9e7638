/*
 * Checks how ForEachRowBand splits rows into bands, reports progress and passes on exceptions,
 * with 1, 2 and 4 threads. The fixture sets the thread count before each test and sets it to 0
 * afterwards, because the setting lives outside the fixture and would carry over into later tests.
 * Band callbacks may run at the same time, so they count in atomics. Report callbacks write to a
 * plain vector and a plain int, so the tests rely on reports never overlapping.
 */
#include "core/base/RowBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace qv {
namespace {

class RowBands : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SetBandThreads(GetParam()); }
    void TearDown() override { SetBandThreads(0); }
};

TEST_P(RowBands, EveryRowOnceAndTheLastReportSaysAll) {
    for (const auto& rowsAndBand : std::vector<std::pair<int, int>>{
             {1, 1}, {1, 64}, {7, 3}, {64, 64}, {65, 64}, {1000, 1}, {333, 17}}) {
        // Plain locals, not a structured binding: the lambdas below capture them, which clang 14
        // refuses for a binding.
        const int rows = rowsAndBand.first;
        const int band = rowsAndBand.second;
        std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
        std::vector<int> reports;
        ForEachRowBand(
            rows, band,
            [&](int first, int last) {
                // The band size is an upper limit and last is exclusive, so 65 rows in bands of 64
                // may leave a band of one row.
                EXPECT_LE(last - first, band);
                for (int y = first; y < last; ++y) {
                    seen[static_cast<std::size_t>(y)].fetch_add(1);
                }
            },
            [&](int done) { reports.push_back(done); });
        for (const auto& count : seen) {
            // A skipped row would show 0 here, a row handed out twice 2.
            ASSERT_EQ(count.load(), 1);
        }
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), rows);
        for (std::size_t i = 1; i < reports.size(); ++i) {
            // Equal neighbours pass; only a count that goes backwards fails.
            EXPECT_LE(reports[i - 1], reports[i]);
        }
    }
}

TEST_P(RowBands, AStopFromTheReportEndsTheWorkAndReachesTheCaller) {
    std::atomic<int> bands{0};
    int reports = 0;
    EXPECT_THROW(ForEachRowBand(
                     10000, 1, [&](int, int) { bands.fetch_add(1); },
                     [&](int) {
                         if (++reports == 1) {
                             throw std::runtime_error("stop");
                         }
                     }),
                 std::runtime_error);
    EXPECT_EQ(reports, 1);
    // One thread gives an exact count: one band of one row, its report, the throw. With more
    // threads other bands may have run before the stop, so no number is checked.
    if (GetParam() == 1) {
        EXPECT_EQ(bands.load(), 1);
    }
}

TEST_P(RowBands, AFailingBandReachesTheCallerAndANestedCallStillWorks) {
    EXPECT_THROW(ForEachRowBand(100, 5,
                                [](int first, int) {
                                    // Needs a band that starts at exactly 50, which bands of 5
                                    // counted from 0 give.
                                    if (first == 50) {
                                        throw std::logic_error("band");
                                    }
                                }),
                 std::logic_error);
    std::atomic<int> inner{0};
    // Four outer bands with three inner ones each make 12. It runs after the failed call, so it
    // also shows that the exception left the band code usable.
    ForEachRowBand(4, 1, [&](int, int) { ForEachRowBand(3, 1, [&](int, int) { ++inner; }); });
    EXPECT_EQ(inner.load(), 12);
}

INSTANTIATE_TEST_SUITE_P(Threads, RowBands, ::testing::Values(1, 2, 4));

} // namespace
} // namespace qv

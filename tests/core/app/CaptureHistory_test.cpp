/*
 * Checks a folder of numbered PNG captures, from the file names up to the class that writes, lists
 * and removes the files. The number in a name carries the order: it decides which capture is
 * newest, which ones are pruned and which number comes next. The name functions are tested without
 * a disk. The tests that write pictures first check for PNG support and then work in a temporary
 * folder of their own.
 */
#include "core/app/CaptureHistory.h"
#include "core/image/PictureFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

// The history keeps PNG files; a build without libpng cannot write them.
#define QV_REQUIRE_PNG()                                                                           \
    do {                                                                                           \
        if (!QV_WITH_PNG) {                                                                        \
            GTEST_SKIP() << "PNG files are not available in this build";                           \
        }                                                                                          \
    } while (false)

// Three pixels of three bytes make the 9 bytes of a row. One shade fills the whole picture, so a
// picture read back shows which capture it was.
TBitmap Picture(std::uint8_t shade) {
    TBitmap picture(3, 2);
    for (int y = 0; y < 2; ++y) {
        std::fill_n(picture.ScanLine(y), 9, shade);
    }
    return picture;
}

TEST(CaptureHistory, FileNamesCarryARisingNumberAndForeignNamesAreNotOurs) {
    EXPECT_EQ(HistoryFileName(42), "capture-000000000042.png");
    EXPECT_EQ(HistoryNumberOf("capture-000000000042.png"), 42U);
    // Each name misses the pattern in one way, such as too few digits, a letter among them or an
    // extension in capitals. The one with a plus sign still has twelve characters in the number's
    // place, so counting them is not enough.
    for (const char* foreign :
         {"capture-42.png", "capture-00000000004x.png", "capture-000000000042.PNG",
          "photo-000000000042.png", "capture-+00000000042.png", "notes.txt", ""}) {
        EXPECT_EQ(HistoryNumberOf(foreign), std::nullopt) << foreign;
    }
}

TEST(CaptureHistory, PruningKeepsTheNewestByNumberAndIgnoresForeignFiles) {
    // The numbers are out of order on purpose. With a limit of 2, 100 and 11 stay, and 9 and 10
    // are returned, oldest first.
    const std::vector<std::string> names = {HistoryFileName(10), "notes.txt", HistoryFileName(9),
                                            HistoryFileName(100), HistoryFileName(11)};
    EXPECT_EQ(HistoryNamesToPrune(names, 2),
              (std::vector<std::string>{HistoryFileName(9), HistoryFileName(10)}));
    // Only four of the five names belong to the history; counting notes.txt would make one too
    // many and prune 9.
    EXPECT_TRUE(HistoryNamesToPrune(names, 4).empty());
    // Here a limit of 0 selects every capture. TCaptureHistory with the same limit deletes
    // nothing, as a later test shows.
    EXPECT_EQ(HistoryNamesToPrune(names, 0).size(), 4U);
}

TEST(CaptureHistory, AddKeepsTheLimitNewestFirstAndReadsBack) {
    QV_REQUIRE_PNG();
    test::TTempFolder folder;
    TCaptureHistory history(fs::path(folder.Path()) / "history", 3);
    EXPECT_TRUE(history.Entries().empty()); // the folder does not exist yet
    std::vector<fs::path> added;
    // Five captures against a limit of 3: the fourth pushes out the first, and the fifth the
    // second.
    for (std::uint8_t shade = 1; shade <= 5; ++shade) {
        added.push_back(history.Add(Picture(shade)).value());
    }
    const std::vector<fs::path> entries = history.Entries();
    // An assertion that stops the test, since front() and back() below need a list that is not
    // empty.
    ASSERT_EQ(entries, (std::vector<fs::path>{added[4], added[3], added[2]}));
    EXPECT_FALSE(fs::exists(added[0]));
    EXPECT_FALSE(fs::exists(added[1]));
    EXPECT_EQ(LoadPictureFile(entries.front()), Picture(5));
    EXPECT_EQ(LoadPictureFile(entries.back()), Picture(3));
    // Numbers keep rising after the oldest went, so the order survives a restart.
    TCaptureHistory again(history.Folder(), 3);
    // A second object on the same folder has only the files to go by, so the next number must come
    // from the highest one present.
    const fs::path next = again.Add(Picture(6)).value();
    EXPECT_EQ(again.Entries().front(), next);
}

TEST(CaptureHistory, ZeroKeepsNothingAndRemovalTouchesOnlyTheHistorysFiles) {
    QV_REQUIRE_PNG();
    test::TTempFolder folder;
    const fs::path where = fs::path(folder.Path()) / "history";
    TCaptureHistory history(where, 2);
    const fs::path first = history.Add(Picture(1)).value();
    const fs::path second = history.Add(Picture(2)).value();
    std::ofstream(where / "notes.txt") << "mine";

    TCaptureHistory off(where, 0);
    // No value means that the history is off; a write that fails throws instead, as the last test
    // shows.
    EXPECT_EQ(off.Add(Picture(3)), std::nullopt);
    EXPECT_EQ(off.Entries().size(), 2U); // turning it off removes nothing

    // Of these three calls only the last may delete anything: the first names a foreign file, the
    // second a path outside the folder.
    history.Remove(where / "notes.txt");
    history.Remove(fs::path(folder.Path()) / HistoryFileName(1)); // not in the history's folder
    history.Remove(second);
    EXPECT_EQ(history.Entries(), std::vector<fs::path>{first});
    history.RemoveAll();
    EXPECT_TRUE(history.Entries().empty());
    EXPECT_TRUE(fs::exists(where / "notes.txt"));
}

TEST(CaptureHistory, AFileThatCannotBeWrittenThrowsAndLeavesTheRest) {
    QV_REQUIRE_PNG();
    test::TTempFolder folder;
    const fs::path where = fs::path(folder.Path()) / "history";
    TCaptureHistory history(where, 5);
    const fs::path first = history.Add(Picture(1)).value();
    // The next name is taken by a folder: the write fails, the history stays.
    fs::create_directories(where / HistoryFileName(2));
    EXPECT_ANY_THROW(history.Add(Picture(2)));
    // The folder bears a valid capture name, yet it is not listed as an entry.
    EXPECT_EQ(history.Entries(), std::vector<fs::path>{first});
}

} // namespace
} // namespace qv

/*
 * Checks that the screen-cast token survives in an ini file without disturbing the rest of it.
 * Reading gives an empty string when there is no token or the file cannot be read, and writing
 * reports failure as false, so neither needs a handler in the caller.
 */
#include "core/capture/MagnifierSettings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv {
namespace {

// Binary mode keeps every \r\n as it is on disk, so the comparisons cover line endings too.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MagnifierSettings, TokenIsKeptBesideWhateverElseTheFileHolds) {
    const test::TTempFolder folder;
    const std::string file = folder.File("peerglass.ini");
    EXPECT_EQ(ReadScreenCastToken(file), "");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // token is written.
    std::ofstream(file, std::ios::binary) << "; kept\r\n[Window]\r\nLeft=12\r\n";

    ASSERT_TRUE(WriteScreenCastToken(file, "4a1f-token"));
    EXPECT_EQ(ReadScreenCastToken(file), "4a1f-token");
    ASSERT_TRUE(WriteScreenCastToken(file, "second"));
    EXPECT_EQ(ReadScreenCastToken(file), "second");
    // The second token replaced the first in its section; the comment and the other section are
    // unchanged.
    EXPECT_EQ(Contents(file),
              "; kept\r\n[Window]\r\nLeft=12\r\n[ScreenCast]\r\nRestoreToken=second\r\n");
}

// The token comes from the desktop: one with a line break could add keys of its own.
TEST(MagnifierSettings, ATokenWithALineBreakIsNotStored) {
    const test::TTempFolder folder;
    const std::string file = folder.File("peerglass.ini");
    ASSERT_TRUE(WriteScreenCastToken(file, "good"));
    const std::string before = Contents(file);
    EXPECT_FALSE(WriteScreenCastToken(file, "bad\r\n[Window]\r\nLeft=-99999"));
    // A refused token must leave the file as it was, with the earlier token still readable.
    EXPECT_EQ(Contents(file), before);
    EXPECT_EQ(ReadScreenCastToken(file), "good");
}

TEST(MagnifierSettings, AnUnwritablePlaceIsAFalseNotAnError) {
    const test::TTempFolder folder;
    // The parent folder is not created here, so the file cannot be opened for writing.
    const std::string file = folder.File("missing-folder/peerglass.ini");
    EXPECT_FALSE(WriteScreenCastToken(file, "token"));
    EXPECT_EQ(ReadScreenCastToken(file), "");
    // A folder where the file should be cannot be read as one.
    std::filesystem::create_directory(folder.File("taken.ini"));
    EXPECT_EQ(ReadScreenCastToken(folder.File("taken.ini")), "");
    EXPECT_FALSE(WriteScreenCastToken(folder.File("taken.ini"), "token"));
}

} // namespace
} // namespace qv

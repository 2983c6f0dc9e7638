/*
 * Runs the convert command on files in a temporary folder and compares what it writes with what
 * the core's own encoder gives. Failures are told apart by exit status: 1 when the work itself
 * fails, 2 when the request is wrong.
 */
#include "core/base/FileIO.h"
#include "core/image/PictureFile.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

test::TProcessResult Cli(const std::vector<std::string>& arguments) {
    return test::RunProcess(QV_CLI, arguments);
}

TEST(ConvertCommand, WritesTheFormatTheOutputExtensionNames) {
    test::TTempFolder folder;
    const TBitmap picture = test::RandomBitmap(13, 7, pf24bit, 4);
    SavePictureFile(picture, folder.File("in.BMP"), TPictureFormat::Bmp);
    // The upper-case name checks that the extension is matched without regard to case.
    for (const char* name : {"out.png", "out.bmp", "OUT.JPEG"}) {
        const auto result = Cli({"convert", folder.File("in.BMP"), folder.File(name)});
        ASSERT_EQ(result.ExitCode, 0) << name << ": " << result.Err;
    }
    // Files are compared byte for byte, so the encoders must give the same bytes for the same
    // picture in both processes.
    EXPECT_EQ(ReadFileBytes(folder.File("out.png")), EncodePicture(picture, TPictureFormat::Png));
    EXPECT_EQ(ReadFileBytes(folder.File("out.bmp")), EncodePicture(picture, TPictureFormat::Bmp));
    EXPECT_EQ(ReadFileBytes(folder.File("OUT.JPEG")), EncodePicture(picture, TPictureFormat::Jpeg));
}

TEST(ConvertCommand, ABadPictureFailsWithAMessageAndLeavesTheOutputAlone) {
    test::TTempFolder folder;
    // The BMP signature is there, but four bytes cannot hold the headers that must follow it.
    WriteFileAtomically(folder.File("bad.bmp"), std::vector<std::uint8_t>{'B', 'M', 1, 2});
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    WriteFileAtomically(folder.File("out.png"), old);
    const auto result = Cli({"convert", folder.File("bad.bmp"), folder.File("out.png")});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Err.find("bad.bmp"), std::string::npos) << result.Err;
    EXPECT_EQ(ReadFileBytes(folder.File("out.png")), old);
}

TEST(ConvertCommand, UsageErrorsExitWithTwo) {
    test::TTempFolder folder;
    EXPECT_EQ(Cli({"convert", "only-one.png"}).ExitCode, 2);
    // Status 2 here means that the .gif output name is refused as a usage error.
    EXPECT_EQ(Cli({"convert", "a.png", folder.File("b.gif")}).ExitCode, 2);
}

} // namespace
} // namespace qv

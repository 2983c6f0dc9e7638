// quorvane-cli ocr: the text recognised in a picture on standard output. The words themselves
// are checked on rendered text in tests/ui/TextRecognition_test.cpp; here the command's frame.
#include "core/image/PictureFile.h"
#include "core/text/TextRecognition.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Runs the command-line program as a process of its own, so the tests judge it only by its exit
// code and its two output streams.
test::TProcessResult Cli(const std::vector<std::string>& arguments) {
    return test::RunProcess(QV_CLI, arguments);
}

TBitmap White(int width, int height) {
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        // Three bytes per pixel: a picture 40 wide gets 120 bytes of 255 in each of its rows.
        std::fill_n(picture.ScanLine(y), width * 3, 255);
    }
    return picture;
}

TEST(TextCommand, APictureWithoutTextPrintsNothingAndUnavailableLanguagesFail) {
    test::TTempFolder folder;
    SavePictureFile(White(40, 30), folder.File("plain.bmp"), TPictureFormat::Bmp);
    const auto plain = Cli({"ocr", folder.File("plain.bmp")});
    // Without recognition the command has to fail with 1 and say why. The test ends there, because
    // the checks below need a recogniser that works.
    if (!TextRecognitionAvailable()) {
        EXPECT_EQ(plain.ExitCode, 1);
        EXPECT_NE(plain.Err.find("not available in this build"), std::string::npos) << plain.Err;
        return;
    }
    EXPECT_EQ(plain.ExitCode, 0) << plain.Err;
    EXPECT_EQ(plain.Out, "");
    const auto missing = Cli({"ocr", folder.File("plain.bmp"), "--lang", "qqq"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Err.find("'qqq' is not installed"), std::string::npos) << missing.Err;
}

TEST(TextCommand, UsageErrorsExitWithTwo) {
    test::TTempFolder folder;
    SavePictureFile(White(4, 4), folder.File("plain.bmp"), TPictureFormat::Bmp);
    // In order: no picture, two pictures, an option without its value, and an unknown option. Only
    // the first entry spells out its type; the braced lists after it take theirs from it. Code 2
    // keeps these apart from code 1, which a well-formed command gives when it fails.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"ocr"},
          {"ocr", folder.File("plain.bmp"), folder.File("other.bmp")},
          {"ocr", folder.File("plain.bmp"), "--lang"},
          {"ocr", folder.File("plain.bmp"), "--language", "eng"}}) {
        EXPECT_EQ(Cli(arguments).ExitCode, 2) << arguments.size();
    }
}

} // namespace
} // namespace qv

#include "core/image/PictureFile.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace qv {
namespace {

test::TProcessResult Cli(const std::vector<std::string>& arguments) {
    return test::RunProcess(QV_CLI, arguments);
}

TEST(FilterCommands, ListsTheRegisteredNamesInOrder) {
    const auto result = Cli({"filters"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    std::istringstream lines(result.Out);
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        names.push_back(line);
    }
    ASSERT_EQ(names.size(), 41u);
    EXPECT_EQ(names.front(), "Custom");
    EXPECT_EQ(names[37], "Median");
    EXPECT_EQ(names.back(), "Degrain");
}

TEST(FilterCommands, FiltersAPictureByNameInAnyCaseAs24Bit) {
    const test::TTempFolder folder;
    SavePictureFile(test::RandomBitmap(9, 7, pf24bit, 3), folder.File("in.bmp"),
                    TPictureFormat::Bmp);
    const auto result = Cli({"filter", "max min", folder.File("in.bmp"), folder.File("out.png"),
                             "--box", "5", "--hysteresis", "10"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const TBitmap out = LoadPictureFile(folder.File("out.png"));
    EXPECT_EQ(out.Width(), 9);
    EXPECT_EQ(out.PixelFormat(), pf24bit);
    const auto blurred = Cli(
        {"filter", "Gaussian Blur", folder.File("in.bmp"), folder.File("g.bmp"), "--radius", "2"});
    EXPECT_EQ(blurred.ExitCode, 0) << blurred.Err;
}

TEST(FilterCommands, RefusesBadRequestsWithoutWritingTheOutput) {
    const test::TTempFolder folder;
    SavePictureFile(test::RandomBitmap(4, 4, pf24bit, 4), folder.File("in.bmp"),
                    TPictureFormat::Bmp);
    struct TCase {
        const char* name = nullptr;
        std::vector<std::string> arguments;
        int exitCode = 0;
    };
    const std::string in = folder.File("in.bmp");
    const std::string out = folder.File("out.bmp");
    const TCase cases[] = {
        {"UnknownFilter", {"filter", "Sepia", in, out}, 2},
        {"BoxOnAKernelFilter", {"filter", "Blur", in, out, "--box", "3"}, 2},
        {"BoxOutOfRange", {"filter", "Median", in, out, "--box", "0"}, 2},
        {"RadiusNotANumber", {"filter", "Unsharp Mask", in, out, "--radius", "wide"}, 2},
        {"RadiusTooSmall", {"filter", "Gaussian Blur", in, out, "--radius", "0.05"}, 1},
        {"MissingInput", {"filter", "Blur", folder.File("none.bmp"), out}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Cli(c.arguments);
        EXPECT_EQ(result.ExitCode, c.exitCode) << result.Err;
        EXPECT_FALSE(result.Err.empty());
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace qv

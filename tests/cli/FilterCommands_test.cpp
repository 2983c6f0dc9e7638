/*
 * Runs the filters and filter commands as a child process and checks the names listed, the
 * pictures written and the refusals. The central test filters the same pixels into a BMP and into
 * a PNG and expects equal pictures, since the two outputs take different routes through the
 * program. TopDownBmp supplies the input in the other row order, so both routes are tried with
 * either layout.
 */
#include "core/base/FileIO.h"
#include "core/image/BmpFile.h"
#include "core/image/PictureFile.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // Checked with ASSERT because the lines below index into the list and would read past its end
    // if it were short.
    ASSERT_EQ(names.size(), 41u);
    EXPECT_EQ(names.front(), "Custom");
    EXPECT_EQ(names[37], "Median");
    EXPECT_EQ(names.back(), "Degrain");
}

TEST(FilterCommands, FiltersAPictureByNameInAnyCaseAs24Bit) {
    const test::TTempFolder folder;
    SavePictureFile(test::RandomBitmap(9, 7, pf24bit, 3), folder.File("in.bmp"),
                    TPictureFormat::Bmp);
    // The lower-case name must still find its filter. The output is PNG here and BMP in the second
    // run.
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

/// The same picture as a top-down BMP: rows from the top and a negative height.
std::vector<std::uint8_t> TopDownBmp(const TBitmap& picture) {
    std::vector<std::uint8_t> bytes = WriteBmp(picture);
    const std::size_t stride = picture.RowStride();
    // Pixel data starts after the 14-byte file header and the 40-byte info header.
    auto* rows = bytes.data() + 54;
    // Each pass swaps a row with its mirror image, so half the height is enough; going further
    // would swap the rows back. With an odd height the middle row stays where it is.
    for (int r = 0; r < picture.Height() / 2; ++r) {
        std::swap_ranges(rows + r * stride, rows + (r + 1) * stride,
                         rows + (picture.Height() - 1 - r) * stride);
    }
    // A negative height marks the rows as stored from the top down. The field is four bytes at
    // offset 22, lowest byte first: -150 is 0xFFFFFF6A and is stored as 6A FF FF FF. The cast to
    // unsigned makes the shifts work on that bit pattern.
    const std::int32_t height = -picture.Height();
    for (int i = 0; i < 4; ++i) {
        bytes[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
    }
    return bytes;
}

TEST(FilterCommands, WritesABmpFromABmpAsTheWholePictureWouldBe) {
    // BMP to BMP goes band by band for the filters that allow it; a PNG output takes the whole
    // picture, so the two files must hold the same pixels, either way up of the input.
    const test::TTempFolder folder;
    // A row of 37 pixels takes 111 bytes and is padded to 112, so a mistake in the row stride
    // would show as slanted or wrong pixels.
    const TBitmap picture = test::RandomBitmap(37, 150, pf24bit, 5);
    SavePictureFile(picture, folder.File("up.bmp"), TPictureFormat::Bmp);
    WriteFileAtomically(folder.File("down.bmp"), TopDownBmp(picture));
    const std::vector<std::vector<std::string>> filters = {{"Low Pass"},
                                                           {"Gaussian Blur", "--radius", "2"},
                                                           {"Median", "--box", "4"},
                                                           {"Minimum"},
                                                           {"Maximum", "--box", "5"},
                                                           {"Emboss Color"},
                                                           {"Mosaic", "--box", "7"}};
    for (const auto& filter : filters) {
        for (const char* input : {"up.bmp", "down.bmp"}) {
            SCOPED_TRACE(filter[0] + " from " + input);
            std::vector<std::string> arguments = {"filter", filter[0], folder.File(input),
                                                  folder.File("out.bmp")};
            arguments.insert(arguments.end(), filter.begin() + 1, filter.end());
            const auto banded = Cli(arguments);
            ASSERT_EQ(banded.ExitCode, 0) << banded.Err;
            // Entry 3 is the output path, after the command, the filter name and the input.
            // Changing it alone keeps the filter options the same for both runs.
            arguments[3] = folder.File("out.png");
            const auto whole = Cli(arguments);
            ASSERT_EQ(whole.ExitCode, 0) << whole.Err;
            EXPECT_TRUE(test::SameBitmap(LoadPictureFile(folder.File("out.png")),
                                         LoadPictureFile(folder.File("out.bmp"))));
            // Equal pixels would not reveal stray bytes at the end, so the size is checked as
            // well: 54 + 112 * 150 = 16,854 bytes.
            EXPECT_EQ(std::filesystem::file_size(folder.File("out.bmp")),
                      54u + picture.SizeInBytes());
        }
    }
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
    // A 40 by 40 picture has rows of 120 bytes, so cutting 200 bytes removes the last stored row
    // and part of the one before. The headers stay whole and still promise 40 rows, which leaves
    // the fault to be found while reading pixels.
    std::vector<std::uint8_t> bytes = WriteBmp(test::RandomBitmap(40, 40, pf24bit, 4));
    bytes.resize(bytes.size() - 200);
    WriteFileAtomically(folder.File("short.bmp"), bytes);
    // Status 2 covers an unknown filter, an option the filter does not take, a box of 0 and a
    // radius that is no number. A radius of 0.05 is a number but too small, and gives 1 like the
    // unreadable inputs.
    const TCase cases[] = {
        {"UnknownFilter", {"filter", "Sepia", in, out}, 2},
        {"BoxOnAKernelFilter", {"filter", "Blur", in, out, "--box", "3"}, 2},
        {"BoxOutOfRange", {"filter", "Median", in, out, "--box", "0"}, 2},
        {"RadiusNotANumber", {"filter", "Unsharp Mask", in, out, "--radius", "wide"}, 2},
        {"RadiusTooSmall", {"filter", "Gaussian Blur", in, out, "--radius", "0.05"}, 1},
        {"MissingInput", {"filter", "Blur", folder.File("none.bmp"), out}, 1},
        {"TruncatedInput", {"filter", "Median", folder.File("short.bmp"), out}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Cli(c.arguments);
        EXPECT_EQ(result.ExitCode, c.exitCode) << result.Err;
        EXPECT_FALSE(result.Err.empty());
        // The output is never created beforehand, so its mere existence after a case means that
        // something was written.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

} // namespace
} // namespace qv

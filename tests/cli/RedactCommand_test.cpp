/*
 * Runs the redact command and checks that covered areas give nothing away about the picture
 * beneath. Two different random pictures go through the same boxes, and the outputs must agree
 * inside them. A second test gives malformed or misplaced boxes and expects an error and an
 * untouched output file.
 */
#include "core/base/FileIO.h"
#include "core/image/PictureFile.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

test::TProcessResult Cli(const std::vector<std::string>& arguments) {
    return test::RunProcess(QV_CLI, arguments);
}

TEST(RedactCommand, CoveredPixelsAreTheSameWhateverThePictureHeld) {
    test::TTempFolder folder;
    for (const char* style : {"solid", "mosaic"}) {
        std::vector<TBitmap> outputs;
        for (std::uint32_t seed : {1u, 2u}) {
            const std::string in = folder.File("in" + std::to_string(seed) + ".png");
            SavePictureFile(test::RandomBitmap(60, 40, pf24bit, seed), in, TPictureFormat::Png);
            // A box is x, y, width, height. The second one reaches past the 60 by 40 picture and
            // must be cut to the part inside, x from 50 to 59 and y from 30 to 39.
            std::vector<std::string> args{"redact", "--box", "5,6,20,10", "--box", "50,30,30,30"};
            if (std::strcmp(style, "mosaic") == 0) {
                args.emplace_back("--mosaic");
            }
            args.insert(args.end(), {in, folder.File("out.bmp")});
            const auto result = Cli(args);
            ASSERT_EQ(result.ExitCode, 0) << result.Err;
            outputs.push_back(LoadPictureFile(folder.File("out.bmp")));
        }
        const auto same = [&](int x, int y) {
            // A pixel of a 24-bit picture is three bytes, hence the 3 * x.
            return std::memcmp(outputs[0].ScanLine(y) + 3 * x, outputs[1].ScanLine(y) + 3 * x, 3) ==
                   0;
        };
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 60; ++x) {
                // The first box ends before x = 5 + 20 = 25 and y = 6 + 10 = 16. The second needs
                // no upper limits, as the loops stop at the picture's edge.
                const bool covered = (x >= 5 && x < 25 && y >= 6 && y < 16) || (x >= 50 && y >= 30);
                if (covered) {
                    ASSERT_TRUE(same(x, y)) << style << " at " << x << "," << y;
                }
            }
        }
        // This corner lies outside both boxes. It guards against a command that passes the test
        // above by blanking the whole picture.
        EXPECT_FALSE(same(0, 0)) << "uncovered pixels keep the picture";
    }
}

TEST(RedactCommand, BadBoxesAreRefusedAndLeaveTheOutputAlone) {
    test::TTempFolder folder;
    SavePictureFile(test::RandomBitmap(10, 10, pf24bit, 3), folder.File("in.bmp"),
                    TPictureFormat::Bmp);
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    WriteFileAtomically(folder.File("out.png"), old);
    struct TCase {
        std::vector<std::string> Box;
        int Exit;
    };
    // A box with missing, extra or non-numeric parts or a width of 0 is a usage error. The last
    // box is well formed but lies wholly outside the 10 by 10 picture, which gives 1 instead.
    const TCase cases[] = {
        {{}, 2},
        {{"--box", "1,2,3"}, 2},
        {{"--box", "1,2,3,4,5"}, 2},
        {{"--box", "1,2,0,4"}, 2},
        {{"--box", "a,2,3,4"}, 2},
        {{"--box"}, 2},
        {{"--box", "20,20,5,5"}, 1},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args{"redact"};
        args.insert(args.end(), c.Box.begin(), c.Box.end());
        args.insert(args.end(), {folder.File("in.bmp"), folder.File("out.png")});
        const auto result = Cli(args);
        EXPECT_EQ(result.ExitCode, c.Exit)
            << (c.Box.empty() ? "no box" : c.Box.back()) << ": " << result.Err;
        EXPECT_FALSE(result.Err.empty());
    }
    // Read once after the loop, since a write in any of the cases would have replaced the old
    // bytes.
    EXPECT_EQ(ReadFileBytes(folder.File("out.png")), old);
}

} // namespace
} // namespace qv

// quorvane-cli effect and script: the same results as the core on random pictures, the log, and
// the exit status and untouched output on errors.
#include "core/effects/EffectList.h"
#include "core/effects/EffectScript.h"
#include "core/image/PictureFile.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qv {
namespace {

using test::RunProcess;
using test::SameBitmap;

// Gives each test its own folder with a random input picture in it. Its 13 pixels make 39 bytes a
// row, one short of the four-byte boundary of BMP rows, so the padding is exercised too. The
// constructor body may call In() because the folder member has been built by then.
class EffectCommands : public ::testing::Test {
protected:
    EffectCommands()
        : fInput(test::RandomBitmap(13, 7, pf24bit, 77)) {
        SavePictureFile(fInput, In(), TPictureFormat::Bmp);
    }

    std::string In() const { return fFolder.File("in.bmp"); }
    std::string Out() const { return fFolder.File("out.bmp"); }
    std::string WriteScript(const std::string& text) const {
        std::string path = fFolder.File("script.qvn");
        // Binary mode keeps the line ends as the test wrote them. The stream is a temporary, so
        // the file is closed at the end of this statement, before the child process reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    test::TTempFolder fFolder;
    TBitmap fInput;
};

// The amount is left out of the command, so the program must fall back to the same value that a
// fresh TSettings holds. The index i picks both the command-line name and the core's effect, which
// ties the two orders together.
TEST_F(EffectCommands, EveryEffectWithItsDefaultAmountMatchesTheCore) {
    for (int i = 0; i < kEffectCount; ++i) {
        const std::string name(EffectEntries()[static_cast<std::size_t>(i)].CliName);
        const auto result = RunProcess(QV_CLI, {"effect", name, In(), Out()});
        ASSERT_EQ(result.ExitCode, 0) << name << ": " << result.Err;
        // ApplyEffect changes the bitmap in place, so each effect starts from a new copy of the
        // input.
        TBitmap expected = fInput;
        ApplyEffect(i, TSettings{}, expected);
        EXPECT_TRUE(SameBitmap(expected, LoadPictureFile(Out()))) << name;
    }
}

TEST_F(EffectCommands, AmountAndColoursReachTheEffect) {
    const struct {
        std::vector<std::string> Arguments;
        // Place of the effect in the core's list; it must belong to the name in Arguments, or the
        // expected picture comes from another effect.
        int Index = 0;
        TSettings Settings;
    } cases[] = {
        {{"sepia", "300"},
         0,
         [] {
             TSettings s;
             s.sepia_depth = 300;
             return s;
         }()},
        {{"relief", "-40"},
         8,
         [] {
             TSettings s;
             s.relief_amt = -40;
             return s;
         }()},
        {{"threshold", "90", "--light", "255", "--dark", "$FF0000"},
         10,
         [] {
             TSettings s;
             s.threshold_amt = 90;
             s.light_color = 255;
             // The command line gives this number as $FF0000, with $ marking hexadecimal, while
             // the light colour is given in plain decimal.
             s.dark_color = 0xFF0000;
             return s;
         }()},
    };
    for (const auto& c : cases) {
        // effect NAME AMOUNT IN OUT, then any options.
        std::vector<std::string> arguments = {"effect", c.Arguments[0], c.Arguments[1], In(),
                                              Out()};
        // The first two entries, name and amount, are already placed, so copying starts at the
        // third. Sepia and relief have no third entry and add nothing.
        arguments.insert(arguments.end(), c.Arguments.begin() + 2, c.Arguments.end());
        const auto result = RunProcess(QV_CLI, arguments);
        ASSERT_EQ(result.ExitCode, 0) << c.Arguments[0] << ": " << result.Err;
        TBitmap expected = fInput;
        ApplyEffect(c.Index, c.Settings, expected);
        EXPECT_TRUE(SameBitmap(expected, LoadPictureFile(Out()))) << c.Arguments[0];
    }
}

TEST_F(EffectCommands, UsageErrorsAndFailuresLeaveTheOutputAlone) {
    // The old content stands in the output path before the first case and is read back after the
    // last, so a write by any case in between would show.
    std::ofstream(Out(), std::ios::binary) << "old";
    const struct {
        std::vector<std::string> Arguments;
        int ExitCode = 0;
    } cases[] = {
        {{"effect", "blur", In(), Out()}, 2},
        {{"effect", "flaxen", "3", In(), Out()}, 2},
        {{"effect", "sepia", "lots", In(), Out()}, 2},
        {{"effect", "negative", In(), fFolder.File("out.gif")}, 2},
        {{"effect", "posterize", "0", In(), Out()}, 1},
        {{"effect", "negative", fFolder.File("missing.bmp"), Out()}, 1},
        {{"script", fFolder.File("missing.qvn"), In(), Out()}, 1},
    };
    // Status 2 goes with requests that are wrong as written, such as an unknown effect, an amount
    // that is no number or a .gif output. Status 1 goes with those that fail when carried out:
    // posterize takes 0 as a number but refuses its value, and missing files cannot be read.
    for (const auto& c : cases) {
        const auto result = RunProcess(QV_CLI, c.Arguments);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Arguments[1] << ": " << result.Err;
        EXPECT_FALSE(result.Err.empty());
        EXPECT_TRUE(result.Out.empty()) << c.Arguments[1];
    }
    std::ifstream in(Out(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST_F(EffectCommands, ScriptPrintsEachLineAndMatchesTheCore) {
    const std::string script =
        WriteScript("# warm look\r\nposterize, 40\r\nSepia,25\r\ngold\r\n!\r\n"
                    "negative\r\n");
    const auto result = RunProcess(QV_CLI, {"script", script, In(), Out()});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // The log repeats the lines as written, comment and capital letter included, but with plain
    // line feeds in place of the script's CR LF. It ends with "!", so the "negative" after that
    // line must not be reached.
    EXPECT_EQ(result.Out,
              std::string(kScriptSeparator) + "\n# warm look\nposterize, 40\nSepia,25\ngold\n!\n");
    TBitmap expected = fInput;
    RunScript(ReadScriptFile(script), expected, {});
    EXPECT_TRUE(SameBitmap(expected, LoadPictureFile(Out())));
}

// The second line reads as a name and an amount, and "see below" is no integer. The negative
// before it has run by then, so a missing output file shows that nothing is saved until the whole
// script has succeeded.
TEST_F(EffectCommands, ScriptErrorPrintsTheMessageAndWritesNothing) {
    const std::string script = WriteScript("negative\nnote, see below\nsepia,20\n");
    const auto result = RunProcess(QV_CLI, {"script", script, In(), Out()});
    EXPECT_EQ(result.ExitCode, 1);
    // The failing line is logged before its error is raised; the sepia line after it never
    // appears.
    EXPECT_EQ(result.Out, std::string(kScriptSeparator) + "\nnegative\nnote, see below\n");
    EXPECT_EQ(result.Err, "'see below' is not a valid integer value\n");
    EXPECT_FALSE(std::filesystem::exists(Out()));
}

} // namespace
} // namespace qv

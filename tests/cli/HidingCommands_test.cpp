/*
 * Runs the commands that hide a file in a bitmap and bring it back: hide and reveal without a key,
 * encode and decode with one. The fixture writes a random cover and a short secret text, and the
 * tests pass the resulting bitmap from one command to the next. The key tests follow a public key
 * through private-key to the key that decode needs. Failed runs are checked for status, message
 * and the absence of output.
 */
#include "core/base/FileIO.h"
#include "core/image/BmpFile.h"
#include "support/RunProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::RunProcess;

class HidingCommands : public testing::Test {
protected:
    void SetUp() override {
        WriteFileAtomically(cover, WriteBmp(test::RandomBitmap(64, 48, pf24bit, 1)));
        WriteFileAtomically(secret,
                            std::vector<std::uint8_t>(secretText.begin(), secretText.end()));
    }
    std::string Text(const std::string& path) const {
        const auto bytes = ReadFileBytes(path);
        return {bytes.begin(), bytes.end()};
    }

    // Declared first because members are initialised in order and the paths below are built from
    // it.
    test::TTempFolder folder;
    std::string cover = folder.File("cover.bmp");
    std::string secret = folder.File("secret.txt");
    std::string stego = folder.File("stego.bmp");
    std::string back = folder.File("back.txt");
    std::string secretText = "the treasure lies under the old oak\n";
};

TEST_F(HidingCommands, HideAndRevealRoundTrip) {
    const auto hidden = RunProcess(QV_CLI, {"hide", "--bits", "4", secret, cover, stego});
    ASSERT_EQ(hidden.ExitCode, 0) << hidden.Err;
    // Reveal is not told the number of bits, so hide's choice of 4 must be recoverable from the
    // bitmap itself.
    const auto revealed = RunProcess(QV_CLI, {"reveal", stego, back});
    ASSERT_EQ(revealed.ExitCode, 0) << revealed.Err;
    EXPECT_EQ(Text(back), secretText);
}

TEST_F(HidingCommands, RevealOfACleanBitmapFailsWithTheMessage) {
    // The random cover has some header value; whatever it is, no output may appear.
    const auto revealed = RunProcess(QV_CLI, {"reveal", cover, back});
    EXPECT_EQ(revealed.ExitCode, 1);
    EXPECT_NE(revealed.Err.find("This is probably caused by an image that doesn't contain any "
                                "hidden data."),
              std::string::npos)
        << revealed.Err;
    EXPECT_FALSE(fs::exists(back));
}

TEST_F(HidingCommands, EncodeAndDecodeWithKeysFromEverySource) {
    // The file ends in a line break, as text editors leave it. Decoding below works with a key
    // derived from "secret!" alone, so the break must not count as part of the key.
    WriteFileAtomically(folder.File("public.key"),
                        std::vector<std::uint8_t>{'s', 'e', 'c', 'r', 'e', 't', '!', '\n'});
    const auto encoded = RunProcess(QV_CLI, {"encode", "--key-file", folder.File("public.key"),
                                             "--bits", "2", secret, cover, stego});
    ASSERT_EQ(encoded.ExitCode, 0) << encoded.Err;

    // A key file named "-" means standard input, which RunProcess fills from its last argument.
    const auto derived = RunProcess(QV_CLI, {"private-key", "--key-file", "-"}, "secret!\n");
    ASSERT_EQ(derived.ExitCode, 0) << derived.Err;
    const auto sameDerived = RunProcess(QV_CLI, {"private-key", "secret!"});
    EXPECT_EQ(derived.Out, sameDerived.Out);
    // Cuts off the line break, so that the length check counts key characters and the key can be
    // passed as an argument.
    const std::string privateKey = derived.Out.substr(0, derived.Out.find('\n'));
    EXPECT_EQ(privateKey.size(), 20u); // 14 UTF-16 bytes give 4 * ceil(14 / 3) characters

    const auto decoded =
        RunProcess(QV_CLI, {"decode", "--key-file", "-", stego, back}, privateKey + "\n");
    ASSERT_EQ(decoded.ExitCode, 0) << decoded.Err;
    EXPECT_EQ(Text(back), secretText);

    // The same key given as an argument must decode the same bitmap as it did from standard input.
    const auto onCommandLine =
        RunProcess(QV_CLI, {"decode", "--private-key", privateKey, stego, back});
    EXPECT_EQ(onCommandLine.ExitCode, 0) << onCommandLine.Err;
    EXPECT_EQ(Text(back), secretText);
}

// Status 1 marks failures in the work, 2 a wrong command line. Keys of five characters are too
// short, while six get far enough for the unreadable file to be reported. The cover is too small
// for itself: 64 * 48 * 3 = 9,216 colour bytes at one bit each hold at most 1,152 bytes, and its
// file has 9,270.
TEST_F(HidingCommands, FailuresAndUsageErrors) {
    struct TCase {
        const char* Name = nullptr;
        std::vector<std::string> Arguments;
        std::string Input;
        int ExitCode = 0;
        std::string Message;
    };
    // clang-format off
    const TCase cases[] = {
        {"short public key", {"encode", "--public-key", "12345", secret, cover, stego}, "", 1,
         "Please enter a longer public key."},
        {"short private key", {"decode", "--private-key", "12345", cover, back}, "", 1,
         "Please enter a longer private key."},
        {"cover too small", {"hide", "--bits", "1", cover, cover, stego}, "", 1,
         "The image is not big enough to accommodate the file."},
        {"unreadable file", {"encode", "--public-key", "123456", folder.File("none"), cover, stego},
         "", 1, "An error occurred while processing the file."},
        {"no key and no terminal", {"decode", cover, back}, "", 2, "no key given"},
        {"two keys", {"encode", "--public-key", "123456", "--key-file", "-", secret, cover, stego},
         "", 2, "give the key once"},
        {"bits out of range", {"hide", "--bits", "9", secret, cover, stego}, "", 2, "1..8"},
        {"bits missing", {"hide", secret, cover, stego}, "", 2, "--bits N is required"},
        {"output not a bitmap", {"hide", "--bits", "1", secret, cover, folder.File("x.png")}, "",
         2, ".bmp"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Input is empty in these cases, so decode without a key finds none on standard input and
        // has no terminal to ask at.
        const auto result = RunProcess(QV_CLI, c.Arguments, c.Input);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
        // Only part of the message is looked for, so the text around it may change freely.
        EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
        EXPECT_FALSE(fs::exists(stego));
    }
}

TEST_F(HidingCommands, HelpWarnsThatCommandLineKeysAreVisible) {
    const auto help = RunProcess(QV_CLI, {"--help"});
    EXPECT_NE(help.Out.find("visible to other users"), std::string::npos) << help.Out;
}

} // namespace
} // namespace qv

/*
 * Exercises the round trip in which Encode encrypts a chosen file, hides the ciphertext in a
 * bitmap's pixels and writes its files under fixed names beside the chosen one, and Decode
 * extracts the data and decrypts it. Encode is given the public key, while Decode needs the text
 * that PrivateKeyOf derives from it. The tests work in a temporary folder held by the fixture, so
 * what lies on disk afterwards counts as much as the TStegResult returned. They also pin the order
 * of the checks, what a failure or cancel leaves behind, and the forms that take an explicit
 * output path.
 */
#include "core/base/FileIO.h"
#include "core/image/BmpFile.h"
#include "core/steg/StegCommands.h"
#include "core/steg/StegPayload.h"
#include "core/steg/UStegProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::RandomBitmap;
using test::SameBitmap;

// Eleven code units, above the minimum of six that ShortKeysChangeNothing probes, so the length
// check passes wherever this key is used.
const std::u16string PublicKey = u"open sesame";

// Googletest constructs a new fixture, and with it a new TTempFolder, for each test. Several tests
// rely on starting in an empty folder, because they check that it is still empty at the end.
class StegCommands : public testing::Test {
protected:
    fs::path Path(const char* name) const { return folder.File(name); }
    // fs::exists follows symbolic links and so answers for a link's target; the link test asks
    // symlink_status or is_symlink where the name itself matters.
    bool Exists(const char* name) const { return fs::exists(Path(name)); }
    void Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
        WriteFileAtomically(Path(name), bytes);
    }
    std::vector<std::uint8_t> Read(const char* name) const { return ReadFileBytes(Path(name)); }
    /// Decode as the window runs it: on the bitmap it has read from the file.
    TStegResult DecodeFile(const fs::path& bitmapFile, std::u16string_view key,
                           const TProgressFn& progress = {}) const {
        // The path still counts once the pixels are loaded: Decode places its result in that
        // folder and checks the file's name, as later tests show.
        return Decode(LoadBitmapFile(bitmapFile), bitmapFile, key, progress);
    }

    // Must stay declared before file: members are initialised in declaration order, and the
    // initialiser of file calls Path(), which uses folder.
    test::TTempFolder folder;
    // Only a path; nothing exists there until a test writes it. ShortKeysChangeNothing depends on
    // that absence.
    fs::path file = Path("notes.txt");
    // Twelve bytes, less than one 16-byte cipher block, so the small tests go through the rule for
    // a last partial block. With the 8-byte salt in front the hidden payload is 20 bytes.
    std::vector<std::uint8_t> secret{'m', 'e', 'e', 't', ' ', 'a', 't', ' ', 'n', 'o', 'o', 'n'};
};

TEST_F(StegCommands, EncodeThenDecodeWithThePrivateKeyRestoresTheFile) {
    Write("notes.txt", secret);
    // Starting from 32 bits makes the conversion observable: the image written must come out as
    // pf24bit and the result must carry the flag for the window.
    const TBitmap cover = RandomBitmap(40, 30, pf32bit, 3);
    const TStegResult encoded = Encode(file, cover, PublicKey, 3);
    ASSERT_TRUE(encoded.Succeeded()) << encoded.Message << " " << encoded.Detail;
    EXPECT_EQ(encoded.Box, TStegBox::None);
    EXPECT_EQ(encoded.File, Path(EncryptedImageName));
    // Success removes both working files. CapacityBoundaryThroughEncode shows the contrast, where
    // a failure in the hiding step leaves them in place.
    EXPECT_FALSE(Exists(EncryptedTextName));
    EXPECT_FALSE(Exists(SourceImageName));
    // The window's current image is to be left at 24 bits; the cover written carries the data.
    EXPECT_TRUE(encoded.CurrentImageTo24Bit);
    EXPECT_EQ(LoadBitmapFile(encoded.File).PixelFormat(), pf24bit);

    Write(EncryptedTextName, {1, 2, 3}); // a leftover working file is cleared by Decode
    const TStegResult decoded = DecodeFile(encoded.File, PrivateKeyOf(PublicKey));
    ASSERT_TRUE(decoded.Succeeded()) << decoded.Detail;
    EXPECT_EQ(decoded.File, Path(DecryptedName));
    EXPECT_EQ(Read(DecryptedName), secret);
    EXPECT_FALSE(Exists(EncryptedTextName));
}

// Decryption does not detect a wrong key. The output keeps the length of the original, 12 bytes
// here, and only its content differs, so Succeeded() says that the steps ran and not that the text
// is readable.
TEST_F(StegCommands, DecodeWithThePublicKeyReportsSuccessWithUnreadableBytes) {
    Write("notes.txt", secret);
    TBitmap current = RandomBitmap(20, 20, pf24bit, 4);
    ASSERT_TRUE(Encode(file, current, PublicKey, 1).Succeeded());
    const TStegResult decoded = DecodeFile(Path(EncryptedImageName), PublicKey);
    EXPECT_TRUE(decoded.Succeeded());
    EXPECT_EQ(Read(DecryptedName).size(), secret.size());
    EXPECT_NE(Read(DecryptedName), secret);
}

TEST_F(StegCommands, TwoEncodesDifferAndBothDecode) {
    Write("notes.txt", secret);
    TBitmap current = RandomBitmap(20, 20, pf24bit, 5);
    ASSERT_TRUE(Encode(file, current, PublicKey, 2).Succeeded());
    // Both runs write to the same fixed name, so the first image must be moved aside before the
    // second Encode replaces it.
    fs::rename(Path(EncryptedImageName), Path("first.bmp"));
    ASSERT_TRUE(Encode(file, current, PublicKey, 2).Succeeded());
    const auto first = ExtractBytes(LoadBitmapFile(Path("first.bmp")));
    const auto second = ExtractBytes(LoadBitmapFile(Path(EncryptedImageName)));
    // The extracted payload is the file plus its 8-byte salt, 12 + 8 = 20 bytes. A fresh salt for
    // each run is what makes the two payloads differ although file, cover and key are the same.
    EXPECT_EQ(first.size(), secret.size() + 8);
    EXPECT_NE(first, second);
    for (const char* name : {"first.bmp", EncryptedImageName}) {
        ASSERT_TRUE(DecodeFile(Path(name), PrivateKeyOf(PublicKey)).Succeeded());
        EXPECT_EQ(Read(DecryptedName), secret);
    }
}

// The key length is checked before anything else. The file notes.txt does not exist here and the
// bitmap has 32 bits, yet the outcomes name the short key and not a processing error or the wrong
// depth.
TEST_F(StegCommands, ShortKeysChangeNothing) {
    const TBitmap current = RandomBitmap(20, 20, pf32bit, 6);
    // Encode works on its own copy; what reaches the window's image is the 24-bit flag.
    const TStegResult encoded = Encode(file, current, u"12345", 1);
    EXPECT_EQ(encoded.Outcome, TStegOutcome::PublicKeyTooShort);
    EXPECT_EQ(encoded.Box, TStegBox::Information);
    EXPECT_EQ(encoded.Message, MsgLongerPublicKey);
    EXPECT_FALSE(encoded.CurrentImageTo24Bit);
    const TStegResult decoded = Decode(current, Path("any.bmp"), u"12345");
    EXPECT_EQ(decoded.Outcome, TStegOutcome::PrivateKeyTooShort);
    EXPECT_EQ(decoded.Message, MsgLongerPrivateKey);
    // A directory_iterator equals the default-constructed end iterator only when the folder has no
    // entries, so this asserts that neither command wrote a file.
    EXPECT_EQ(fs::directory_iterator(folder.Path()), fs::directory_iterator());
    EXPECT_TRUE(CheckPublicKey(u"123456").Succeeded());
    EXPECT_TRUE(CheckPrivateKey(u"123456").Succeeded());
}

TEST_F(StegCommands, CapacityBoundaryThroughEncode) {
    // 8 * (N + 8) + 33 <= 3 * n * (W * H - 1): with W = 10, H = 9, n = 2 there are 534
    // positions; N = 54 needs 529, N = 55 would need 537.
    TBitmap current = RandomBitmap(10, 9, pf24bit, 7);
    Write("notes.txt", std::vector<std::uint8_t>(54, 'a'));
    ASSERT_TRUE(Encode(file, current, PublicKey, 2).Succeeded());
    // Clears the image of the run that fitted; otherwise the last check of this test would find it
    // and say nothing about the run that failed.
    fs::remove(Path(EncryptedImageName));

    Write("notes.txt", std::vector<std::uint8_t>(55, 'a'));
    const TStegResult tooBig = Encode(file, current, PublicKey, 2);
    EXPECT_EQ(tooBig.Outcome, TStegOutcome::HidingFailed);
    EXPECT_TRUE(tooBig.CurrentImageTo24Bit) << "the hiding phase had begun";
    EXPECT_EQ(tooBig.Box, TStegBox::Error);
    EXPECT_EQ(tooBig.Message, MsgImageTooSmall);
    // Encryption had finished when the size check refused, so the ciphertext of 55 bytes plus the
    // 8-byte salt stays on disk, as does the unchanged source image.
    EXPECT_EQ(Read(EncryptedTextName).size(), 55u + 8u);
    EXPECT_TRUE(SameBitmap(current, LoadBitmapFile(Path(SourceImageName))));
    EXPECT_FALSE(Exists(EncryptedImageName));
}

// The input is read before the conversion to 24 bits and before any working file is written, so a
// missing file leaves the folder empty and the current image's depth alone.
TEST_F(StegCommands, EncodeOfAnUnreadableFileIsAProcessingError) {
    TBitmap current = RandomBitmap(20, 20, pf32bit, 8);
    const TStegResult encoded = Encode(Path("missing.txt"), current, PublicKey, 1);
    EXPECT_EQ(encoded.Outcome, TStegOutcome::ProcessingFailed);
    EXPECT_EQ(encoded.Message, MsgProcessingError);
    EXPECT_FALSE(encoded.Detail.empty());
    EXPECT_FALSE(encoded.CurrentImageTo24Bit) << "converted although encryption failed";
    EXPECT_EQ(fs::directory_iterator(folder.Path()), fs::directory_iterator());
}

// The depth check precedes the clean-up of working files. A leftover ciphertext file therefore
// survives this outcome, unlike the processing failures in the next test.
TEST_F(StegCommands, DecodeOfABitmapThatIsNot24BitWritesNothing) {
    WriteFileAtomically(Path("deep.bmp"), WriteBmp(RandomBitmap(8, 8, pf32bit, 9)));
    Write(EncryptedTextName, {1});
    const TStegResult decoded = DecodeFile(Path("deep.bmp"), u"private");
    EXPECT_EQ(decoded.Outcome, TStegOutcome::BitmapNot24Bit);
    EXPECT_EQ(decoded.Message, "The selected bitmap is not 24-bit.\r\nIt was not created with "
                               "Quorvane.");
    EXPECT_FALSE(Exists(DecryptedName));
    EXPECT_TRUE(Exists(EncryptedTextName)) << "the working-file clean-up does not run here";
}

TEST_F(StegCommands, DecodeFailuresAreProcessingErrorsAndKeepTheEarlierResult) {
    TBitmap shortPayload = RandomBitmap(20, 20, pf24bit, 10);
    // Seven bytes are one short of the salt, so extraction works and the decryption step is what
    // fails.
    EmbedBytes(shortPayload, std::vector<std::uint8_t>(7, 1), 1);
    TBitmap noData = RandomBitmap(20, 20, pf24bit, 11);
    // Clears the two low bits of the first byte and the lowest bit of each of the next two, so the
    // header reads as zero whatever the random pixels held.
    noData.ScanLine(0)[0] &= 0xFC; // header value 0
    noData.ScanLine(0)[1] &= 0xFE;
    noData.ScanLine(0)[2] &= 0xFE;
    WriteFileAtomically(Path("short.bmp"), WriteBmp(shortPayload));
    WriteFileAtomically(Path("plain.bmp"), WriteBmp(noData));
    Write(DecryptedName, secret);
    for (const char* name : {"short.bmp", "plain.bmp"}) {
        SCOPED_TRACE(name);
        // Written anew on each pass because the Decode before it has deleted the file; without
        // this the clean-up would be tested only once.
        Write(EncryptedTextName, {1});
        const TStegResult decoded = DecodeFile(Path(name), u"private");
        EXPECT_EQ(decoded.Outcome, TStegOutcome::ProcessingFailed);
        EXPECT_EQ(decoded.Box, TStegBox::Error);
        EXPECT_EQ(decoded.Message, MsgProcessingError);
        EXPECT_FALSE(Exists(EncryptedTextName));
        EXPECT_EQ(Read(DecryptedName), secret);
    }
    // The command line reads the file itself: one that is no bitmap, or none, fails the same way.
    Write("broken.bmp", {'B', 'M', 0, 1});
    // The output path is the earlier result itself, so these cases also show that a failed read
    // does not truncate or replace an existing output file.
    for (const char* name : {"broken.bmp", "missing.bmp"}) {
        SCOPED_TRACE(name);
        const TStegResult decoded = DecodeToFile(Path(name), u"private", Path(DecryptedName));
        EXPECT_EQ(decoded.Outcome, TStegOutcome::ProcessingFailed);
        EXPECT_EQ(decoded.Message, MsgProcessingError);
        EXPECT_FALSE(decoded.Detail.empty());
        EXPECT_EQ(Read(DecryptedName), secret);
    }
}

#ifndef _WIN32
// The window opens Decode's result as a document. An earlier executable "decrypted_maybe.txt"
// (planted beside the bitmap, or any file from FAT media) must not make the result runnable, and
// a link planted at that name must not redirect it; Encode's working files likewise.
TEST_F(StegCommands, ResultsAreNeverExecutableAndNeverWrittenThroughALink) {
    Write("notes.txt", secret);
    fs::create_directory(Path("elsewhere"));
    const std::vector<std::uint8_t> victim{'v'};
    Write("elsewhere/victim", victim);
    // The link occupies the name of a file that Encode writes on its way. Writing through it would
    // change the victim, so the step must replace the link instead.
    fs::create_symlink(Path("elsewhere/victim"), Path(SourceImageName));
    ASSERT_TRUE(Encode(file, RandomBitmap(20, 20, pf24bit, 6), PublicKey, 1).Succeeded());
    EXPECT_EQ(Read("elsewhere/victim"), victim);
    // symlink_status does not follow the link. Looking at the target would report that the victim
    // exists even after the link has been removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path(SourceImageName))));

    Write(DecryptedName, {'#', '!'});
    // Octal 0755 has the execute bits set. The result must come out as 0644, so the mode of the
    // file being replaced is not carried over.
    fs::permissions(Path(DecryptedName), fs::perms(0755));
    ASSERT_TRUE(DecodeFile(Path(EncryptedImageName), PrivateKeyOf(PublicKey)).Succeeded());
    EXPECT_EQ(fs::status(Path(DecryptedName)).permissions(), fs::perms(0644));
    EXPECT_EQ(Read(DecryptedName), secret);

    // The regular file left by the previous Decode has to go first, since create_symlink fails on
    // a name that is taken.
    fs::remove(Path(DecryptedName));
    fs::create_symlink(Path("elsewhere/victim"), Path(DecryptedName));
    ASSERT_TRUE(DecodeFile(Path(EncryptedImageName), PrivateKeyOf(PublicKey)).Succeeded());
    EXPECT_EQ(Read("elsewhere/victim"), victim);
    EXPECT_FALSE(fs::is_symlink(Path(DecryptedName)));
    EXPECT_EQ(Read(DecryptedName), secret);
}
#endif

TEST_F(StegCommands, DecodeWorksOnTheBitmapItIsGivenWithoutReadingTheFileAgain) {
    Write("notes.txt", secret);
    ASSERT_TRUE(Encode(file, RandomBitmap(30, 30, pf24bit, 16), PublicKey, 2).Succeeded());
    const TBitmap stego = LoadBitmapFile(Path(EncryptedImageName));
    // The file is gone (or changed) after the window read it: the picture read is decoded.
    fs::rename(Path(EncryptedImageName), Path("gone.bmp"));
    // The path now names no existing file. It still tells Decode where to put the result, while
    // the pixels come from the bitmap passed in.
    const TStegResult decoded = Decode(stego, Path(EncryptedImageName), PrivateKeyOf(PublicKey));
    ASSERT_TRUE(decoded.Succeeded()) << decoded.Detail;
    EXPECT_EQ(Read(DecryptedName), secret);

    // Hidden data is taken from Windows bitmap files only, as when the file was read twice: the
    // same pixels read from a PNG are refused, and the working file is cleared as on failure.
    fs::remove(Path(DecryptedName));
    Write(EncryptedTextName, {1});
    // No file has this name either, so the different outcome comes from the extension in the path
    // and not from anything read from disk.
    const TStegResult fromPng = Decode(stego, Path("stego.png"), PrivateKeyOf(PublicKey));
    EXPECT_EQ(fromPng.Outcome, TStegOutcome::ProcessingFailed);
    EXPECT_EQ(fromPng.Message, MsgProcessingError);
    EXPECT_FALSE(Exists(DecryptedName));
    EXPECT_FALSE(Exists(EncryptedTextName));
}

// The comparison depends on the command. EncryptedImageName is refused as input to Encode but must
// stay valid for Decode, being the name under which Encode leaves its result.
TEST_F(StegCommands, AChosenFileWithAWorkingFileNameIsRefusedAndKept) {
    const struct {
        const char* Name;
        bool Decode;
    } cases[] = {
        {EncryptedTextName, false}, {SourceImageName, false},  {EncryptedImageName, false},
        {DecryptedName, true},      {EncryptedTextName, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.Decode ? " (Decode)" : " (Encode)"));
        Write(c.Name, secret);
        TBitmap current = RandomBitmap(30, 30, pf24bit, 13);
        const TStegResult result = c.Decode ? Decode(current, Path(c.Name), PrivateKeyOf(PublicKey))
                                            : Encode(Path(c.Name), current, PublicKey, 4);
        EXPECT_EQ(result.Outcome, TStegOutcome::WorkingFileChosen);
        EXPECT_EQ(result.Box, TStegBox::Error);
        EXPECT_EQ(result.Message, "The chosen file is named \"" + std::string(c.Name) +
                                      "\", like a working file of this command, and would be "
                                      "lost.\r\nRename it or move it to another folder, then "
                                      "try again.");
        EXPECT_EQ(Read(c.Name), secret);
        // With the chosen file removed the folder must be empty, which shows that the refusal came
        // before any other file was written.
        fs::remove(Path(c.Name));
        EXPECT_EQ(fs::directory_iterator(folder.Path()), fs::directory_iterator());
    }
    // Any other name in the same folder goes ahead.
    Write("encrypted_text.txt.bak", secret);
    // Only the whole name counts: one that merely begins like a working file is accepted.
    TBitmap current = RandomBitmap(30, 30, pf24bit, 14);
    EXPECT_TRUE(Encode(Path("encrypted_text.txt.bak"), current, PublicKey, 4).Succeeded());
}

TEST_F(StegCommands, ACancelLeavesNoResultAndNoWorkingFileOfTheRun) {
    // Eight bits per channel of 500 x 400 pixels hold 599984 bytes: three pieces of the cipher.
    Write("notes.txt", std::vector<std::uint8_t>(560000, 'x'));
    const TBitmap cover = RandomBitmap(500, 400, pf24bit, 15);
    int reports = 0;
    // The counter is at least 1 after the increment, so this always returns true: it counts the
    // reports without cancelling.
    const TProgressFn count = [&reports](double) { return ++reports > 0; };
    TBitmap current = cover;
    ASSERT_TRUE(Encode(file, current, PublicKey, 8, count).Succeeded());
    // Moves the result away from its fixed name, so that the checks in the loop below see only
    // what a cancelled Encode leaves.
    fs::rename(Path(EncryptedImageName), Path("stego.bmp"));
    const int encodeReports = reports;
    reports = 0;
    ASSERT_TRUE(DecodeFile(Path("stego.bmp"), PrivateKeyOf(PublicKey), count).Succeeded());
    fs::remove(Path(DecryptedName));
    const int decodeReports = reports;
    // The cipher reports once for each of its three pieces, so more than three reports means that
    // other phases report too and the loops below also stop inside those.
    ASSERT_GT(encodeReports, 3);
    ASSERT_GT(decodeReports, 3);

    for (int stop = 1; stop <= encodeReports; ++stop) {
        SCOPED_TRACE("Encode cancelled at report " + std::to_string(stop));
        int seen = 0;
        current = cover;
        const TStegResult result =
            Encode(file, current, PublicKey, 8, [&](double) { return ++seen < stop; });
        EXPECT_EQ(result.Outcome, TStegOutcome::Cancelled);
        EXPECT_FALSE(result.CurrentImageTo24Bit) << "a cancel leaves the current image alone";
        EXPECT_EQ(result.Box, TStegBox::None);
        EXPECT_TRUE(SameBitmap(cover, current)); // hidden in place, then given back
        for (const char* name : {EncryptedTextName, SourceImageName, EncryptedImageName}) {
            EXPECT_FALSE(Exists(name)) << name;
        }
    }
    for (int stop = 1; stop <= decodeReports; ++stop) {
        SCOPED_TRACE("Decode cancelled at report " + std::to_string(stop));
        int seen = 0;
        // Plants a leftover for each run, as Decode must clear it even when cancelled at the first
        // report.
        Write(EncryptedTextName, {1});
        const TStegResult result = DecodeFile(Path("stego.bmp"), PrivateKeyOf(PublicKey),
                                              [&](double) { return ++seen < stop; });
        EXPECT_EQ(result.Outcome, TStegOutcome::Cancelled);
        EXPECT_FALSE(Exists(DecryptedName));
        EXPECT_FALSE(Exists(EncryptedTextName));
    }
}

// With explicit paths for input and output, none of the four fixed names may remain in the folder,
// while the 32-bit cover is still accepted.
TEST_F(StegCommands, CommandLineFormsUseTheGivenFilesOnly) {
    Write("notes.txt", secret);
    const fs::path stego = Path("out.bmp");
    const TStegResult encoded =
        EncodeToFile(file, RandomBitmap(30, 30, pf32bit, 12), PublicKey, 8, stego);
    ASSERT_TRUE(encoded.Succeeded()) << encoded.Detail;
    const TStegResult decoded = DecodeToFile(stego, PrivateKeyOf(PublicKey), Path("back.txt"));
    ASSERT_TRUE(decoded.Succeeded()) << decoded.Detail;
    EXPECT_EQ(Read("back.txt"), secret);
    for (const char* name :
         {EncryptedTextName, SourceImageName, EncryptedImageName, DecryptedName}) {
        EXPECT_FALSE(Exists(name)) << name;
    }
}

} // namespace
} // namespace qv

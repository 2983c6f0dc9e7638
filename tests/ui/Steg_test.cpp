// Encode, Decode and the private-key button through the main window, with the file dialogs
// answered by fake services in a temporary folder.
#include "CancelProgress.h"
#include "FakeServices.h"
#include "core/base/FileIO.h"
#include "core/image/BmpFile.h"
#include "core/steg/StegCommands.h"
#include "core/steg/StegPayload.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/steg/TPrivateKeyDialog.h"
#include "ui/widgets/TColorOnFocusEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Sixteen UTF-16 units, well above the six that the commands ask for, so tests that use this key
// get past the length check.
const QString PublicKey = QStringLiteral("winter-harbour-7");

// Each test gets a temporary folder, a set of fake services and a main window of its own. The
// fakes record what the window asks for (messages, file dialogs, files opened or selected). These
// records grow over a whole test, so loops that count them clear them at the start of each round.
class StegCommandsTest : public ::testing::Test {
protected:
    // The window takes a path inside the temporary folder as its program path, which is why its
    // working files and results turn up under Folder. Folder and Services are used here, so both
    // must be declared before Form.
    StegCommandsTest()
        : Form(std::make_unique<TForm1>(TForm1Options{Folder.File("quorvane")}, Services)) {}

    // Writes a predictable byte pattern and returns it, so a test can compare a later file with
    // it. The values start 11, 48, 85; since 37 is odd, a value comes back only after 256 bytes,
    // and a shifted or swapped block would show.
    std::vector<std::uint8_t> WriteSecret(const std::string& name, std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
        }
        WriteFileAtomically(Folder.File(name), bytes);
        return bytes;
    }

    // Sets the key, queues the dialog's answer and then clicks. The order matters: the click runs
    // the whole command before it returns, so the key and the answer must be there first. The key
    // is set on every call because the command empties its field when it ends.
    void Encode(const std::string& file, const QString& key = PublicKey) {
        Form->EditEncode->setText(key);
        Services.OpenAnswers.push_back(Folder.File(file));
        Form->ButtonEncode->click();
    }

    // Works like Encode, but takes the key as it is given: callers pass the private key for a good
    // run and something else for a failing one.
    void Decode(const std::string& bitmap, const QString& key) {
        Form->EditDecode->setText(key);
        Services.OpenAnswers.push_back(Folder.File(bitmap));
        Form->ButtonDecode->click();
    }

    bool Exists(const std::string& name) const { return fs::exists(Folder.File(name)); }

    // Derives the key with the same function the program uses. QString is UTF-16 inside, so the
    // trip through std::u16string loses nothing.
    static QString PrivateKeyFor(const QString& key) {
        return QString::fromStdU16String(PrivateKeyOf(key.toStdU16String()));
    }

    // Keep this order. Members are built from top to bottom and destroyed from bottom to top, so
    // the window goes away while the services and the folder it refers to still exist.
    test::TTempFolder Folder;
    test::TFakeServices Services;
    std::unique_ptr<TForm1> Form;
};

// The full round trip: the bitmap that Encode writes is the one Decode reads, and the bytes must
// come back unchanged. The cover starts with 32 bits per pixel so that the conversion to 24 bits
// is tested too.
TEST_F(StegCommandsTest, EncodeThenDecodeWithThePrivateKeyRestoresTheFile) {
    const TBitmap cover = test::RandomBitmap(64, 48, pf32bit, 21);
    Form->InstallNewImage(cover);
    const auto secret = WriteSecret("secret.txt", 1001);
    // By the rule in the capacity test, three bits per channel give 3 * 3 * (3072 - 1) = 27639
    // bits, and 1001 bytes need 8 * 1009 + 33 = 8105, so the file fits easily.
    Form->SpinEditBits->setValue(3);

    Encode("secret.txt");
    EXPECT_TRUE(Services.Messages.empty());
    EXPECT_EQ(Services.OpenSpecs.at(0).Filter, "Text File (*.txt)|*.txt");
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(Services.Selected.size(), 1u);
    EXPECT_EQ(Services.Selected[0], Folder.File("encrypted_image.bmp"));
    // Both working files are gone after a successful run; after a file that is too large they
    // stay, as the capacity test shows.
    EXPECT_FALSE(Exists("encrypted_text.txt"));
    EXPECT_FALSE(Exists("source_image.bmp"));
    // The current image became 24-bit and keeps no hidden data.
    TBitmap cover24 = cover;
    // The expected image is a copy of the cover put through the same conversion. Comparing every
    // pixel with it would reveal hidden bits left in the window's image.
    cover24.SetPixelFormat(pf24bit);
    EXPECT_TRUE(test::SameBitmap(cover24, Form->Document().Current()));

    Decode("encrypted_image.bmp", PrivateKeyFor(PublicKey));
    EXPECT_TRUE(Services.Messages.empty());
    EXPECT_EQ(Services.OpenSpecs.at(1).Filter, "Windows Bitmap (*.bmp)|*.bmp");
    EXPECT_EQ(Services.OpenSpecs.at(1).Title, " Load Image ");
    EXPECT_EQ(ReadFileBytes(Folder.File("decrypted_maybe.txt")), secret);
    EXPECT_FALSE(Exists("encrypted_text.txt"));
    // The order is part of the check: the folder is opened first, then the decrypted file.
    const std::vector<std::filesystem::path> opened{Folder.Path(),
                                                    Folder.File("decrypted_maybe.txt")};
    EXPECT_EQ(Services.Opened, opened);

    // The bitmap came in as a new image: current and original, canvas expanded, but the full
    // window is not shown by Decode.
    const TBitmap loaded = ReadBmp(ReadFileBytes(Folder.File("encrypted_image.bmp")), "loaded");
    // Random covers make these comparisons strict, as an image left over from before the load
    // would differ.
    EXPECT_TRUE(test::SameBitmap(loaded, Form->Document().Current()));
    EXPECT_TRUE(test::SameBitmap(loaded, Form->Document().Original()));
    EXPECT_FALSE(Form->Document().OriginalButtonVisible());
    EXPECT_FALSE(Form->Layout().StartPanelVisible());
    EXPECT_EQ(Form->Layout().Caption(), TMainWindowLayout::CollapsedCaption);
}

// A wrong key is not detected: the file is written with its right length, 300 bytes, and no
// message appears. Only the content differs, so a caller cannot take silence as a sign that the
// key was right.
TEST_F(StegCommandsTest, ADecodeWithTheWrongKeyWritesUnreadableBytesAndReportsNothing) {
    Form->InstallNewImage(test::RandomBitmap(40, 40, pf24bit, 4));
    const auto secret = WriteSecret("secret.txt", 300);
    Encode("secret.txt");

    Decode("encrypted_image.bmp", PublicKey); // the public key is not the private key
    EXPECT_TRUE(Services.Messages.empty());
    const auto decrypted = ReadFileBytes(Folder.File("decrypted_maybe.txt"));
    EXPECT_EQ(decrypted.size(), secret.size());
    EXPECT_NE(decrypted, secret);
}

TEST_F(StegCommandsTest, KeysShorterThanSixUnitsAskForALongerKeyAndOpenNoDialog) {
    // Pointers to members let one loop drive three different buttons. ButtonShowPrivate is a
    // QToolButton and the other two are QPushButtons, so each row fills either Tool or Button and
    // leaves the other null.
    struct TCase {
        const char* Name;
        QToolButton* TForm1::*Tool;
        QPushButton* TForm1::*Button;
        TColorOnFocusEdit* TForm1::*Edit;
        const char* Message;
    };
    const TCase cases[] = {
        {"Encode", nullptr, &TForm1::ButtonEncode, &TForm1::EditEncode,
         "Please enter a longer public key."},
        {"Decode", nullptr, &TForm1::ButtonDecode, &TForm1::EditDecode,
         "Please enter a longer private key."},
        {"ShowPrivate", &TForm1::ButtonShowPrivate, nullptr, &TForm1::EditEncode,
         "Please enter a longer public key."},
    };
    // Five UTF-16 code units, one character of them outside the basic plane.
    const QString shortKey = QStringLiteral("abc") + QString::fromUtf8("\xF0\x9F\x98\x80");
    // No dialog answer is queued and OpenSpecs is not cleared between rows. It must therefore stay
    // empty through all three, and the single entry expected after the loop can come only from the
    // six-unit key.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Services.Messages.clear();
        (Form.get()->*c.Edit)->setText(shortKey);
        // Tool decides which pointer is followed; a null Tool means that Button is set.
        c.Tool ? (Form.get()->*c.Tool)->click() : (Form.get()->*c.Button)->click();
        ASSERT_EQ(Services.Messages.size(), 1u);
        EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Information);
        EXPECT_EQ(Services.Messages[0].Text, c.Message);
        EXPECT_TRUE(Services.OpenSpecs.empty());
    }
    // Six code units proceed to the file dialog (cancelled here: nothing else happens).
    Services.Messages.clear();
    // The short key has 3 + 2 = 5 units, because the character outside the basic plane takes a
    // surrogate pair. One more letter makes exactly six, the smallest length accepted.
    Form->EditDecode->setText(shortKey + "d");
    Form->ButtonDecode->click();
    EXPECT_EQ(Services.OpenSpecs.size(), 1u);
    EXPECT_TRUE(Services.Messages.empty());
}

// Tests both sides of the limit. For N = 25 the need is 8 * 33 + 33 = 297 bits and the image
// offers 3 * 99 = 297, an exact fit; N = 26 needs 305. The spinner is not touched, so the test
// relies on the window starting at one bit per channel.
TEST_F(StegCommandsTest, CapacityIsExactAndAFileOneByteTooLargeKeepsTheWorkingFiles) {
    // 10 x 10 pixels at one bit per channel: 8 (N + 8) + 33 <= 3 (100 - 1) holds up to N = 25.
    Form->InstallNewImage(test::RandomBitmap(10, 10, pf24bit, 9));
    WriteSecret("fits.txt", 25);
    WriteSecret("too-big.txt", 26);

    Encode("fits.txt");
    EXPECT_TRUE(Services.Messages.empty());
    ASSERT_TRUE(Exists("encrypted_image.bmp"));
    // Removed so that the check after the second run speaks of that run alone and not of the first
    // one's result.
    fs::remove(Folder.File("encrypted_image.bmp"));

    Encode("too-big.txt");
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Services.Messages[0].Text, "The image is not big enough to accommodate the file.");
    // This failure comes after the working files have been written, and they are left in the
    // folder. A change that tidies them up here would break this expectation.
    EXPECT_TRUE(Exists("encrypted_text.txt"));
    EXPECT_TRUE(Exists("source_image.bmp"));
    EXPECT_FALSE(Exists("encrypted_image.bmp"));
    EXPECT_EQ(Services.Selected.size(), 1u) << "only the successful run selects its result";
}

// The file is never created; the fake dialog hands over its path all the same, so the failure
// happens when the command reads it. No image is installed, so the window's starting image serves
// as the cover.
TEST_F(StegCommandsTest, EncodeOfAnUnreadableFileShowsTheProcessingError) {
    Encode("missing.txt");
    ASSERT_EQ(Services.Messages.size(), 1u);
    EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Services.Messages[0].Text, "An error occurred while processing the file.");
    EXPECT_FALSE(Exists("encrypted_image.bmp"));
    EXPECT_TRUE(Services.Selected.empty());
}

// The three files fail at different stages. One loads but has the wrong depth, one loads but its
// header pixel is not valid, and one cannot be read as a bitmap at all.
TEST_F(StegCommandsTest, DecodeFailuresShowTheirBoxAndWriteNothing) {
    const TBitmap bits32 = test::RandomBitmap(12, 9, pf32bit, 2);
    const TBitmap plain(30, 20, pf24bit); // black: its header pixel holds no valid layout
    WriteFileAtomically(Folder.File("deep.bmp"), WriteBmp(bits32));
    WriteFileAtomically(Folder.File("plain.bmp"), WriteBmp(plain));
    // Only the two signature letters and two more bytes: it begins like a bitmap and ends before
    // the headers are complete.
    WriteFileAtomically(Folder.File("broken.bmp"), std::vector<std::uint8_t>{'B', 'M', 1, 2});
    const TBitmap before = test::RandomBitmap(8, 8, pf24bit, 1);
    struct TCase {
        const char* File;
        const char* Message;
        // The image the window must show after the failure. A bitmap that could be read has
        // already replaced the current image when the error is found, so the first two rows expect
        // the chosen file and the last expects the image from before.
        const TBitmap* ShownImage;
    };
    const TCase cases[] = {
        {"deep.bmp", "The selected bitmap is not 24-bit.\r\nIt was not created with Quorvane.",
         &bits32},
        {"plain.bmp", "An error occurred while processing the file.", &plain},
        {"broken.bmp", "An error occurred while processing the file.", &before},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        // Put back in every round; otherwise the last row would find the image that the row before
        // it loaded.
        Form->InstallNewImage(before);
        Services.Messages.clear();
        Decode(c.File, QStringLiteral("any-private-key"));
        ASSERT_EQ(Services.Messages.size(), 1u);
        EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
        EXPECT_EQ(Services.Messages[0].Text, c.Message);
        EXPECT_TRUE(test::SameBitmap(*c.ShownImage, Form->Document().Current()));
        EXPECT_FALSE(Exists("encrypted_text.txt"));
        EXPECT_FALSE(Exists("decrypted_maybe.txt"));
        EXPECT_TRUE(Services.Opened.empty());
    }
}

// Types into the spinner as a user would, since setValue would not pass through the empty and
// out-of-range texts. The result is read from the encoded bitmap, so it shows the value that
// Encode really used.
TEST_F(StegCommandsTest, TypedBitsPerChannelArePulledIntoOneToEight) {
    const struct {
        const char* Name;
        const char* Typed;
        int Bits;
    } cases[] = {
        {"empty", "", 1},
        {"zero", "0", 1},
        {"above", "12", 8},
        {"within", "5", 5},
    };
    Form->InstallNewImage(test::RandomBitmap(40, 30, pf24bit, 6));
    WriteSecret("secret.txt", 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Three is none of the expected results (1, 1, 8 and 5), so a typed text that was ignored
        // would be noticed.
        Form->SpinEditBits->setValue(3);
        Form->SpinEditBits->setFocus();
        Form->SpinEditBits->selectAll();
        QTest::keyClick(Form->SpinEditBits, Qt::Key_Backspace);
        QTest::keyClicks(Form->SpinEditBits, QString::fromLatin1(c.Typed));
        Encode("secret.txt");
        ASSERT_TRUE(Services.Messages.empty());
        // The header pixel holds the bits per channel: bits 0-1 in blue, 2 in green, 3 in red.
        const TBitmap stego = ReadBmp(ReadFileBytes(Folder.File("encrypted_image.bmp")), "stego");
        const std::uint8_t* header = stego.ScanLine(0);
        // Puts the number together from the low bits of one pixel, whose bytes lie in the order
        // blue, green, red. For 5 (binary 0101) blue gives 1 and green gives 4; for 8 (binary
        // 1000) only red's bit is set, which gives 8.
        EXPECT_EQ((header[0] & 3) | ((header[1] & 1) << 2) | ((header[2] & 1) << 3), c.Bits);
    }
}

// A chosen file with one of these names could be overwritten by the command that is meant to read
// it. The command must refuse it, leave its bytes alone and create none of the other files.
TEST_F(StegCommandsTest, AChosenFileWithAWorkingFileNameIsRefusedAndKept) {
    Form->InstallNewImage(test::RandomBitmap(64, 64, pf24bit, 3));
    const struct {
        const char* Name;
        bool Decode;
    } cases[] = {
        {"encrypted_text.txt", false}, {"source_image.bmp", false},  {"encrypted_image.bmp", false},
        {"decrypted_maybe.txt", true}, {"encrypted_text.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.Decode ? " (Decode)" : " (Encode)"));
        Services.Messages.clear();
        // The file exists with known content before the command runs, so the comparison below
        // proves that it was neither rewritten nor removed.
        const auto kept = WriteSecret(c.Name, 40);
        if (c.Decode) {
            Decode(c.Name, QStringLiteral("any-private-key"));
        } else {
            Encode(c.Name);
        }
        ASSERT_EQ(Services.Messages.size(), 1u);
        EXPECT_EQ(Services.Messages[0].Kind, TMessageKind::Error);
        EXPECT_EQ(Services.Messages[0].Text.toStdString(), MsgWorkingFileChosen(c.Name));
        EXPECT_EQ(ReadFileBytes(Folder.File(c.Name)), kept);
        // Removed before the loop below, which goes through all four names and would otherwise
        // find the chosen file itself.
        fs::remove(Folder.File(c.Name));
        for (const char* other : {"encrypted_text.txt", "source_image.bmp", "encrypted_image.bmp",
                                  "decrypted_maybe.txt"}) {
            EXPECT_FALSE(Exists(other)) << other;
        }
    }
    EXPECT_TRUE(Services.Selected.empty());
    EXPECT_TRUE(Services.Opened.empty());
}

// First counts the progress reports of a complete Encode and a complete Decode, then repeats each
// command once per report and cancels at that one. This covers every point where the user can
// stop, the last report included.
TEST_F(StegCommandsTest, CancellingAtAnyPointLeavesNoOutputAndNoWorkingFiles) {
    // Eight bits per channel of 500 x 400 pixels hold 599984 bytes: three pieces of the cipher.
    const TBitmap cover = test::RandomBitmap(500, 400, pf32bit, 12);
    Form->InstallNewImage(cover);
    WriteSecret("secret.txt", 560000);
    Form->SpinEditBits->setValue(8);
    // Counts the reports of one whole run, then cancels a run at each of them in turn.
    int reports = 0;
    // The fake lives in the fixture, so its answer goes with the test.
    Services.ProgressAnswer = [&](double) {
        ++reports;
        return true;
    };
    Encode("secret.txt");
    ASSERT_TRUE(Services.Messages.empty());
    // With three reports or fewer the loops below would test hardly anything, so the test stops
    // here instead of passing on too little.
    ASSERT_GT(reports, 3);
    const int encodeReports = reports;
    // The new name keeps the bitmap for the Decode runs and leaves encrypted_image.bmp absent, as
    // the cancelled Encode runs expect.
    fs::rename(Folder.File("encrypted_image.bmp"), Folder.File("stego.bmp"));
    reports = 0;
    Decode("stego.bmp", PrivateKeyFor(PublicKey));
    ASSERT_GT(reports, 3);
    const int decodeReports = reports;
    fs::remove(Folder.File("decrypted_maybe.txt"));
    // The complete runs filled these lists; from here on they must stay empty.
    Services.Selected.clear();
    Services.Opened.clear();

    for (int stop = 1; stop <= encodeReports; ++stop) {
        SCOPED_TRACE("Encode cancelled at report " + std::to_string(stop));
        // A complete Encode leaves a 24-bit image in the window. Installing the 32-bit cover again
        // gives the pixel format check at the end of the loop its meaning.
        Form->InstallNewImage(cover);
        int seen = 0;
        // Answers true until report number stop and false from then on. With stop = 1 the first
        // report cancels; with stop = 3 the answers are true, true, false.
        Services.ProgressAnswer = [&](double) { return ++seen < stop; };
        Encode("secret.txt");
        EXPECT_TRUE(Services.Messages.empty());
        EXPECT_FALSE(Exists("encrypted_image.bmp"));
        EXPECT_FALSE(Exists("encrypted_text.txt"));
        EXPECT_FALSE(Exists("source_image.bmp"));
        EXPECT_TRUE(Services.Selected.empty());
        EXPECT_EQ(Form->Document().Current().PixelFormat(), pf32bit) << "the image as it was";
    }
    for (int stop = 1; stop <= decodeReports; ++stop) {
        SCOPED_TRACE("Decode cancelled at report " + std::to_string(stop));
        int seen = 0;
        Services.ProgressAnswer = [&](double) { return ++seen < stop; };
        Decode("stego.bmp", PrivateKeyFor(PublicKey));
        EXPECT_TRUE(Services.Messages.empty());
        EXPECT_FALSE(Exists("decrypted_maybe.txt"));
        EXPECT_FALSE(Exists("encrypted_text.txt"));
        EXPECT_TRUE(Services.Opened.empty());
    }
}

// Here a real QProgressDialog appears and is cancelled, where the test above answers the reports
// directly. The large secret keeps the commands busy long enough to report several times.
TEST_F(StegCommandsTest, EncodeAndDecodeShowTheWaitCursorAndACancellableProgressBox) {
    Form->InstallNewImage(test::RandomBitmap(500, 400, pf24bit, 13));
    WriteSecret("secret.txt", 560000);
    Form->SpinEditBits->setValue(8);
    Encode("secret.txt");
    ASSERT_TRUE(Services.Messages.empty());
    fs::rename(Folder.File("encrypted_image.bmp"), Folder.File("stego.bmp"));
    Services.Selected.clear();

    const auto atOnce = Services.ProgressAfter(0);
    for (const bool decode : {false, true}) {
        SCOPED_TRACE(decode ? "Decode" : "Encode");
        bool busy = false;
        // The cursor has to be looked at while the box is open, since it is back to normal once
        // the command returns. The callback stores what it saw for the checks below.
        test::TCancelWhenShown canceller(
            *Form, [&](QProgressDialog&) { busy = QApplication::overrideCursor() != nullptr; });
        if (decode) {
            Decode("stego.bmp", PrivateKeyFor(PublicKey));
        } else {
            Encode("secret.txt");
        }
        canceller.Stop();
        EXPECT_TRUE(canceller.Shown());
        EXPECT_TRUE(busy);
        // Qt keeps override cursors on a stack and returns null only when the stack is empty, so
        // this also shows that each cursor set was taken back on the cancel path.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is back";
        EXPECT_TRUE(Services.Messages.empty());
        EXPECT_FALSE(Exists("encrypted_image.bmp"));
        EXPECT_FALSE(Exists("decrypted_maybe.txt"));
        EXPECT_FALSE(Exists("encrypted_text.txt"));
        EXPECT_FALSE(Exists("source_image.bmp"));
    }
    EXPECT_TRUE(Services.Selected.empty());
    EXPECT_TRUE(Services.Opened.empty());
}

TEST_F(StegCommandsTest, ThePrivateKeyButtonShowsAndCopiesTheKeyThatDecodes) {
    QString shown;
    QString copied;
    bool readOnly = false;
    // Set up before the click, because the dialog opens and closes within it. The callback copies
    // what it needs into local variables, as the dialog cannot be asked afterwards.
    const auto scope = Services.Drive<TPrivateKeyDialog>([&](TPrivateKeyDialog& dialog) {
        shown = dialog.EditPrivate->text();
        readOnly = dialog.EditPrivate->isReadOnly();
        dialog.ButtonCopy->click();
        copied = QGuiApplication::clipboard()->text();
    });
    Form->EditEncode->setText(PublicKey);
    Form->ButtonShowPrivate->click();

    EXPECT_TRUE(Services.Messages.empty());
    EXPECT_EQ(shown, PrivateKeyFor(PublicKey));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(copied, shown);
    EXPECT_EQ(Form->EditEncode->text(), PublicKey) << "Encode comes next, with the same key";
}

// The key is taken off the clipboard when the dialog goes, but only if it is still there: text
// copied from elsewhere in the meantime must survive.
TEST_F(StegCommandsTest, TheCopiedPrivateKeyLeavesTheClipboardWithTheDialog) {
    const QString privateKey = PrivateKeyFor(PublicKey);
    struct TCase {
        const char* Name;
        bool CopyElseAfterwards; // another program's copy replaces the key before the close
        bool CloseButton;        // closed with its button, or by the window that owns it
        QString Left;
    };
    const TCase cases[] = {
        {"closed with its button", false, true, QString()},
        {"closed by its owner", false, false, QString()},
        {"something else copied since", true, true, QStringLiteral("shopping list")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts each row with an empty clipboard, so that text from the row before cannot satisfy
        // a check.
        QGuiApplication::clipboard()->clear();
        QString duringDialog;
        const auto scope = Services.Drive<TPrivateKeyDialog>([&](TPrivateKeyDialog& dialog) {
            dialog.ButtonCopy->click();
            duringDialog = QGuiApplication::clipboard()->text();
            if (c.CopyElseAfterwards) {
                QGuiApplication::clipboard()->setText(QStringLiteral("shopping list"));
            }
            // Without this click the callback returns with the dialog still open, and it is then
            // closed from outside. The clipboard must be cleared on that path as well.
            if (c.CloseButton) {
                dialog.ButtonClose->click();
            }
        });
        Form->EditEncode->setText(PublicKey);
        Form->ButtonShowPrivate->click();
        EXPECT_EQ(duringDialog, privateKey);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.Left);
    }
}

// Covers success, a cancelled dialog, a key that is too short and a file that cannot be decoded,
// since each leaves the command by a different way and all must empty the field.
TEST_F(StegCommandsTest, KeyFieldsAreEmptiedWhenTheCommandEnds) {
    const TBitmap cover = test::RandomBitmap(64, 48, pf24bit, 5);
    Form->InstallNewImage(cover);
    WriteSecret("secret.txt", 100);
    struct TCase {
        const char* Name;
        TColorOnFocusEdit* TForm1::*Edit;
        QPushButton* TForm1::*Button;
        QString Key;
        std::string File; // answered in the file dialog; "" cancels it
    };
    // The order of the rows matters: the first one writes the encrypted_image.bmp that "Decode
    // done" reads.
    const TCase cases[] = {
        {"Encode done", &TForm1::EditEncode, &TForm1::ButtonEncode, PublicKey, "secret.txt"},
        {"Encode cancelled", &TForm1::EditEncode, &TForm1::ButtonEncode, PublicKey, ""},
        {"Encode with too short a key", &TForm1::EditEncode, &TForm1::ButtonEncode, "short", ""},
        {"Decode done", &TForm1::EditDecode, &TForm1::ButtonDecode, PrivateKeyFor(PublicKey),
         "encrypted_image.bmp"},
        {"Decode of a file without hidden data", &TForm1::EditDecode, &TForm1::ButtonDecode,
         PrivateKeyFor(PublicKey), "secret.txt"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TColorOnFocusEdit& field = *(Form.get()->*c.Edit);
        // Typed, so that the field has an undo history that could bring the key back.
        QTest::keyClicks(&field, c.Key);
        ASSERT_EQ(field.text(), c.Key);
        if (!c.File.empty()) {
            Services.OpenAnswers.push_back(Folder.File(c.File));
        }
        (Form.get()->*c.Button)->click();
        EXPECT_EQ(field.text(), QString());
        // An empty text is not enough: with an undo step left, Ctrl+Z would bring the key back.
        EXPECT_FALSE(field.isUndoAvailable());
    }
    EXPECT_TRUE(Exists("decrypted_maybe.txt")) << "the successful runs did run";
}

} // namespace
} // namespace qv

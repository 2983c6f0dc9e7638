// Paste with Ctrl+V while another program owns the clipboard (xclip, offering one picture
// format, as browsers and image editors offer image/png): the picture comes in, in the collapsed
// and in the full window.
#include "core/image/PictureFile.h"
#include "support/CaptureE2eSupport.h"
#include "support/RecordingServices.h"
#include "support/TestSupport.h"
#include "support/XInput.h"
#include "ui/app/TForm1.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv {
namespace {

using e2e::TRecordingServices;

/// A picture with distinct pixels and an odd width (row padding in BMP).
TBitmap TestPicture() {
    // A row takes 701 * 3 = 2103 bytes, which BMP pads to 2104.
    TBitmap picture(701, 523, pf24bit);
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* pixel = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, pixel += 3) {
            // The casts keep the low eight bits, so the values wrap: the pixel at (40, 30) gets
            // 280, 330 and 1200, stored as 24, 74 and 176.
            pixel[0] = static_cast<std::uint8_t>(x * 7);
            pixel[1] = static_cast<std::uint8_t>(y * 11);
            pixel[2] = static_cast<std::uint8_t>(x * y);
        }
    }
    return picture;
}

class ClipboardPasteE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("QV_E2E_NO_DISPLAY") != nullptr) {
            GTEST_SKIP() << "no X server";
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
            GTEST_SKIP() << "xclip (the other clipboard owner of these tests) is not installed";
        }
        // The keycodes for Ctrl and v are looked up later, so the layout has to be fixed first.
        ASSERT_TRUE(e2e::SetKeyboardLayout("us"));
    }

    void TearDown() override {
        // Covers a test that an ASSERT ended while xclip was still running; after a skip the
        // process was not started and nothing happens.
        if (Owner.state() != QProcess::NotRunning) {
            Owner.kill();
            Owner.waitForFinished(3000);
        }
    }

    /// xclip owns the clipboard and offers `file` as `mimeType` only.
    void OfferOnClipboard(const std::string& file, const QString& mimeType) {
        // With -quiet xclip stays in the foreground, so Owner is the process that holds the
        // clipboard and killing it ends the offer.
        Owner.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-t", mimeType,
                                              "-i", QString::fromStdString(file)});
        ASSERT_TRUE(Owner.waitForStarted(5000));
        // A started process does not own the clipboard yet. Waiting until Qt sees the type keeps
        // the paste from reading earlier contents.
        ASSERT_TRUE(e2e::WaitFor([&] {
            const QMimeData* data = QApplication::clipboard()->mimeData();
            return data != nullptr && data->formats().contains(mimeType);
        })) << "xclip does not offer "
            << mimeType.toStdString();
    }

    test::TTempFolder Folder;
    TRecordingServices Services;
    // Reused for each case, so it must have ended before the next start.
    QProcess Owner;
};

TEST_F(ClipboardPasteE2eTest, CtrlVBringsInAPictureOfferedByAnotherProgram) {
    const TBitmap picture = TestPicture();
    const struct {
        const char* MimeType;
        TPictureFormat Format;
        bool Full;
    } cases[] = {
        {"image/png", TPictureFormat::Png, false},
        {"image/png", TPictureFormat::Png, true},
        {"image/bmp", TPictureFormat::Bmp, false},
        {"image/bmp", TPictureFormat::Bmp, true},
    };
    const std::uint8_t control = e2e::KeycodeOf(0xffe3); // Control_L
    const std::uint8_t v = e2e::KeycodeOf('v');
    for (const auto& paste : cases) {
        const std::string what =
            std::string(paste.MimeType) + (paste.Full ? " in the full window" : " collapsed");
        const std::string file = Folder.File("offered");
        SavePictureFile(picture, file, paste.Format);
        OfferOnClipboard(file, QString::fromLatin1(paste.MimeType));

        // A new form for each case, so a picture pasted earlier cannot satisfy the comparison.
        TForm1 form(TForm1Options{Folder.File("quorvane")}, Services);
        if (paste.Full) {
            form.ShowFullWindow();
        }
        form.show();
        form.activateWindow();
        // The chord goes to the window with the focus, so the form must be active first.
        ASSERT_TRUE(e2e::WaitFor([&] { return form.isActiveWindow(); }));
        e2e::PressChord({control, v});
        EXPECT_TRUE(e2e::WaitFor([&] {
            // Works on a copy, so converting to 24 bits for the comparison leaves the document as
            // it is.
            TBitmap current = form.Document().Current();
            current.SetPixelFormat(pf24bit);
            return current == picture;
        })) << what;
        EXPECT_TRUE(form.Layout().ImagePanelVisible()) << what;
        // Services is shared by all cases, so a message recorded in one also fails the later ones.
        EXPECT_TRUE(Services.Messages.empty()) << what;
        // Only after the comparison: a clipboard owner in X hands over its data on request, so the
        // picture would be gone with xclip.
        Owner.kill();
        Owner.waitForFinished(3000);
    }
}

} // namespace
} // namespace qv

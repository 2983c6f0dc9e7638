// Text recognition on rendered text: the exact words in two fonts and sizes, nothing from a
// picture without text, and "Copy Text" on the main window with its progress, Cancel, clipboard
// and correction window.
#include "FakeServices.h"
#include "core/text/TextRecognition.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/app/TTextWindow.h"
#include "ui/common/BitmapImage.h"

#include <QFont>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <random>

namespace qv {
namespace {

/// `lines` in black on white as a screen shows them, in `family` at `pixels` pixels.
TBitmap RenderedText(const QStringList& lines, const QString& family, int pixels) {
    // The size is set in pixels and not in points, so the picture does not depend on the screen's
    // resolution.
    QFont font(family);
    font.setPixelSize(pixels);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString& line : lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    // Leaves a margin of one font size on every side. At 13 pixels the image is 26 wider than the
    // longest line and 26 higher than all lines together.
    QImage image(width + 2 * pixels,
                 (metrics.lineSpacing() * static_cast<int>(lines.size())) + 2 * pixels,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) {
        // drawText takes the baseline and not the top of the text, so the ascent is added; without
        // it the first line would reach into the margin.
        painter.drawText(pixels, pixels + metrics.ascent() + (i * metrics.lineSpacing()),
                         lines[static_cast<int>(i)]);
    }
    return QImageToBitmap(image);
}

TEST(TextRecognition, RenderedTextGivesTheExactWordsInTwoFontsAndSizes) {
    // Without recognition in the build there is nothing to compare, so the test is skipped and not
    // failed.
    if (!TextRecognitionAvailable()) {
        GTEST_SKIP() << "built without text recognition";
    }
    const QStringList lines = {QStringLiteral("Quorvane keeps every capture"),
                               QStringLiteral("Pinned pictures stay on top 42")};
    struct TCase {
        const char* Family = nullptr;
        int Pixels = 0;
    };
    for (const TCase& c : {TCase{"DejaVu Sans", 13}, TCase{"DejaVu Serif", 24}}) {
        SCOPED_TRACE(std::string(c.Family) + " " + std::to_string(c.Pixels) + " px");
        const TBitmap picture = RenderedText(lines, QString::fromLatin1(c.Family), c.Pixels);
        // The lines must come back in order, joined by single newlines and with none at the end;
        // one wrong letter fails the test.
        EXPECT_EQ(RecogniseText(picture), lines.join(QLatin1Char('\n')).toStdString());
    }
}

TEST(TextRecognition, APictureWithoutTextGivesNothing) {
    if (!TextRecognitionAvailable()) {
        GTEST_SKIP() << "built without text recognition";
    }
    QImage image(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Red runs from 0 at x = 0 to 255 at x = 319, and green does the same over the 200
            // rows. Dividing by the last index and not by the size is what makes the last pixel
            // reach 255.
            image.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 199, 128)); // a smooth gradient
        }
    }
    EXPECT_EQ(RecogniseText(QImageToBitmap(image)), "");
    QImage plain(64, 64, QImage::Format_RGB32);
    plain.fill(Qt::white);
    EXPECT_EQ(RecogniseText(QImageToBitmap(plain)), "");
}

TEST(TextRecognition, MissingLanguageDataAndBadNamesAreClearErrors) {
    const TBitmap picture = RenderedText({QStringLiteral("x")}, QStringLiteral("DejaVu Sans"), 20);
    // A path, an empty name and a name with a space are refused even when recognition is not built
    // in, so this loop stands outside the check for it.
    for (const char* language : {"../../etc/passwd", "", "eng eng"}) {
        EXPECT_THROW(static_cast<void>(RecogniseText(picture, language)), Exception) << language;
    }
    if (TextRecognitionAvailable()) {
        try {
            static_cast<void>(RecogniseText(picture, "qqq"));
            // Reached only if the call did not throw. ADD_FAILURE records the failure without
            // throwing, so the catch below does not swallow it.
            ADD_FAILURE() << "no error for language data that is not installed";
        } catch (const Exception& error) {
            EXPECT_NE(std::string(error.what()).find("'qqq' is not installed"), std::string::npos)
                << error.what();
        }
        // In a list, the message names the missing one and its package.
        try {
            static_cast<void>(RecogniseText(picture, "eng+zz_yy"));
            ADD_FAILURE() << "no error for language data that is not installed";
        } catch (const Exception& error) {
            // Of the two names in the list only the missing one may be reported. The package name
            // takes hyphens for underscores, so zz_yy becomes zz-yy.
            EXPECT_NE(std::string(error.what())
                          .find("'zz_yy' is not installed (Debian: tesseract-ocr-zz-yy)"),
                      std::string::npos)
                << error.what();
        }
    }
}

TEST(CopyText, PutsTheTextOnTheClipboardAndTheWindowCopiesTheCorrection) {
    if (!TextRecognitionAvailable()) {
        GTEST_SKIP() << "built without text recognition";
    }
    test::TTempFolder folder;
    test::TFakeServices services;
    TForm1 form(TForm1Options{folder.File("quorvane")}, services);
    form.InstallNewImage(
        RenderedText({QStringLiteral("Copy this text")}, QStringLiteral("DejaVu Sans"), 16));
    std::vector<double> seen;
    const test::TAnswerScope<test::TProgressAnswer> progress(services.ProgressAnswer,
                                                             [&](double fraction) {
                                                                 seen.push_back(fraction);
                                                                 // True lets the recognition go on; the next test
                                                                 // answers false to cancel it.
                                                                 return true;
                                                             });
    QString shown;
    // Reads the recognised text first, then changes it and copies. The clipboard must end with the
    // changed text, which shows that the window copies what stands in its field and not the first
    // result.
    const auto drive = services.Drive<TTextWindow>([&](TTextWindow& window) {
        shown = window.MemoText->toPlainText();
        window.MemoText->setPlainText(QStringLiteral("Copy that text"));
        window.ButtonCopy->click();
    });
    form.CopyTextClick();
    EXPECT_EQ(shown, QStringLiteral("Copy this text"));
    EXPECT_EQ(services.ClipboardText, QStringLiteral("Copy that text"));
    // Exactly one label, so one progress box covers the whole recognition.
    EXPECT_EQ(services.ProgressLabels, std::vector<QString>{QStringLiteral("Recognising text...")});
    EXPECT_TRUE(services.Messages.empty());
}

TEST(CopyText, CancelLeavesTheClipboardAndShowsNoWindow) {
    if (!TextRecognitionAvailable()) {
        GTEST_SKIP() << "built without text recognition";
    }
    test::TTempFolder folder;
    test::TFakeServices services;
    TForm1 form(TForm1Options{folder.File("quorvane")}, services);
    form.InstallNewImage(
        RenderedText({QStringLiteral("Never copied")}, QStringLiteral("DejaVu Sans"), 16));
    // A known text put there beforehand: if it is still there after the cancel, the command has
    // not touched the clipboard.
    services.ClipboardText = QStringLiteral("before");
    // Cancels at the first progress report.
    const test::TAnswerScope<test::TProgressAnswer> progress(services.ProgressAnswer,
                                                             [](double) { return false; });
    // Counts the text windows that open. The callback is needed because a missing window would
    // otherwise leave no trace to check.
    int windows = 0;
    const auto drive = services.Drive<TTextWindow>([&](TTextWindow&) { ++windows; });
    form.CopyTextClick();
    EXPECT_EQ(services.ClipboardText, QStringLiteral("before"));
    EXPECT_EQ(windows, 0);
}

} // namespace
} // namespace qv

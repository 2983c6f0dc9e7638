// quorvane.exe under wine with a picture: load, effects, an effect script, the Oil Painting Lab,
// save in each format, copy and paste through the X clipboard. What the window shows and what it
// writes must be exactly what the Linux quorvane-cli makes of the same picture.
#include "core/image/PictureFile.h"
#include "support/CaptureE2eSupport.h"
#include "support/MainWindowDriver.h"
#include "support/XInput.h"

#include <QThread>

#include <gtest/gtest.h>

#include <fstream>

namespace qv::wine {
namespace {

std::vector<std::uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& file, const QByteArray& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
}

// A picture whose every pixel differs from every other (a piece of the known picture).
TBitmap TestPicture() {
    return e2e::KnownPicture(QRect(300, 200, 67, 45));
}

class WineDocument : public ::testing::Test {
protected:
    void SetUp() override {
        QV_SKIP_WITHOUT_WINE();
        SavePictureFile(TestPicture(), Work.File("in.bmp"), TPictureFormat::Bmp);
    }

    // quorvane-cli's result as a picture: `arguments` end with the output's name.
    TBitmap CliResult(QStringList arguments) {
        const QString output =
            QString::fromStdString(Work.File(arguments.takeLast().toStdString()).string());
        for (QString& argument : arguments) {
            if (argument.endsWith(".bmp") || argument.endsWith(".qvn")) {
                argument = QString::fromStdString(Work.File(argument.toStdString()).string());
            }
        }
        EXPECT_EQ(LinuxCli(arguments << output), "");
        return LoadPictureFile(output.toStdString());
    }

    // The window with the test picture loaded through its open dialog.
    std::unique_ptr<TMainWindow> StartWithPicture() {
        auto window = std::make_unique<TMainWindow>(Folder);
        if (!window->Started()) {
            ADD_FAILURE() << "no main window";
            return nullptr;
        }
        EXPECT_TRUE(window->Load(Work.File("in.bmp")));
        EXPECT_TRUE(WaitUntilScreenShows(window->At(place::Picture), TestPicture()))
            << "the loaded picture is not shown 1:1 at the image panel's corner";
        return window;
    }

    TProgramFolder Folder;
    TWorkFolder Work;
};

struct TSaveCase {
    const char* Name;
    const char* TypeLetter; // the first letter of the file type in the save dialog
    const char* Extension;
};

class WineSave : public WineDocument, public ::testing::WithParamInterface<TSaveCase> {};

// Sepia (the first row of the effect list, amount 20) and then Save in the chosen type: the
// window shows, and the file holds, byte for byte what quorvane-cli writes.
TEST_P(WineSave, EffectResultIsSavedAsTheCommandLineWritesIt) {
    const TSaveCase& format = GetParam();
    const auto window = StartWithPicture();
    ASSERT_TRUE(window);
    const std::string output = std::string("sepia.") + format.Extension;
    const TBitmap expected = CliResult({"effect", "sepia", "20", "in.bmp", "cli-shown.bmp"});
    EXPECT_EQ(
        LinuxCli({"effect", "sepia", "20", QString::fromStdString(Work.File("in.bmp").string()),
                  QString::fromStdString(Work.File("cli-" + output).string())}),
        "");
    window->ApplyEffect(0);
    EXPECT_TRUE(WaitUntilScreenShows(window->At(place::Picture), expected))
        << "the window does not show the command line's sepia";

    const fs::path saved = Work.File(output);
    ASSERT_TRUE(window->Save(saved, QString::fromLatin1(format.TypeLetter)));
    // A build without the format says so in an error box instead of writing; the box's text
    // is read through Ctrl+C, which copies a message box's text.
    if (const auto box =
            WaitForWindow(QStringLiteral("^Quorvane$"), window->Program().Pid(), 3000)) {
        Focus(box->Id);
        Keys({"ctrl+c"});
        QString said;
        WaitFor(
            [&] {
                said = QString::fromUtf8(XClip({"-selection", "clipboard", "-o"}));
                return said.contains(QStringLiteral("build"));
            },
            3000);
        Keys({"Return"});
        ASSERT_TRUE(said.contains(QStringLiteral("not available in this build")))
            << "saving " << format.Name << " failed: " << said.toStdString();
        EXPECT_FALSE(fs::exists(saved));
        GTEST_SKIP() << format.Name << " is not available in this Windows build";
    }
    ASSERT_TRUE(WaitFor([&] { return fs::exists(saved); }));
    QThread::msleep(300);
    EXPECT_EQ(Bytes(saved), Bytes(Work.File("cli-" + output))) << format.Name;
    EXPECT_TRUE(window->Close());
}

INSTANTIATE_TEST_SUITE_P(Formats, WineSave,
                         ::testing::Values(TSaveCase{"BMP", "W", "bmp"},
                                           TSaveCase{"PNG", "P", "png"},
                                           TSaveCase{"JPEG", "J", "jpg"}),
                         [](const auto& format) { return std::string(format.param.Name); });

void PrintTo(const TSaveCase& format, std::ostream* out) {
    *out << format.Name;
}

// A picture another program put on the X clipboard pastes in; after Negative, Copy puts the
// result on the X clipboard as an image.
TEST_F(WineDocument, PasteFromTheXClipboardAndCopyBack) {
    SavePictureFile(TestPicture(), Work.File("clip.png"), TPictureFormat::Png);
    XClip({"-selection", "clipboard", "-t", "image/png", "-i"}, [&] {
        const auto bytes = Bytes(Work.File("clip.png"));
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    }());
    TMainWindow window(Folder);
    ASSERT_TRUE(window.Started());
    window.Press({"ctrl+v"});
    ASSERT_TRUE(WaitUntilScreenShows(window.At(place::Picture), TestPicture()))
        << "the pasted picture is not shown";

    const TBitmap negative = CliResult({"effect", "negative", "in.bmp", "negative.bmp"});
    window.ApplyEffect(5);
    ASSERT_TRUE(WaitUntilScreenShows(window.At(place::Picture), negative));
    window.Press({"ctrl+c"});
    QByteArray copied;
    EXPECT_TRUE(WaitFor([&] {
        copied = XClip({"-selection", "clipboard", "-t", "image/bmp", "-o"});
        return copied.startsWith("BM");
    })) << "no image on the X clipboard";
    Write(Work.File("copied.bmp"), copied);
    EXPECT_EQ(LoadPictureFile(Work.File("copied.bmp")), negative);
    EXPECT_TRUE(window.Close());
}

// Run Script... from the image panel's menu: the window ends up as the command line's script.
TEST_F(WineDocument, AnEffectScriptGivesTheCommandLinesResult) {
    {
        std::ofstream script(Work.File("warm.qvn"), std::ios::binary);
        script << "# warm look\r\nposterize, 40\r\nSepia,25\r\ngold\r\n";
    }
    const TBitmap expected = CliResult({"script", "warm.qvn", "in.bmp", "script.bmp"});
    const auto window = StartWithPicture();
    ASSERT_TRUE(window);
    e2e::ClickButton(3, window->At(place::Picture).x() + 200, window->At(place::Picture).y() + 200);
    QThread::msleep(400);
    Keys({"Down", "Down", "Return"});
    ASSERT_TRUE(AnswerFileDialog(QStringLiteral("(Open)?"), window->Program().Pid(),
                                 Work.File("warm.qvn")));
    EXPECT_TRUE(WaitUntilScreenShows(window->At(place::Picture), expected));
    EXPECT_TRUE(window->Close());
}

// The Oil Painting Lab from the image panel's menu: Emboss, then OK.
TEST_F(WineDocument, TheOilPaintingLabAppliesTheCommandLinesFilter) {
    const TBitmap expected = CliResult({"filter", "Emboss", "in.bmp", "emboss.bmp"});
    const auto window = StartWithPicture();
    ASSERT_TRUE(window);
    e2e::ClickButton(3, window->At(place::Picture).x() + 200, window->At(place::Picture).y() + 200);
    QThread::msleep(400);
    Keys({"Down", "Down", "Down", "Return"});
    const auto lab = WaitForWindow(QStringLiteral("^Oil Painting Lab$"), window->Program().Pid());
    ASSERT_TRUE(lab);
    // The lab is a tool window: without a window manager wine draws its frame itself, inside
    // the X window (the main window's X window is its client area).
    const QPoint origin = ClientOrigin(lab->Geometry, {785, 513});
    Click(origin + QPoint(8 + 15 + 40, 94 + 20 + 10)); // Emboss
    QThread::msleep(500);
    Click(origin + QPoint(8 + 37, 513 - 41 + 8 + 12)); // OK
    ASSERT_TRUE(WaitUntilGone(QStringLiteral("^Oil Painting Lab$"), window->Program().Pid()));
    EXPECT_TRUE(WaitUntilScreenShows(window->At(place::Picture), expected));
    EXPECT_TRUE(window->Close());
}

} // namespace
} // namespace qv::wine

// quorvane.exe under wine: the main window's designed layout as the X server shows it, the
// single-instance guard per executable path, and where the settings file goes.
//
// wine here runs without a window manager: windows have no frame (the X window is the client
// area), nothing raises or focuses a window on a click, so the tests focus windows themselves.
#include "core/base/FileIO.h"
#include "support/MainWindowDriver.h"
#include "support/RunTool.h"

#include <QColor>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qv::wine {
namespace {

int Difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

QRgb PixelAt(const TBitmap& picture, int x, int y) {
    const std::uint8_t* p = picture.ScanLine(y) + 3 * x;
    return qRgb(p[2], p[1], p[0]);
}

// Whether `control` (client coordinates) shows on screen as an outlined rectangle exactly there:
// along the middle 60 % of each side, at least 90 % of the pixels on the outline differ from the
// surface around it while the pixels one step outside are that surface. Fonts do not enter into
// it (wine's differ from the Linux build's), but a control one pixel off or of another size fails.
std::string OutlineFault(const TBitmap& shot, const QRect& control, int contrast) {
    const QRgb surface = PixelAt(shot, control.left() - 2, control.center().y());
    struct TSide {
        const char* Name = nullptr;
        QPoint From;
        QPoint Step; // along the side
        QPoint Out;  // one pixel outside
        int Length = 0;
    };
    const TSide sides[] = {
        {"top", control.topLeft(), {1, 0}, {0, -1}, control.width()},
        {"bottom", control.bottomLeft(), {1, 0}, {0, 1}, control.width()},
        {"left", control.topLeft(), {0, 1}, {-1, 0}, control.height()},
        {"right", control.topRight(), {0, 1}, {1, 0}, control.height()},
    };
    for (const TSide& side : sides) {
        int samples = 0;
        int edges = 0;
        for (int i = side.Length / 5; i < side.Length - side.Length / 5; ++i) {
            const QPoint on = side.From + side.Step * i;
            const QPoint out = on + side.Out;
            ++samples;
            if (Difference(PixelAt(shot, on.x(), on.y()), surface) > contrast &&
                Difference(PixelAt(shot, out.x(), out.y()), surface) <= 6) {
                ++edges;
            }
        }
        if (edges * 10 < samples * 9) {
            std::ostringstream fault;
            fault << "no " << side.Name << " edge at the designed place (" << edges << " of "
                  << samples << " pixels)";
            return fault.str();
        }
    }
    return {};
}

struct TDesignedControl {
    const char* Name = nullptr;
    QRect Place;
    // How far the outline's colour is from the surface at least: the sunken frame of a picture
    // has white lower and right lines on a panel of 245.
    int Contrast = 20;
};

void ExpectOutlines(const TMainWindow& window, QSize client,
                    std::initializer_list<TDesignedControl> controls) {
    const TBitmap shot = ScreenPicture(QRect(window.Origin(), client));
    ASSERT_EQ(shot.Width(), client.width());
    for (const TDesignedControl& control : controls) {
        EXPECT_EQ(OutlineFault(shot, control.Place, control.Contrast), "") << control.Name;
    }
}

class WineMainWindow : public ::testing::Test {
protected:
    void SetUp() override { QV_SKIP_WITHOUT_WINE(); }
    TProgramFolder Folder;
};

TEST_F(WineMainWindow, OpensCollapsedAndExpandsWithItsDesignedLayout) {
    TMainWindow window(Folder);
    ASSERT_TRUE(window.Started());
    EXPECT_EQ(GeometryOf(window.Id()).size(), QSize(151, 469));
    // The panels may still be painting when the window maps.
    QThread::msleep(500);
    ExpectOutlines(window, {151, 469},
                   {{"the picture above Stained glass", {8, 8, 135, 118}, 8},
                    {"the icon sniper strip", {15, 188, 121, 19}},
                    {"the 32 pixel button", {20, 192, 23, 10}},
                    {"the 64 pixel button", {20 + 3 * 29, 192, 23, 10}},
                    {"the height field", {16, 234, 56, 21}},
                    {"the width field", {80, 234, 56, 21}},
                    {"- Start -", place::StartButton},
                    {"\u00BB", place::OpenFullButton}});

    Click(window.At(place::OpenFullButton.center()));
    ASSERT_TRUE(WaitFor([&] { return GeometryOf(window.Id()).width() == 744; }));
    EXPECT_EQ(GeometryOf(window.Id()).size(), QSize(744, 469));
    EXPECT_EQ(Windows(QStringLiteral("^ ?Quorvane +version "), window.Program().Pid()).size(), 1)
        << "the full window takes the full caption";
    QThread::msleep(500);
    const int start = place::StartPanelLeftWhenFull;
    ExpectOutlines(window, {744, 469},
                   {{"Information...", {8, 8, 105, 25}},
                    {"EG", {118, 8, 25, 25}},
                    {"Help...", {8, 280, 65, 25}},
                    {"About...", {78, 280, 65, 25}},
                    {"Magnify", {8, 424, 100, 30}},
                    {"the preview button", {113, 424, 30, 30}},
                    {"the image panel", {157, 6, 430, 457}},
                    {"Apply Effect", {157 + 303 + 4, 6 + 348 + 48, 114, 24}},
                    {"Configure... of the effects", {157 + 303 + 4, 6 + 348 + 76, 114, 24}},
                    {"the picture of the start panel", {start + 8, 8, 135, 118}, 8},
                    {"the height field", {start + 16, 234, 56, 21}},
                    {"- Start -", place::StartButton.translated(start, 0)}});
    EXPECT_TRUE(window.Close());
}

// wine without a window manager neither unmaps a minimised window nor moves the X focus or the
// stacking to a window that another process names in SetForegroundWindow, so that the running
// instance came forward cannot be seen from outside here; the test checks what the X server
// shows: the second start ends without a window and the first runs on.
TEST_F(WineMainWindow, OneInstancePerExecutablePathAndACopyElsewhereRunsBeside) {
    TMainWindow first(Folder);
    ASSERT_TRUE(first.Started());

    TWineProgram second(Folder.Program("quorvane.exe"));
    EXPECT_TRUE(second.WaitForEnd(20000)) << "the second start ends";
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(Windows(QStringLiteral("."), second.Pid()).isEmpty());
    EXPECT_EQ(Windows(QStringLiteral("^QVN$")).size(), 1) << "no second main window";
    EXPECT_FALSE(first.Program().WaitForEnd(0)) << "the first instance runs on";

    TProgramFolder elsewhere;
    TMainWindow beside(elsewhere);
    EXPECT_TRUE(beside.Started()) << "a copy in another folder runs its own instance";
    EXPECT_TRUE(beside.Close());
    EXPECT_TRUE(first.Close());

    TMainWindow again(Folder);
    EXPECT_TRUE(again.Started()) << "after the instance ended a start is admitted again";
    EXPECT_TRUE(again.Close());
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(WineMainWindow, SettingsAreWrittenBesideTheProgramKeepingOtherKeys) {
    const fs::path ini = Folder.Program("quorvane.ini");
    {
        std::ofstream out(ini, std::ios::binary);
        out << "[Mine]\r\nkeep=1\r\n[Effects]\r\nsepia_depth=0x1F\r\n";
    }
    TMainWindow window(Folder);
    ASSERT_TRUE(window.Started());
    ASSERT_TRUE(window.Close());
    const std::string text = ReadText(ini);
    EXPECT_EQ(text.rfind("[Mine]\r\nkeep=1\r\n", 0), 0u) << text;
    for (const char* line : {"sepia_depth=31\r\n", "purple_depth=20\r\n", "threshold_amt=120\r\n",
                             "light_color=16777215\r\n", "dark_color=2105452\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    EXPECT_NE(text.find("URL_location="), std::string::npos) << text;
}

// A read-only program folder: the settings go to %APPDATA%\Quorvane\quorvane.ini. The superuser
// writes into any folder whatever its permissions, so as root the folder is made read-only by a
// read-only bind mount, which binds the superuser too.
TEST_F(WineMainWindow, SettingsGoToAppDataWhenTheProgramFolderIsReadOnly) {
    const QString folder = QString::fromStdString(Folder.Path().string());
    bool mounted = false;
    if (geteuid() == 0) {
        if (!e2e::RunTool(QStringLiteral("mount"), {"--bind", folder, folder})) {
            GTEST_SKIP() << "a read-only bind mount needs the superuser's mount privilege";
        }
        mounted = true;
        ASSERT_TRUE(
            e2e::RunTool(QStringLiteral("mount"), {"-o", "remount,bind,ro", folder, folder}));
    } else {
        fs::permissions(Folder.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    }
    const fs::path prefix = qEnvironmentVariable("WINEPREFIX").toStdString();
    fs::path appData;
    for (const auto& user : fs::directory_iterator(prefix / "drive_c" / "users")) {
        if (fs::exists(user.path() / "AppData" / "Roaming")) {
            appData = user.path() / "AppData" / "Roaming";
        }
    }
    const fs::path ini = appData / "Quorvane" / "quorvane.ini";
    std::error_code ignored;
    fs::remove(ini, ignored);
    {
        TMainWindow window(Folder);
        EXPECT_TRUE(window.Started());
        EXPECT_TRUE(Windows(QStringLiteral("^Quorvane$"), window.Program().Pid()).isEmpty())
            << "no warning: the user's folder takes the settings";
        EXPECT_TRUE(window.Close());
    }
    if (mounted) {
        EXPECT_TRUE(e2e::RunTool(QStringLiteral("umount"), {folder}));
    }
    EXPECT_FALSE(fs::exists(Folder.Program("quorvane.ini")));
    ASSERT_FALSE(appData.empty()) << "no AppData folder in " << prefix;
    EXPECT_NE(ReadText(ini).find("sepia_depth=20\r\n"), std::string::npos) << ini;
    fs::remove(ini, ignored);
}

} // namespace
} // namespace qv::wine

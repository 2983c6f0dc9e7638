// The main window as a person sees it on a real X server, collapsed and full, compared tile by
// tile with pictures kept in tests/data (fonts may render a little differently between machines).
// QV_UPDATE_FIXTURES=1 writes new pictures instead of comparing.
#include "../ui/FakeServices.h"
#include "core/image/PictureFile.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/common/BitmapImage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qv {
namespace {

QImage Grab(QWidget& window) {
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), window.width(), window.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The window as the server shows it once painting has settled: two grabs alike that lie a
// tenth of a second apart (two quick grabs can both catch a window grown but not yet painted).
QImage Photograph(QWidget& window) {
    QImage previous = Grab(window);
    QElapsedTimer since;
    since.start();
    QImage current;
    const bool settled = QTest::qWaitFor(
        [&] {
            if (since.elapsed() < 100) {
                return false;
            }
            current = Grab(window);
            const bool same = current == previous;
            previous = current;
            since.restart();
            return same;
        },
        5000);
    EXPECT_TRUE(settled) << "the window kept changing";
    return current;
}

constexpr int Tile = 16;

// Mean absolute difference per channel (0..255) in the tile at (left, top); tiles at the right
// and bottom edges are smaller.
double TileDifference(const QImage& a, const QImage& b, int left, int top) {
    const int right = std::min(left + Tile, a.width());
    const int bottom = std::min(top + Tile, a.height());
    double sum = 0;
    for (int y = top; y < bottom; ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = left; x < right; ++x) {
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                   std::abs(qBlue(pa[x]) - qBlue(pb[x]));
        }
    }
    return sum / (3.0 * (right - left) * (bottom - top));
}

// Tiles whose mean difference passes the bound; the first few are described in `report`.
int DifferingTiles(const QImage& shot, const QImage& expected, std::string& report) {
    int differing = 0;
    for (int top = 0; top < shot.height(); top += Tile) {
        for (int left = 0; left < shot.width(); left += Tile) {
            const double difference = TileDifference(shot, expected, left, top);
            if (difference > 10.0 && ++differing <= 5) {
                report += "\n  the tile at (" + std::to_string(left) + ", " + std::to_string(top) +
                          "): mean difference " + std::to_string(difference);
            }
        }
    }
    return differing;
}

// Compared tile by tile, so that a missing control (a 111 x 32 button covers whole tiles) fails
// even where the mean over the whole window would hide it (a missing Start button gives ten
// tiles from 12 to 28); the bound per tile leaves room for
// fonts that render a little differently between machines. The window is photographed until it
// matches or five seconds have passed: the server may still be resizing or painting it.
void CompareWithFixture(QWidget& window, const char* name) {
    const std::string path = std::string(QV_TEST_DATA) + "/" + name;
    if (std::getenv("QV_UPDATE_FIXTURES") != nullptr) {
        SavePictureFile(QImageToBitmap(Photograph(window)), path, TPictureFormat::Png);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const QImage expected =
        BitmapToQImage(LoadPictureFile(path)).convertToFormat(QImage::Format_RGB32);
    QImage shot;
    int differing = 0;
    std::string report;
    (void)QTest::qWaitFor(
        [&] {
            shot = Grab(window);
            report.clear();
            differing =
                shot.size() == expected.size() ? DifferingTiles(shot, expected, report) : -1;
            return differing == 0;
        },
        5000);
    ASSERT_EQ(shot.size(), expected.size()) << name;
    EXPECT_EQ(differing, 0) << name << ": tiles that look different from the kept picture"
                            << report;
}

class MainWindowLook : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("QV_E2E_NO_DISPLAY")) {
            GTEST_SKIP() << "no X server";
        }
    }
    test::TTempFolder Folder;
    test::TFakeServices Services;
};

TEST_F(MainWindowLook, CollapsedAndFullAsDesigned) {
    TForm1 form({Folder.File("quorvane")}, Services);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.size(), QSize(151, 469));
    CompareWithFixture(form, "main-window-collapsed.png");

    form.ButtonOpenFull->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.width() == 744; }, 5000));
    EXPECT_EQ(form.size(), QSize(744, 469));
    CompareWithFixture(form, "main-window-full.png");
}

} // namespace
} // namespace qv

// The main window as a person sees it on a real X server, collapsed and full, compared loosely
// with pictures kept in tests/data (fonts may render a little differently between machines).
// QV_UPDATE_FIXTURES=1 writes new pictures instead of comparing.
#include "../ui/FakeServices.h"
#include "core/image/PictureFile.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/common/BitmapImage.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace qv {
namespace {

QImage Photograph(QWidget& window) {
    QTest::qWait(200); // let the window settle on the server before it is photographed
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), window.width(), window.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Mean absolute difference per channel, 0..255.
double Difference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                   std::abs(qBlue(pa[x]) - qBlue(pb[x]));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

void CompareWithFixture(const QImage& shot, const char* name) {
    const std::string path = std::string(QV_TEST_DATA) + "/" + name;
    if (std::getenv("QV_UPDATE_FIXTURES") != nullptr) {
        SavePictureFile(QImageToBitmap(shot), path, TPictureFormat::Png);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const QImage expected =
        BitmapToQImage(LoadPictureFile(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), expected.size()) << name;
    EXPECT_LT(Difference(shot, expected), 6.0) << name << " looks different from the kept picture";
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
    const QImage collapsed = Photograph(form);
    EXPECT_EQ(collapsed.size(), QSize(151, 469));
    CompareWithFixture(collapsed, "main-window-collapsed.png");

    form.ButtonOpenFull->click();
    QTest::qWait(100);
    const QImage full = Photograph(form);
    EXPECT_EQ(full.size(), QSize(744, 469));
    CompareWithFixture(full, "main-window-full.png");
}

} // namespace
} // namespace qv

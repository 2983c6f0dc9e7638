// About, the preview and the Oil Painting Lab open centred on the screen the main window is on,
// and whole on it, also when the picture to preview is larger than that screen. The offscreen
// platform is given two screens side by side; the test runs itself again in such a process.
#include "FakeServices.h"
#include "support/TestSupport.h"
#include "ui/app/TForm1.h"
#include "ui/filters/UOilPainting.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// The primary screen on the left, a smaller one on its right.
const char* const TwoScreens = R"({ "screens": [
    { "name": "left", "x": 0, "y": 0, "width": 1280, "height": 1024,
      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
    { "name": "right", "x": 1280, "y": 0, "width": 800, "height": 600,
      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })";

/// Runs `inspect` on the next modal window once its loop runs, then closes that window.
void WhenModalOpens(const std::function<void(QWidget&)>& inspect) {
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        inspect(*modal);
        modal->close();
    });
}

/// Checks that `window` lies whole on `screen` and is centred there unless it fills it.
void ExpectCentredWholeOn(const QWidget& window, const QScreen& screen, const char* what) {
    const QRect area = screen.availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << what << " at " << frame.x() << "," << frame.y() << " "
                                      << frame.width() << "x" << frame.height();
    if (frame.width() < area.width()) {
        EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << what;
    }
    if (frame.height() < area.height()) {
        EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << what;
    }
}

TEST(WindowPlacement, AboutPreviewAndLabOpenWholeOnTheMainWindowsScreen) {
    if (QGuiApplication::screens().size() < 2) {
        test::TTempFolder folder;
        const QString config = QString::fromStdString(folder.File("screens.json"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TwoScreens);
        file.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), "offscreen:configfile=" + config);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WindowPlacement.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    const QScreen* right = QGuiApplication::screens().at(1);
    test::TTempFolder folder;
    test::TFakeServices services;
    TForm1 form(TForm1Options{folder.File("quorvane")}, services);
    form.show();
    form.move(right->geometry().topLeft() + QPoint(20, 20));
    QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::screenAt(form.geometry().center()), right);

    WhenModalOpens([&](QWidget& about) { ExpectCentredWholeOn(about, *right, "About"); });
    form.ButtonAboutClick();

    {
        const auto scope = services.Drive<TFormOilPainting>([&](TFormOilPainting& lab) {
            lab.show();
            ExpectCentredWholeOn(lab, *right, "Oil Painting Lab");
        });
        form.ButtonOilPClick();
    }

    // A picture larger than the screen: the preview still shows whole, title bar included.
    form.InstallNewImage(TBitmap(1000, 900, pf24bit));
    WhenModalOpens([&](QWidget& preview) { ExpectCentredWholeOn(preview, *right, "preview"); });
    form.SpeedButtonPicClick();
    EXPECT_TRUE(services.Messages.empty());
}

} // namespace
} // namespace qv

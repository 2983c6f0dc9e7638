/*
 * Starts Windows programs through wine, then observes and drives them from outside with
 * short-lived xdotool and xclip processes and a screen grabber. A test copies the build into a
 * temporary folder, starts a program there, polls for its window by title and pid, and sends input
 * to the focused window or to a screen position. Window geometry is not refreshed in a TWindow
 * once returned; GeometryOf asks the X server again. Waits for windows and pixels share one
 * polling loop, which also runs the test's own Qt events.
 */
#include "support/WineDesktop.h"

#include "platform/UScreenshotFunc.h"
#include "support/XInput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace qv::wine {

namespace {

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

fs::path NewTemporaryFolder(const char* prefix) {
    const fs::path base = fs::temp_directory_path();
    std::random_device random;
    for (;;) {
        fs::path folder = base / (std::string(prefix) + std::to_string(random()));
        // create_directory returns false when the name is already taken, and the loop then draws
        // another number; other errors throw, so a missing temporary folder cannot loop forever.
        if (fs::create_directory(folder)) {
            return folder;
        }
    }
}

QString XDoToolOutput(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

void XDoTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    // A tool that hangs is recorded as a test failure, then killed and waited for, so that no
    // running process is left when the QProcess is destroyed.
    if (!tool.waitForFinished(10000)) {
        ADD_FAILURE() << "xdotool " << arguments.join(' ').toStdString() << " hung";
        tool.kill();
        tool.waitForFinished();
    }
}

} // namespace

std::string MissingPrerequisite() {
    if (qEnvironmentVariableIsEmpty("QV_WINDOWS_BIN")) {
        return "QV_WINDOWS_BIN names no Windows build (tests/wine/run-wine-e2e sets it)";
    }
    if (!fs::exists(fs::path(Env("QV_WINDOWS_BIN").toStdString()) / "quorvane.exe")) {
        return "no quorvane.exe in QV_WINDOWS_BIN";
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return "no X server";
    }
    return {};
}

std::string WindowsPath(const fs::path& path) {
    // The path is made absolute first, as drive Z: stands for the root folder: /tmp/a.png becomes
    // Z:\tmp\a.png.
    std::string text = "Z:" + fs::absolute(path).string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

TProgramFolder::TProgramFolder()
    : fPath(NewTemporaryFolder("quorvane-wine-bin.")) {
    // Only the top level is scanned, and only .exe and .dll files are copied, so a settings file
    // lying beside the build does not leak into a test.
    for (const auto& entry : fs::directory_iterator(Env("QV_WINDOWS_BIN").toStdString())) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".exe" || extension == ".dll")) {
            fs::copy_file(entry.path(), fPath / entry.path().filename());
        }
    }
}

TProgramFolder::~TProgramFolder() {
    std::error_code ignored;
    // A test may have taken away the owner's write permission, without which the files inside
    // could not be removed. The error code overloads keep the destructor from throwing.
    fs::permissions(fPath, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(fPath, ignored);
}

TWorkFolder::TWorkFolder()
    : fPath(NewTemporaryFolder("quorvane-wine-work.")) {}

TWorkFolder::~TWorkFolder() {
    std::error_code ignored;
    fs::remove_all(fPath, ignored);
}

TWineProgram::TWineProgram(const fs::path& program, const QStringList& arguments,
                           const QProcessEnvironment& environment) {
    const QString wine = Env("QV_WINE").isEmpty() ? QStringLiteral("wine") : Env("QV_WINE");
    fProcess.setProcessEnvironment(environment);
    fProcess.setWorkingDirectory(QString::fromStdString(program.parent_path().string()));
    fProcess.start(wine, QStringList{QString::fromStdString(program.string())} + arguments);
    EXPECT_TRUE(fProcess.waitForStarted(10000)) << program;
    // Kept now because QProcess reports 0 as the identifier once the process has ended, while
    // tests still search for windows by pid afterwards.
    fPid = fProcess.processId();
}

TWineProgram::~TWineProgram() {
    if (fProcess.state() != QProcess::NotRunning) {
        fProcess.kill();
        fProcess.waitForFinished(10000);
    }
}

bool TWineProgram::WaitForEnd(int milliseconds) {
    // The state is asked first because waitForFinished() returns false for a process that has
    // already ended.
    return fProcess.state() == QProcess::NotRunning || fProcess.waitForFinished(milliseconds);
}

QString TWineProgram::Output() {
    return QString::fromUtf8(fProcess.readAllStandardOutput() + fProcess.readAllStandardError());
}

QRect GeometryOf(const QString& id) {
    // "X=.. Y=.. WIDTH=.. HEIGHT=.." in shell form.
    const QString text = XDoToolOutput({"getwindowgeometry", "--shell", id});
    int values[4] = {0, 0, 0, 0};
    const char* names[4] = {"X", "Y", "WIDTH", "HEIGHT"};
    for (int i = 0; i < 4; ++i) {
        // Multiline matching anchors each name at the start of its own line. A missing line
        // captures nothing and gives 0, so a window that is gone yields an empty rectangle at the
        // origin.
        const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(names[i]),
                                      QRegularExpression::MultilineOption);
        values[i] = line.match(text).captured(1).toInt();
    }
    return {values[0], values[1], values[2], values[3]};
}

QPoint ClientOrigin(const QRect& frame, QSize client) {
    // The side border is half of the extra width, and the bottom border is taken to be as thick.
    // For a frame of 110 x 80 around a client of 100 x 50, side is 5 and the top is 80 - 50 - 5 =
    // 25, so the client starts at (5, 25) from the frame's corner.
    const int side = (frame.width() - client.width()) / 2;
    return frame.topLeft() + QPoint(side, frame.height() - client.height() - side);
}

QList<TWindow> Windows(const QString& title, qint64 pid) {
    // The pattern comes last: xdotool takes it as the end of the search's options.
    QStringList arguments{"search", "--all", "--onlyvisible"};
    if (pid != 0) {
        arguments << "--pid" << QString::number(pid);
    }
    arguments << "--name" << title;
    QList<TWindow> windows;
    for (const QString& id : XDoToolOutput(arguments).split('\n', Qt::SkipEmptyParts)) {
        windows.append({id, GeometryOf(id)});
    }
    return windows;
}

std::optional<TWindow> WaitForWindow(const QString& title, qint64 pid, int milliseconds) {
    QList<TWindow> found;
    if (!WaitFor(
            [&] {
                found = Windows(title, pid);
                // Two or more matches keep the wait going just as none does, and end in nullopt
                // when the time is up.
                return found.size() == 1;
            },
            milliseconds)) {
        return std::nullopt;
    }
    return found.front();
}

bool WaitUntilGone(const QString& title, qint64 pid, int milliseconds) {
    return WaitFor([&] { return Windows(title, pid).isEmpty(); }, milliseconds);
}

bool Focus(const QString& id) {
    // Without a window manager nobody raises or focuses a window on a click on its frame: the
    // test does what the window manager would.
    XDoTool({"windowraise", id});
    XDoTool({"windowfocus", "--sync", id});
    // The X server has moved the focus; the program learns of it only when its own thread takes
    // the FocusIn event, and a key that arrives first goes to the window that had the focus.
    QThread::msleep(250);
    // The X server is asked who has the focus now, so the result reflects what happened rather
    // than what was requested.
    return XDoToolOutput({"getwindowfocus"}).trimmed() == id;
}

void Keys(const QStringList& keys) {
    for (const QString& key : keys) {
        XDoTool({"key", "--delay", "40", key});
        QThread::msleep(60);
    }
}

bool KeysUntil(const QString& id, const QStringList& keys, const std::function<bool()>& done,
               int attempts) {
    // Each attempt allows 4 seconds. The keys may be pressed again although the first press was
    // merely slow to take effect, so they should be ones that bear repeating.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        Focus(id);
        Keys(keys);
        if (WaitFor(done, 4000)) {
            return true;
        }
    }
    return false;
}

void Type(const QString& text) {
    XDoTool({"type", "--delay", "15", text});
}

void Click(QPoint at) {
    e2e::ClickButton(1, at.x(), at.y());
}

void Drag(QPoint from, QPoint to) {
    e2e::MouseButton(1, true, from.x(), from.y());
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step) {
        QThread::msleep(30);
        // Multiplying before dividing keeps the integer steps even and makes the last one land
        // exactly on the target: over 20 pixels, step 1 moves 20 * 1 / 8 = 2 and step 8 moves 20.
        XDoTool({"mousemove", QString::number(from.x() + (to.x() - from.x()) * step / steps),
                 QString::number(from.y() + (to.y() - from.y()) * step / steps)});
    }
    QThread::msleep(100);
    e2e::MouseButton(1, false, to.x(), to.y());
}

TBitmap ScreenPicture(const QRect& rect) {
    // One grabber is created on first use and kept for the whole test run.
    static const auto grabber = platform::CreateScreenGrabber();
    TBitmap picture;
    if (!grabber || !grabber->Grab({rect.x(), rect.y(), rect.width(), rect.height()}, picture)) {
        ADD_FAILURE() << "the screen could not be read";
    }
    return picture;
}

bool WaitUntilScreenShows(QPoint at, const TBitmap& expected, int milliseconds) {
    const QRect rect(at, QSize(expected.Width(), expected.Height()));
    // A failed grab inside this poll is recorded as a test failure even if a later one matches.
    return WaitFor([&] { return ScreenPicture(rect) == expected; }, milliseconds);
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so it runs at least once even with a limit of 0.
    // The limit can be overrun by the pause between polls and by the time the condition itself
    // takes.
    while (!condition()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}

std::string LinuxCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(QV_BIN_DIR "/quorvane-cli"), arguments);
    if (!cli.waitForFinished(60000) || cli.exitStatus() != QProcess::NormalExit ||
        cli.exitCode() != 0) {
        const std::string said = cli.readAllStandardError().toStdString();
        // The fallback text keeps a silent failure apart from success, which is the empty string.
        return said.empty() ? std::string("quorvane-cli failed") : said;
    }
    return {};
}

QByteArray XClip(const QStringList& arguments, const QByteArray& input) {
    QProcess xclip;
    // Empty input selects reading, so this function cannot place empty contents in the selection.
    if (input.isEmpty()) {
        xclip.start(QStringLiteral("xclip"), arguments);
        xclip.waitForFinished(10000);
        return xclip.readAllStandardOutput();
    }
    // xclip keeps serving the selection from a process of its own once its input has ended.
    xclip.setStandardOutputFile(QProcess::nullDevice());
    // Output goes to the null device so that the process left serving the selection does not hold
    // pipes of this QProcess open.
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"), arguments);
    xclip.write(input);
    xclip.closeWriteChannel();
    xclip.waitForFinished(10000);
    return {};
}

} // namespace qv::wine

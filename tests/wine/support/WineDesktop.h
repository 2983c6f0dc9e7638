// The Windows programs under wine on the test's X server, seen and driven from outside: a
// program folder holding copies of the Windows build, programs started through the wine command,
// their windows found by process and title as the X server shows them, XTest keys and clicks,
// and the screen's pixels.
//
// QV_WINDOWS_BIN names the folder of quorvane.exe, peerglass.exe and quorvane-cli.exe;
// QV_WINE the wine command (default "wine"). tests/wine/run-wine-e2e sets both up, with the
// X server and one wine prefix and server for the whole run.
#pragma once

#include "core/image/TBitmap.h"

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qv::wine {

namespace fs = std::filesystem;

/// Why the wine tests cannot run here (no Windows build named, no X server), or empty.
std::string MissingPrerequisite();

/// Skips the current test when MissingPrerequisite() says so.
#define QV_SKIP_WITHOUT_WINE()                                                                     \
    if (const std::string why = ::qv::wine::MissingPrerequisite(); !why.empty()) {                 \
        GTEST_SKIP() << why;                                                                       \
    }

/// The Windows path wine gives a path of this machine (drive Z: is the root folder).
std::string WindowsPath(const fs::path& path);

/// A temporary folder holding copies of the Windows programs (and any DLLs beside them), so that
/// what they write beside themselves lands there.
class TProgramFolder {
public:
    TProgramFolder();
    ~TProgramFolder();
    TProgramFolder(const TProgramFolder&) = delete;
    TProgramFolder& operator=(const TProgramFolder&) = delete;

    [[nodiscard]] const fs::path& Path() const noexcept { return fPath; }
    [[nodiscard]] fs::path Program(const std::string& name) const { return fPath / name; }

private:
    fs::path fPath;
};

/// A temporary folder for the files a test hands to the programs or gets from them.
class TWorkFolder {
public:
    TWorkFolder();
    ~TWorkFolder();
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    [[nodiscard]] const fs::path& Path() const noexcept { return fPath; }
    [[nodiscard]] fs::path File(const std::string& name) const { return fPath / name; }

private:
    fs::path fPath;
};

/// A Windows program started through wine; killed when it is still running at the end.
class TWineProgram {
public:
    explicit TWineProgram(
        const fs::path& program, const QStringList& arguments = {},
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~TWineProgram();
    TWineProgram(const TWineProgram&) = delete;
    TWineProgram& operator=(const TWineProgram&) = delete;

    /// The process identifier it started with (also after it ended).
    [[nodiscard]] qint64 Pid() const { return fPid; }
    /// Waits until the program has ended; true when it did within `milliseconds`.
    bool WaitForEnd(int milliseconds = 15000);
    [[nodiscard]] int ExitCode() const { return fProcess.exitCode(); }
    [[nodiscard]] QString Output();

private:
    QProcess fProcess;
    qint64 fPid = 0;
};

/// A top-level X window of a wine program: its identifier and its place on screen (for a window
/// without a frame, its client area).
struct TWindow {
    QString Id;
    QRect Geometry;
};

/// The visible windows of process `pid` (any process when 0) whose title matches the regular
/// expression `title`.
QList<TWindow> Windows(const QString& title, qint64 pid = 0);

/// Waits until exactly one such window is visible and returns it.
std::optional<TWindow> WaitForWindow(const QString& title, qint64 pid = 0,
                                     int milliseconds = 20000);

/// Waits until no such window is visible.
bool WaitUntilGone(const QString& title, qint64 pid = 0, int milliseconds = 15000);

/// Where the client area of `client` size lies in an X window that holds the window's frame
/// too: as wide on the left, right and bottom, the rest on top.
QPoint ClientOrigin(const QRect& frame, QSize client);

/// The window's place on screen now.
QRect GeometryOf(const QString& id);

/// Gives the window the keyboard focus (as a click on it would, without clicking into it).
bool Focus(const QString& id);

/// Presses keys through XTest, xdotool's names ("ctrl+o", "Return", "alt+Print").
void Keys(const QStringList& keys);

/// Gives window `id` the focus, presses `keys` and waits until `done` holds. Without a window
/// manager wine hears of a focus change only when its own thread takes the FocusIn event, which
/// races with a key sent right after it; when the keys changed nothing, the focus is given again
/// and the keys pressed once more (at most `attempts` times).
bool KeysUntil(const QString& id, const QStringList& keys, const std::function<bool()>& done,
               int attempts = 3);

/// Types `text` through XTest into whatever has the focus.
void Type(const QString& text);

/// Clicks the left button at screen position `at`.
void Click(QPoint at);

/// Drags with the left button from `from` to `to`, through a few steps.
void Drag(QPoint from, QPoint to);

/// The screen's pixels across `rect`, as 24 bits per pixel.
TBitmap ScreenPicture(const QRect& rect);

/// Waits until the screen shows `expected` with its top-left corner at `at`.
bool WaitUntilScreenShows(QPoint at, const TBitmap& expected, int milliseconds = 10000);

/// Waits (keeping the test program's own windows painted) until `condition` holds.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 15000);

/// Runs the Linux build's quorvane-cli; the empty string on success, else what it said.
std::string LinuxCli(const QStringList& arguments);

/// Runs xclip with `arguments`, feeding `input` when not empty; its standard output.
QByteArray XClip(const QStringList& arguments, const QByteArray& input = {});

} // namespace qv::wine

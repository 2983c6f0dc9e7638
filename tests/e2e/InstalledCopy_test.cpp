// The installed package on a real X server: `cmake --install` into a prefix whose program folder
// is made read-only (a read-only bind mount, which binds the superuser too). Settings go to the
// user's folder and survive a restart, Print Screen in tray mode writes to the user's cache and
// opens the picture editor, and a second start brings the program out of tray mode.
#include "core/base/FileIO.h"
#include "support/CaptureE2eSupport.h"
#include "support/TestSupport.h"
#include "support/VisibleWindows.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Runs a command (no shell) and waits for it; true when it succeeded.
bool RunCommand(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

std::string ReadText(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        return {};
    }
    const auto bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

class InstalledCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("QV_E2E_NO_DISPLAY")) {
            GTEST_SKIP() << "no X server";
        }
        for (const char* tool : {"cmake", "trayer", "mount", "umount"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        const fs::path prefix = Root() / "prefix";
        ASSERT_TRUE(RunCommand("cmake", {"--install", QV_BUILD_DIR, "--prefix",
                                         QString::fromStdString(prefix.string())}));
        Launcher = prefix / "bin" / "quorvane";
        ProgramFolder = fs::canonical(Launcher).parent_path();
        // The program folder refuses every write, the superuser's too.
        const QString folder = QString::fromStdString(ProgramFolder.string());
        if (!RunCommand("mount", {"--bind", folder, folder}, 10000)) {
            GTEST_SKIP() << "a read-only bind mount needs the superuser's mount privilege";
        }
        Mounted = true;
        ASSERT_TRUE(RunCommand("mount", {"-o", "remount,bind,ro", folder, folder}, 10000));
        ASSERT_FALSE(std::ofstream(ProgramFolder / "probe").is_open());

        // A user of their own: home, runtime folder, an empty desktop, and a picture editor
        // that writes down what it was asked to open.
        for (const char* sub : {"home", "run", "bin", "share", "etc"}) {
            fs::create_directories(Root() / sub);
        }
        fs::permissions(Root() / "run", fs::perms::owner_all);
        std::ofstream(Root() / "bin" / "pinta")
            << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << Painted().string() << "'\n";
        fs::permissions(Root() / "bin" / "pinta", fs::perms::owner_all);
        Environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable :
             {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CURRENT_DESKTOP"}) {
            Environment.remove(QString::fromLatin1(variable));
        }
        Environment.insert("HOME", Text(Root() / "home"));
        Environment.insert("XDG_RUNTIME_DIR", Text(Root() / "run"));
        Environment.insert("XDG_DATA_DIRS", Text(Root() / "share"));
        Environment.insert("XDG_CONFIG_DIRS", Text(Root() / "etc"));
        Environment.insert("PATH", Text(Root() / "bin") + ":" + Environment.value("PATH"));

        Tray.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype",
                                              "pixel", "--width", "120", "--height", "24"});
        ASSERT_TRUE(Tray.waitForStarted());
        ASSERT_TRUE(e2e::WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    }

    void TearDown() override {
        for (QProcess* process : {&Program, &Tray}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished(15000);
            }
        }
        if (Mounted) {
            RunCommand("umount", {QString::fromStdString(ProgramFolder.string())}, 10000);
        }
    }

    static QString Text(const fs::path& path) { return QString::fromStdString(path.string()); }
    fs::path Root() const { return fs::path(Folder.Path()); }
    fs::path Painted() const { return Root() / "painted.txt"; }
    fs::path SettingsFile() const { return Root() / "home/.config/quorvane/quorvane.ini"; }
    fs::path TempImage() const { return Root() / "home/.cache/quorvane/temp_image.bmp"; }

    /// Starts the installed program through its link; true once its window is on screen (a
    /// warning box at start would keep it from showing).
    bool Start() {
        Program.setProcessEnvironment(Environment);
        Program.setProcessChannelMode(QProcess::ForwardedChannels);
        Program.start(Text(Launcher), {});
        return Program.waitForStarted() &&
               e2e::WaitFor([] { return e2e::VisibleWindowCount("QVN") == 1; });
    }
    /// A second start from the same path: it ends at once and asks the running one forward.
    bool StartAgain() {
        QProcess again;
        again.setProcessEnvironment(Environment);
        again.start(Text(Launcher), {});
        return again.waitForFinished(15000) && again.exitCode() == 0;
    }
    bool Stop() {
        ::kill(static_cast<pid_t>(Program.processId()), SIGTERM);
        return Program.waitForFinished(15000);
    }
    /// Keys typed into the main window (focused without a window manager's help).
    static bool TypeIntoMainWindow(const char* keys) {
        return e2e::XDoTool(
                   {"search", "--onlyvisible", "--name", "^QVN$", "windowfocus", "--sync"}) &&
               e2e::XDoTool({"key", keys});
    }
    /// Print Screen; true when the picture editor was asked to open the picture.
    bool PrintScreenReachesTheEditor() {
        std::error_code ec;
        fs::remove(Painted(), ec);
        return e2e::XDoTool({"key", "Print"}) &&
               e2e::WaitFor([&] { return !ReadText(Painted()).empty(); });
    }

    test::TTempFolder Folder;
    fs::path Launcher;
    fs::path ProgramFolder;
    bool Mounted = false;
    QProcessEnvironment Environment;
    QProcess Tray;
    QProcess Program;
};

TEST_F(InstalledCopyTest, TrayModeAndSettingsWorkFromAReadOnlyProgramFolder) {
    ASSERT_TRUE(Start()) << "no window: the start warned about the program folder";

    // Tray mode: Print Screen writes to the user's cache and opens the editor with it.
    ASSERT_TRUE(TypeIntoMainWindow("ctrl+i"));
    ASSERT_TRUE(e2e::WaitFor([] { return e2e::VisibleWindowCount("QVN") == 0; }));
    ASSERT_TRUE(PrintScreenReachesTheEditor());
    EXPECT_EQ(ReadText(Painted()), TempImage().string() + "\n");
    EXPECT_GT(fs::file_size(TempImage()), 1000u);

    // A second start while in the tray leaves tray mode completely: the window is back, Print
    // Screen is no longer ours, and Ctrl+I iconifies again.
    ASSERT_TRUE(StartAgain());
    ASSERT_TRUE(e2e::WaitFor([] { return e2e::VisibleWindowCount("QVN") == 1; }));
    EXPECT_FALSE(PrintScreenReachesTheEditor()) << "Print Screen still taken after tray mode";
    ASSERT_TRUE(TypeIntoMainWindow("ctrl+i"));
    EXPECT_TRUE(e2e::WaitFor([] { return e2e::VisibleWindowCount("QVN") == 0; }));
    EXPECT_TRUE(PrintScreenReachesTheEditor());
    ASSERT_TRUE(StartAgain());
    ASSERT_TRUE(e2e::WaitFor([] { return e2e::VisibleWindowCount("QVN") == 1; }));

    // Settings: written to the user's folder at the end, read from there at the next start.
    ASSERT_TRUE(Stop());
    std::string text = ReadText(SettingsFile());
    ASSERT_NE(text.find("sepia_depth=20\r\n"), std::string::npos) << text;
    text.replace(text.find("sepia_depth=20"), 14, "sepia_depth=31");
    text = "[Mine]\r\nkeep=1\r\n" + text;
    WriteFileAtomically(SettingsFile(),
                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Stop());
    text = ReadText(SettingsFile());
    EXPECT_NE(text.find("sepia_depth=31\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("[Mine]\r\nkeep=1\r\n", 0), 0u) << text;
    EXPECT_FALSE(fs::exists(ProgramFolder / "quorvane.ini"));
}

} // namespace
} // namespace qv

// The real program on a real X server: one instance per path, and settings saved when the
// desktop asks the program to end.
#include "core/app/TSettings.h"
#include "core/base/FileIO.h"
#include "support/TestSupport.h"
#include "support/VisibleWindows.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Checks the condition every 50 ms and once more after the deadline, so a change during the last
// sleep still counts and the condition runs at least once even with a limit of 0. The sleep blocks
// this thread without running an event loop, which suits conditions that look at other processes.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 15000) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (condition()) {
            return true;
        }
        QThread::msleep(50);
    }
    return condition();
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsSet("QV_E2E_NO_DISPLAY")) {
            GTEST_SKIP() << "no X server";
        }
    }
    // A copy of the program in a folder of its own, so its settings file lands there.
    std::string Install(const test::TTempFolder& folder) {
        // copy_file throws when the target exists, so each folder takes one Install.
        const fs::path target = fs::path(folder.Path()) / "quorvane";
        fs::copy_file(fs::path(QV_BIN_DIR) / "quorvane", target);
        return target.string();
    }
    // The process must still be running: processId() is 0 otherwise, and kill() with 0 signals the
    // test's own process group. A failed ASSERT here returns from Stop alone; the calling test
    // goes on.
    void Stop(QProcess& process, int signal) {
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(15000));
    }
};

TEST_F(StartupTest, OneInstancePerPathAndACopyElsewhereRunsBeside) {
    // Declared before the processes, so when an ASSERT returns early the QProcess destructors kill
    // the programs before the folders go out of scope.
    test::TTempFolder first;
    test::TTempFolder second;
    const std::string program = Install(first);
    const std::string copy = Install(second);
    const int before = e2e::VisibleWindowCount("QVN");

    QProcess running;
    running.start(QString::fromStdString(program), {});
    // The first instance must be up before the next start, or the two would race for which one
    // stays.
    ASSERT_TRUE(WaitFor([&] { return e2e::VisibleWindowCount("QVN") == before + 1; }));

    QProcess again;
    again.start(QString::fromStdString(program), {});
    ASSERT_TRUE(again.waitForFinished(15000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_EQ(e2e::VisibleWindowCount("QVN"), before + 1)
        << "a second start from the same path shows no window";

    QProcess beside;
    beside.start(QString::fromStdString(copy), {});
    EXPECT_TRUE(WaitFor([&] { return e2e::VisibleWindowCount("QVN") == before + 2; }));
    // Both have to end here: with one left, the count of before + 1 below would be met without a
    // new window.
    Stop(beside, SIGTERM);
    Stop(running, SIGTERM);

    QProcess afterwards;
    afterwards.start(QString::fromStdString(program), {});
    EXPECT_TRUE(WaitFor([&] { return e2e::VisibleWindowCount("QVN") == before + 1; }))
        << "after the instance ended a start is admitted again";
    Stop(afterwards, SIGTERM);
}

TEST_F(StartupTest, TerminationSavesTheSettingsKeepingOtherKeys) {
    test::TTempFolder folder;
    const std::string program = Install(folder);
    const std::string ini = folder.File("quorvane.ini");
    const std::string before =
        "[Mine]\r\nkeep=1\r\n[Effects]\r\nsepia_depth=0x1F\r\n[Color]\r\nlight_color=255\r\n";
    WriteFileAtomically(
        ini, std::span(reinterpret_cast<const std::uint8_t*>(before.data()), before.size()));
    // The second pass starts from the file the first one saved, so the same checks also show that
    // loading and saving again changes none of these values.
    for (const int signal : {SIGTERM, SIGINT}) {
        QProcess running;
        running.start(QString::fromStdString(program), {});
        ASSERT_TRUE(running.waitForStarted(15000));
        ASSERT_TRUE(WaitFor([&] { return e2e::VisibleWindowCount("QVN") >= 1; }));
        Stop(running, signal);
        const auto bytes = ReadFileBytes(ini);
        const std::string text(bytes.begin(), bytes.end());
        // rfind with position 0 matches at the very start only, so the foreign section must also
        // keep its place.
        EXPECT_EQ(text.rfind("[Mine]\r\nkeep=1\r\n", 0), 0u) << text;
        // The hexadecimal 0x1F is read as 1 * 16 + 15 and written back in decimal.
        EXPECT_NE(text.find("sepia_depth=31\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("light_color=255\r\n"), std::string::npos) << text;
        // This key is not in the text written above, so a save also adds keys that the file
        // lacked.
        EXPECT_NE(text.find("dark_color=2105452\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("URL_location="), std::string::npos) << text;
    }
}

// Started from a menu there is no terminal: a guard that cannot be set up must say why on screen.
TEST_F(StartupTest, AGuardThatCannotBeSetUpShowsTheSystemsErrorInABox) {
    test::TTempFolder folder;
    test::TTempFolder runtime;
    fs::permissions(runtime.Path(), fs::perms::owner_all);
    const std::string program = Install(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A runtime folder of its own starts empty, so a lock file found there comes from this run;
    // the rest of the environment, the display included, stays as it is.
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path()));

    // A first run leaves its lock file; a folder in its place makes the guard fail.
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QString::fromStdString(program), {});
    ASSERT_TRUE(WaitFor([&] { return e2e::VisibleWindowCount("QVN") >= 1; }));
    Stop(first, SIGTERM);
    fs::path lock;
    for (const auto& entry : fs::directory_iterator(runtime.Path())) {
        if (entry.path().extension() == ".lock") {
            lock = entry.path();
        }
    }
    // Without a match the path would be empty, and the two calls below need a real one.
    ASSERT_FALSE(lock.empty());
    fs::remove(lock);
    fs::create_directory(lock);

    const int before = e2e::VisibleWindowCount("Quorvane");
    QProcess failing;
    failing.setProcessEnvironment(environment);
    failing.start(QString::fromStdString(program), {});
    ASSERT_TRUE(WaitFor([&] { return e2e::VisibleWindowCount("Quorvane") == before + 1; }))
        << "no error box; the program ended with " << failing.exitCode() << ": "
        << failing.readAllStandardError().toStdString();
    // False means that the 300 ms ran out with the program still running.
    EXPECT_FALSE(failing.waitForFinished(300)) << "the box waits for the user";
    // The anchors pick the window with exactly this title, and --sync returns once it has the
    // focus, so the Return sent next reaches the box.
    QProcess::execute("xdotool",
                      {"search", "--onlyvisible", "--name", "^Quorvane$", "windowfocus", "--sync"});
    QProcess::execute("xdotool", {"key", "Return"});
    ASSERT_TRUE(failing.waitForFinished(15000));
    EXPECT_EQ(failing.exitCode(), 1);
    // The error goes to standard error too. It is still unread here, because the message of the
    // ASSERT above is only built on failure.
    EXPECT_NE(failing.readAllStandardError().indexOf("Is a directory"), -1);
}

} // namespace
} // namespace qv

// "quorvane --capture desktop" under Wayland, with Qt on Wayland and through XWayland: alone it
// photographs the screen itself; beside a running instance it asks that one, which writes
// temp_image.bmp and hands it to the paint program (here a stand-in that notes its argument).
#include "KnownPicture.h"
#include "core/image/PictureFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

/// Polls `condition` every 50 ms for up to 30 s.
bool WaitFor(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

pid_t Start(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int Finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class CaptureCommand : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        fProgram = fs::current_path() / "quorvane";
        ASSERT_TRUE(fs::exists(fProgram)) << "quorvane must be copied beside the test";
        setenv("QT_QPA_PLATFORM", GetParam(), 1);
        // The paint program: stand-ins on the PATH that note which file they were given, and no
        // desktop entries that could name a real one.
        const fs::path bin = fs::path(fFolder.Path()) / "bin";
        fs::create_directories(bin);
        for (const char* name : {"pinta", "xdg-open"}) {
            std::ofstream(bin / name) << "#!/bin/sh\necho \"$1\" >>" << PaintLog() << "\n";
            fs::permissions(bin / name, fs::perms::owner_all);
        }
        for (const char* variable :
             {"PATH", "XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
            const char* value = std::getenv(variable);
            fSaved.emplace_back(variable, value != nullptr ? value : "");
            setenv(variable, fFolder.Path().c_str(), 1);
        }
        setenv("PATH", (bin.string() + ":" + fSaved.front().second).c_str(), 1);
        fs::remove(TempImage());
    }
    void TearDown() override {
        for (const auto& [variable, value] : fSaved) {
            setenv(variable.c_str(), value.c_str(), 1);
        }
    }

    [[nodiscard]] fs::path TempImage() const { return fProgram.parent_path() / "temp_image.bmp"; }
    [[nodiscard]] std::string PaintLog() const { return fFolder.File("painted"); }
    [[nodiscard]] std::string Painted() const {
        std::ifstream log(PaintLog());
        std::string line;
        std::getline(log, line);
        return line;
    }

    TTempFolder fFolder;
    fs::path fProgram;
    std::vector<std::pair<std::string, std::string>> fSaved;
};

TEST_P(CaptureCommand, AloneItPhotographsTheScreenItself) {
    ASSERT_EQ(Finish(Start({fProgram.string(), "--capture", "desktop"})), 0);
    ASSERT_TRUE(fs::exists(TempImage()));
    TBitmap written = LoadPictureFile(TempImage());
    EXPECT_TRUE(SameBitmap(ShownPicture(), written));
    EXPECT_TRUE(WaitFor([&] { return Painted() == TempImage().string(); })) << Painted();
}

TEST_P(CaptureCommand, BesideARunningInstanceThatOneTakesIt) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    const auto listening = [&] {
        for (const auto& entry : fs::directory_iterator(runtime)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("instance-") && name.ends_with(".sock")) {
                return true;
            }
        }
        return false;
    };
    const pid_t running = Start({fProgram.string()});
    ASSERT_TRUE(WaitFor(listening)) << "the instance never started listening";
    // The main window is on screen and painted once two shots in a row agree and show it.
    const TBitmap picture = ShownPicture();
    TBitmap previous;
    ASSERT_TRUE(WaitFor([&] {
        TBitmap shot = GrimShot(fFolder.Path());
        const bool settled =
            !SameBitmap(picture, shot) && previous.Width() > 0 && SameBitmap(previous, shot);
        previous = std::move(shot);
        return settled;
    })) << "the main window never settled on screen";

    ASSERT_EQ(Finish(Start({fProgram.string(), "--capture", "desktop"})), 0);
    const bool written = WaitFor([&] { return Painted() == TempImage().string(); });
    // The screen now shows the main window too: compare with the compositor's own shot.
    const TBitmap screen = GrimShot(fFolder.Path());
    kill(running, SIGTERM);
    EXPECT_EQ(Finish(running), 0);
    ASSERT_TRUE(written) << "the running instance wrote nothing";
    EXPECT_TRUE(SameBitmap(screen, LoadPictureFile(TempImage())));
}

TEST_P(CaptureCommand, UnknownModesAreRefusedWithTheUsage) {
    EXPECT_EQ(Finish(Start({fProgram.string(), "--capture", "everything"})), 2);
    EXPECT_EQ(Finish(Start({fProgram.string(), "--frobnicate"})), 2);
    EXPECT_FALSE(fs::exists(TempImage()));
}

INSTANTIATE_TEST_SUITE_P(QtPlatforms, CaptureCommand, ::testing::Values("wayland", "xcb"));

} // namespace
} // namespace qv::test

// Capture speed on the running X server, peers measured in the same run:
//  - hotkey to file: what one Print Screen costs in the program (grab the desktop through a new
//    grabber, write temp_image.bmp) against `scrot` and `import -window root` writing a BMP of
//    the same screen as whole processes; the ratios are printed.
//  - the sniper's photograph: grab + stained-glass tint of a 1000 x 800 area with the grabber the
//    sniper keeps for its life (the 80 ms wait before it is not counted).
// Medians of several runs; the machine is shared, so compare the ratios of one run.
#include "core/capture/DrawTranslucent.h"
#include "core/image/PictureFile.h"
#include "platform/SystemServices.h"
#include "platform/UScreenshotFunc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MedianMilliseconds(int runs, const std::function<bool()>& action) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (!action()) {
            return -1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// Runs a program with an argument vector and waits; true when it exited with 0.
bool Run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Report(const char* name, double ours, double peer) {
    if (peer < 0) {
        std::printf("  %-28s not available\n", name);
        return;
    }
    std::printf("  %-28s %8.2f ms   ours / peer = %.3f\n", name, peer, ours / peer);
}

} // namespace

int main() {
    qv::platform::UseThisSystem();
    const auto grabber = qv::platform::CreateScreenGrabber();
    if (!grabber) {
        std::fprintf(stderr, "bench_capture: no X server (set DISPLAY)\n");
        return 1;
    }
    const auto desktop = grabber->DesktopRect();
    const auto folder =
        std::filesystem::temp_directory_path() / ("qv-bench-capture-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto ours = folder / "temp_image.bmp";
    const std::string scrotFile = (folder / "scrot.bmp").string();
    const std::string importFile = (folder / "import.bmp").string();
    constexpr int runs = 15;

    const double hotkey = MedianMilliseconds(runs, [&] {
        const qv::TBitmap picture = qv::platform::CaptureWindow(0);
        if (picture.Empty()) {
            return false;
        }
        qv::SavePictureFile(picture, ours, qv::TPictureFormat::Bmp);
        return true;
    });
    const double scrot = MedianMilliseconds(runs, [&] {
        return Run({"scrot", "--overwrite", scrotFile});
    });
    const double import = MedianMilliseconds(runs, [&] {
        return Run({"import", "-window", "root", importFile});
    });
    qv::TBitmap grabbed;
    const double grabOnly = MedianMilliseconds(runs, [&] {
        grabbed = qv::platform::CaptureWindow(0);
        return !grabbed.Empty();
    });
    const double writeOnly = MedianMilliseconds(runs, [&] {
        qv::SavePictureFile(grabbed, ours, qv::TPictureFormat::Bmp);
        return true;
    });
    std::printf("Hotkey to file, %d x %d desktop (median of %d):\n", desktop.Width, desktop.Height,
                runs);
    std::printf("  %-28s %8.2f ms\n", "quorvane (in process)", hotkey);
    std::printf("  %-28s %8.2f ms\n", "  of which the grab", grabOnly);
    std::printf("  %-28s %8.2f ms\n", "  of which the BMP write", writeOnly);
    Report("scrot", hotkey, scrot);
    Report("import -window root", hotkey, import);

    qv::TBitmap photograph;
    const qv::TDesktopRect area{std::max(0, (desktop.Width - 1000) / 2),
                                std::max(0, (desktop.Height - 800) / 2), 1000, 800};
    const double grab =
        MedianMilliseconds(runs * 4, [&] { return grabber->Grab(area, photograph); });
    const double grabAndTint = MedianMilliseconds(runs * 4, [&] {
        if (!grabber->Grab(area, photograph)) {
            return false;
        }
        qv::DrawTranslucent(photograph, qv::RGBColor(204, 255, 204), 85);
        return true;
    });
    std::printf("Sniper photograph of 1000 x 800 (median of %d, after the 80 ms wait):\n",
                runs * 4);
    std::printf("  %-28s %8.2f ms\n", "grab", grab);
    std::printf("  %-28s %8.2f ms (target under 10 ms)\n", "grab + tint", grabAndTint);
    std::filesystem::remove_all(folder);
    return hotkey < 0 || grabAndTint < 0 ? 1 : 0;
}

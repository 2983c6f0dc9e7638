// CPU cost of the live magnified view: peerglass (one tick every 25 ms) and xzoom (the peer,
// showing the same 2x enlargement of a 162 x 128 block into a 324 x 256 window) run side by side
// on the X server of $DISPLAY; the user and system CPU time each spends is read from /proc over
// the same 10 s. xzoom only offers fixed frame delays (200, 100, 50, 10, 0 ms, cycled by its "d"
// key), so it is measured at 50 ms and at 10 ms and its cost at 40 frames per second is
// interpolated linearly between the two (nominal 20 and 100 frames per second).
//
// Usage: magnifier_cpu_bench [PEERGLASS] [SECONDS]   (PEERGLASS defaults to the one beside this
// program). Run it on an otherwise idle X server without a window manager, e.g. Xvfb.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

extern char** environ;

namespace {

xcb_connection_t* gConnection = nullptr;
xcb_window_t gRoot = 0;

void Sync() {
    std::free(xcb_get_input_focus_reply(gConnection, xcb_get_input_focus(gConnection), nullptr));
}

void MovePointer(int x, int y) {
    xcb_test_fake_input(gConnection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, gRoot,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    Sync();
}

xcb_keycode_t KeycodeOf(xcb_keysym_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(gConnection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        gConnection,
        xcb_get_keyboard_mapping(gConnection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr);
    xcb_keycode_t found = 0;
    if (mapping != nullptr) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int per = mapping->keysyms_per_keycode;
        for (int i = 0; i < count * per && found == 0; ++i) {
            if (syms[i] == keysym) {
                found = static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
            }
        }
        std::free(mapping);
    }
    return found;
}

void PressKey(xcb_keycode_t key) {
    xcb_test_fake_input(gConnection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, gRoot, 0, 0, 0);
    xcb_test_fake_input(gConnection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, gRoot, 0, 0, 0);
    Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

bool WindowTitled(const std::string& title) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(gConnection, xcb_query_tree(gConnection, gRoot), nullptr);
    bool found = false;
    if (tree != nullptr) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                gConnection,
                xcb_get_property(gConnection, 0, children[i], XCB_ATOM_WM_NAME,
                                 XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                nullptr);
            if (name != nullptr) {
                const auto* text = static_cast<const char*>(xcb_get_property_value(name));
                found = std::string(text, text + xcb_get_property_value_length(name)) == title;
                std::free(name);
            }
        }
        std::free(tree);
    }
    return found;
}

bool WaitForWindow(const std::string& title) {
    for (int i = 0; i < 200; ++i) {
        if (WindowTitled(title)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

pid_t Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

/// User plus system CPU time of a process in seconds, from its clock-tick counters.
double TickSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may contain blanks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

/// CPU time of a process in seconds: the scheduler's nanosecond run times of its threads where
/// the kernel keeps them (a magnifier spends a few milliseconds a second, less than the clock
/// ticks of /proc/PID/stat resolve), else the clock-tick counters.
double CpuSeconds(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    double nanoseconds = 0;
    bool found = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double running = 0;
        if (schedstat >> running) {
            nanoseconds += running;
            found = true;
        }
    }
    return found ? nanoseconds / 1e9 : TickSeconds(pid);
}

struct TSample {
    double Peerglass;
    double Xzoom;
};

TSample Measure(pid_t peerglass, pid_t xzoom, int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(1)); // settle after the last key
    const double p0 = CpuSeconds(peerglass);
    const double x0 = CpuSeconds(xzoom);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return {(CpuSeconds(peerglass) - p0) / seconds, (CpuSeconds(xzoom) - x0) / seconds};
}

std::string BesideThisProgram(const std::string& name) {
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string self(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return self.substr(0, self.rfind('/') + 1) + name;
}

} // namespace

int main(int argc, char** argv) {
    const std::string peerglassPath = argc > 1 ? argv[1] : BesideThisProgram("peerglass");
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    gConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(gConnection) != 0) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    gRoot = xcb_setup_roots_iterator(xcb_get_setup(gConnection)).data->root;
    const xcb_keycode_t keyD = KeycodeOf('d');

    // xzoom's window lands at (0, 0) 324 x 256, peerglass's at (10, 510): they do not overlap.
    const pid_t xzoom = Spawn({"xzoom", "-mag", "2", "-source", "162x128+800+400"});
    const pid_t peerglass = Spawn({peerglassPath});
    if (xzoom < 0 || peerglass < 0 || !WaitForWindow("xzoom x2") ||
        !WaitForWindow("Magnifier for Quorvane") || keyD == 0) {
        std::fprintf(stderr, "could not start both magnifiers\n");
        kill(xzoom, SIGTERM);
        kill(peerglass, SIGTERM);
        return 1;
    }

    // Keys go to the window under the pointer (no window manager): 200 -> 100 -> 50 ms.
    MovePointer(160, 128);
    PressKey(keyD);
    PressKey(keyD);
    MovePointer(1200, 700); // off both windows: peerglass shows its live view
    const TSample slow = Measure(peerglass, xzoom, seconds);
    MovePointer(160, 128);
    PressKey(keyD); // 50 -> 10 ms
    MovePointer(1200, 700);
    const TSample fast = Measure(peerglass, xzoom, seconds);

    kill(xzoom, SIGTERM);
    kill(peerglass, SIGTERM);
    waitpid(xzoom, nullptr, 0);
    waitpid(peerglass, nullptr, 0);

    const double peer = (slow.Peerglass + fast.Peerglass) / 2;
    const double xzoomAt40 =
        slow.Xzoom + (fast.Xzoom - slow.Xzoom) * (40.0 - 20.0) / (100.0 - 20.0);
    std::printf("peerglass, 40 frames/s:          %6.2f %% of one core\n", 100 * peer);
    std::printf("xzoom, 50 ms delay (~20 f/s):    %6.2f %% of one core\n", 100 * slow.Xzoom);
    std::printf("xzoom, 10 ms delay (~100 f/s):   %6.2f %% of one core\n", 100 * fast.Xzoom);
    std::printf("xzoom, interpolated to 40 f/s:   %6.2f %% of one core\n", 100 * xzoomAt40);
    if (xzoomAt40 > 0) {
        std::printf("ratio peerglass / xzoom at 40 f/s: %.2f\n", peer / xzoomAt40);
    }
    xcb_disconnect(gConnection);
    return 0;
}

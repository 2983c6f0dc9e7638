// A pointer and a keyboard for the Wayland tests, made through the compositor's virtual-input
// protocols and kept for the whole run: devices made anew per action would lose the focus and
// the modifiers between actions. Reads one command per line and answers "ok" once the compositor
// has taken it ("error ..." otherwise):
//
//   move X Y                   pointer to (X, Y) of a layout of --extent W H (default 1280 720)
//   down | up                  left button
//   wheel NOTCHES [ctrl]       turn the wheel, away from the user when NOTCHES is positive
//   key NAME [shift] [ctrl]    press and release NAME (left right up down space escape return c
//                              p s S), the modifiers held around it
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// Linux input event codes (linux/input-event-codes.h), as the compositor expects them.
constexpr std::uint32_t kButtonLeft = 0x110;
const std::map<std::string, std::uint32_t> kKeys = {
    {"escape", 1}, {"p", 25},   {"return", 28}, {"s", 31},      {"c", 46},
    {"space", 57}, {"up", 103}, {"left", 105},  {"right", 106}, {"down", 108},
};
// One notch of a wheel: 15 degrees, 10 units of scroll distance as libinput reports it.
constexpr int kNotchDistance = 10;
constexpr std::uint32_t kShiftKey = 42;
constexpr std::uint32_t kCtrlKey = 29;

struct TGlobals {
    wl_seat* Seat = nullptr;
    zwlr_virtual_pointer_manager_v1* Pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* Keyboards = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    auto& globals = *static_cast<TGlobals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals.Seat == nullptr) {
        globals.Seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals.Pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals.Keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

std::uint32_t Now() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

class TInput {
public:
    TInput(wl_display* display, const TGlobals& globals)
        : fDisplay(display) {
        fPointer =
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.Pointers, globals.Seat);
        fKeyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.Keyboards,
                                                                            globals.Seat);
    }

    /// The US keymap, which the virtual keyboard needs before its first key.
    bool SendKeymap() {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap* keymap =
            context != nullptr
                ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                : nullptr;
        if (keymap == nullptr) {
            return false;
        }
        fShiftMask = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
        fCtrlMask = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
        if (written) {
            zwp_virtual_keyboard_v1_keymap(fKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                           static_cast<std::uint32_t>(size));
        }
        std::free(text);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        if (fd >= 0) {
            wl_display_roundtrip(fDisplay);
            close(fd);
        }
        return written;
    }

    std::string Run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "move") {
            std::uint32_t x = 0;
            std::uint32_t y = 0;
            if (!(words >> x >> y)) {
                return "error move needs X Y";
            }
            zwlr_virtual_pointer_v1_motion_absolute(fPointer, Now(), x, y, fWidth, fHeight);
            zwlr_virtual_pointer_v1_frame(fPointer);
        } else if (command == "down" || command == "up") {
            zwlr_virtual_pointer_v1_button(fPointer, Now(), kButtonLeft,
                                           command == "down" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                             : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(fPointer);
        } else if (command == "wheel") {
            return Wheel(words);
        } else if (command == "key") {
            return Key(words);
        } else {
            return "error unknown command " + command;
        }
        return wl_display_roundtrip(fDisplay) >= 0 ? "ok" : "error the compositor went away";
    }

    std::uint32_t fWidth = 1280;
    std::uint32_t fHeight = 720;

private:
    std::string Wheel(std::istringstream& words) {
        int notches = 0;
        if (!(words >> notches) || notches == 0) {
            return "error wheel needs NOTCHES";
        }
        std::string word;
        const bool ctrl = (words >> word) && word == "ctrl";
        if (ctrl) {
            PressKey(kCtrlKey, true);
            zwp_virtual_keyboard_v1_modifiers(fKeyboard, fCtrlMask, 0, 0, 0);
        }
        // Scrolling down is positive on Wayland; a notch away from the user is up.
        const int discrete = -notches;
        zwlr_virtual_pointer_v1_axis_source(fPointer, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(fPointer, Now(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                              wl_fixed_from_int(discrete * kNotchDistance),
                                              discrete);
        zwlr_virtual_pointer_v1_frame(fPointer);
        if (ctrl) {
            // The wheel reaches the client before the key goes up.
            wl_display_roundtrip(fDisplay);
            PressKey(kCtrlKey, false);
            zwp_virtual_keyboard_v1_modifiers(fKeyboard, 0, 0, 0, 0);
        }
        return wl_display_roundtrip(fDisplay) >= 0 ? "ok" : "error the compositor went away";
    }

    void PressKey(std::uint32_t code, bool down) {
        zwp_virtual_keyboard_v1_key(fKeyboard, Now(), code,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    std::string Key(std::istringstream& words) {
        std::string name;
        words >> name;
        bool shift = false;
        bool ctrl = false;
        for (std::string word; words >> word;) {
            shift = shift || word == "shift";
            ctrl = ctrl || word == "ctrl";
        }
        if (name == "S") {
            name = "s";
            shift = true;
        }
        const auto key = kKeys.find(name);
        if (key == kKeys.end()) {
            return "error unknown key " + name;
        }
        const std::uint32_t mask = (shift ? fShiftMask : 0) | (ctrl ? fCtrlMask : 0);
        const auto press = [this](std::uint32_t code, bool down) { PressKey(code, down); };
        // The modifier keys go down as a user's would, and their state is sent with them.
        if (shift) {
            press(kShiftKey, true);
        }
        if (ctrl) {
            press(kCtrlKey, true);
        }
        zwp_virtual_keyboard_v1_modifiers(fKeyboard, mask, 0, 0, 0);
        press(key->second, true);
        press(key->second, false);
        if (ctrl) {
            press(kCtrlKey, false);
        }
        if (shift) {
            press(kShiftKey, false);
        }
        zwp_virtual_keyboard_v1_modifiers(fKeyboard, 0, 0, 0, 0);
        return wl_display_roundtrip(fDisplay) >= 0 ? "ok" : "error the compositor went away";
    }

    wl_display* fDisplay;
    zwlr_virtual_pointer_v1* fPointer = nullptr;
    zwp_virtual_keyboard_v1* fKeyboard = nullptr;
    std::uint32_t fShiftMask = 1;
    std::uint32_t fCtrlMask = 4;
};

} // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::cerr << "wayland-input: no Wayland display\n";
        return 1;
    }
    TGlobals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.Seat == nullptr || globals.Pointers == nullptr || globals.Keyboards == nullptr) {
        std::cerr << "wayland-input: the compositor offers no virtual pointer or keyboard\n";
        return 1;
    }
    TInput input(display, globals);
    if (argc == 4 && std::strcmp(argv[1], "--extent") == 0) {
        input.fWidth = static_cast<std::uint32_t>(std::stoul(argv[2]));
        input.fHeight = static_cast<std::uint32_t>(std::stoul(argv[3]));
    }
    if (!input.SendKeymap()) {
        std::cerr << "wayland-input: no keymap\n";
        return 1;
    }
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty()) {
            std::cout << input.Run(line) << std::endl;
        }
    }
    wl_display_disconnect(display);
    return 0;
}

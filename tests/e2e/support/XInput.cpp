#include "support/XInput.h"

#include "support/MagnifierX11.h"

#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace qv::e2e {

namespace {

struct TFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

xcb_connection_t* Connection() {
    static xcb_connection_t* connection = [] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c) != 0) {
            throw std::runtime_error("cannot connect to the X server");
        }
        return c;
    }();
    return connection;
}

xcb_window_t Root() {
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

/// A round trip: everything sent before has been processed when the reply arrives.
void Sync() {
    xcb_connection_t* c = Connection();
    std::unique_ptr<xcb_get_input_focus_reply_t, TFreeDeleter> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void Fake(std::uint8_t type, std::uint8_t detail) {
    xcb_test_fake_input(Connection(), type, detail, XCB_CURRENT_TIME, Root(), 0, 0, 0);
}

} // namespace

std::uint8_t KeycodeOf(std::uint32_t keysym) {
    xcb_connection_t* c = Connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, TFreeDeleter> mapping(
        xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr));
    if (!mapping) {
        return 0;
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    for (int key = 0; key < count; ++key) {
        for (int level = 0; level < std::min(perKey, 2); ++level) {
            if (keysyms[key * perKey + level] == keysym) {
                return static_cast<std::uint8_t>(setup->min_keycode + key);
            }
        }
    }
    return 0;
}

void PressChord(const std::vector<std::uint8_t>& keycodes) {
    for (const std::uint8_t key : keycodes) {
        Fake(XCB_KEY_PRESS, key);
    }
    for (auto key = keycodes.rbegin(); key != keycodes.rend(); ++key) {
        Fake(XCB_KEY_RELEASE, *key);
    }
    Sync();
}

void MouseButton(int button, bool down, int x, int y) {
    MovePointerTo(x, y);
    Fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button));
    Sync();
}

void ClickButton(int button, int x, int y) {
    MouseButton(button, true, x, y);
    MouseButton(button, false, x, y);
}

bool SetKeyboardLayout(const std::string& layout) {
    QProcess process;
    process.start(QStringLiteral("setxkbmap"), {QString::fromStdString(layout)});
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace qv::e2e

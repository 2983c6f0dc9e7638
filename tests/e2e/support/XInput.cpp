/*
 * Turns keys and buttons into XTest events on the shared connection. Fake() only queues an event,
 * so the public functions finish with XSync(), which sends the queue and waits for the server.
 * Keys go by key code, which KeycodeOf() looks up in the server's current mapping.
 */
#include "support/XInput.h"

#include "support/MagnifierX11.h"
#include "support/RunTool.h"
#include "support/XConnection.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace qv::e2e {

namespace {

void Fake(std::uint8_t type, std::uint8_t detail) {
    xcb_test_fake_input(XConnection(), type, detail, XCB_CURRENT_TIME, XRoot(), 0, 0, 0);
}

} // namespace

std::uint8_t KeycodeOf(std::uint32_t keysym) {
    xcb_connection_t* c = XConnection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Both ends are included: codes 8 to 255 make 248 keys.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    TReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
    if (!mapping) {
        return 0;
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    for (int key = 0; key < count; ++key) {
        // Looks at the plain and the shifted symbol only. A match on the shifted one returns the
        // same key code, so the caller has to add Shift.
        for (int level = 0; level < std::min(perKey, 2); ++level) {
            // The table is flat: with 7 symbols per key, key 30 at level 1 is entry 211, and with
            // a lowest code of 8 the result is 38.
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
    // Modifiers come first in a chord, so reverse order keeps them down until the other keys are
    // up.
    for (auto key = keycodes.rbegin(); key != keycodes.rend(); ++key) {
        Fake(XCB_KEY_RELEASE, *key);
    }
    XSync();
}

void MouseButton(int button, bool down, int x, int y) {
    // The motion comes before the button event, which carries no position of its own.
    MovePointerTo(x, y);
    Fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button));
    XSync();
}

void ClickButton(int button, int x, int y) {
    MouseButton(button, true, x, y);
    // Each half moves the pointer to the same place, so the release cannot turn into a drag.
    MouseButton(button, false, x, y);
}

bool SetKeyboardLayout(const std::string& layout) {
    return RunTool(QStringLiteral("setxkbmap"), {QString::fromStdString(layout)});
}

} // namespace qv::e2e

/*
 * Keeps one connection in a static, from which the screen and root window are derived on each
 * call.
 */
#include "support/XConnection.h"

#include <stdexcept>

namespace qv::e2e {

xcb_connection_t* XConnection() {
    // If the lambda throws, the static stays unset and the next call tries to connect again.
    static xcb_connection_t* connection = [] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c) != 0) {
            throw std::runtime_error("cannot connect to the X server");
        }
        return c;
    }();
    return connection;
}

xcb_screen_t* XScreen() {
    return xcb_setup_roots_iterator(xcb_get_setup(XConnection())).data;
}

xcb_window_t XRoot() {
    return XScreen()->root;
}

void XSync() {
    xcb_connection_t* c = XConnection();
    // The focus itself is not used; waiting for the reply is the point.
    const TReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace qv::e2e

/*
 * Sends pointer input through XTest and reads the root's window tree, over the connection shared
 * through XConnection(). Both window lookups walk RootChildren(), whose bottom-to-top order gives
 * the order of the windows found by title and the stacking index. Input requests end with a
 * pointer query whose reply is awaited, so the server has handled them on return.
 */
#include "support/MagnifierX11.h"

#include "support/XConnection.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace qv::e2e {

namespace {

std::vector<xcb_window_t> RootChildren() {
    xcb_connection_t* c = XConnection();
    const TReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, XRoot()), nullptr));
    if (!tree) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // The identifiers lie inside the reply, so they are copied out before it is freed.
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

std::string Title(xcb_window_t window) {
    xcb_connection_t* c = XConnection();
    const TReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr));
    if (!property) {
        return {};
    }
    const auto* text = static_cast<const char*>(xcb_get_property_value(property.get()));
    // The value has no terminating NUL, so its length bounds the copy; a window without the
    // property gives an empty title.
    return {text, text + xcb_get_property_value_length(property.get())};
}

// A window destroyed since the tree was read gives no reply and counts as not viewable.
bool Viewable(xcb_window_t window) {
    xcb_connection_t* c = XConnection();
    const TReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace

void MovePointerTo(int x, int y) {
    xcb_connection_t* c = XConnection();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XRoot(),
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    // A round trip: the motion has been processed when the reply arrives.
    const TReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, XRoot()), nullptr));
}

void ClickAt(int x, int y) {
    MovePointerTo(x, y);
    xcb_connection_t* c = XConnection();
    // Button events ignore the coordinates and land where the pointer is, hence the move first.
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XRoot(), 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XRoot(), 0, 0, 0);
    const TReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, XRoot()), nullptr));
}

std::vector<std::uint32_t> TopLevelWindowsTitled(const std::string& title) {
    std::vector<std::uint32_t> found;
    for (const xcb_window_t window : RootChildren()) {
        if (Viewable(window) && Title(window) == title) {
            found.push_back(window);
        }
    }
    return found;
}

// Compares direct children of the root only, so a window placed inside another one gives -1.
int StackingIndex(std::uint32_t window) {
    const std::vector<xcb_window_t> children = RootChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i] == window) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace qv::e2e

// The test process's own connection to the X server, shared by the helpers that inspect windows
// and send input through XTest.
#pragma once

#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace qv::e2e {

struct TFreeReply {
    void operator()(void* p) const { std::free(p); }
};
/// An xcb reply, freed when it goes out of scope.
template <typename T>
using TReply = std::unique_ptr<T, TFreeReply>;

/// One connection for the whole test program, opened on first use; throws when there is no
/// X server.
xcb_connection_t* XConnection();

/// The first screen and its root window.
xcb_screen_t* XScreen();
xcb_window_t XRoot();

/// A round trip: everything sent before has been processed when it returns.
void XSync();

} // namespace qv::e2e

// X11 presenter: the picture lives in a MIT-SHM segment attached on both sides and goes to the
// window with ShmPutImage, as a plain X magnifier draws. Before the picture is handed out again
// the put's completion event must have arrived (by then, a tick later, it normally has), so the
// server never reads a half-drawn picture and no round trip is spent per tick.
#include "platform/ViewPresenter.h"

#include "platform/linux/SharedSegment.h"

#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace qv::platform {

namespace {

class TShmPresenter final : public TViewPresenter {
public:
    TShmPresenter(xcb_connection_t* connection, std::uint8_t firstEvent)
        : fConnection(connection)
        , fCompletion(static_cast<std::uint8_t>(firstEvent + XCB_SHM_COMPLETION)) {}

    ~TShmPresenter() override {
        Release();
        if (fGc != 0) {
            xcb_free_gc(fConnection, fGc);
        }
        xcb_disconnect(fConnection);
    }

    TShmPresenter(const TShmPresenter&) = delete;
    TShmPresenter& operator=(const TShmPresenter&) = delete;

    std::uint32_t* Picture(int width, int height, std::size_t& stride) override {
        if (width <= 0 || height <= 0 || xcb_connection_has_error(fConnection) != 0) {
            return nullptr;
        }
        AwaitCompletion();
        if (width != fWidth || height != fHeight) {
            Release();
            if (!Attach(width, height)) {
                return nullptr;
            }
        }
        stride = static_cast<std::size_t>(fWidth) * 4;
        return fMemory;
    }

    bool Present(TWindowHandle window, int x, int y) override {
        if (fMemory == nullptr || !Prepare(static_cast<xcb_window_t>(window))) {
            return false;
        }
        xcb_shm_put_image(fConnection, fWindow, fGc, static_cast<std::uint16_t>(fWidth),
                          static_cast<std::uint16_t>(fHeight), 0, 0,
                          static_cast<std::uint16_t>(fWidth), static_cast<std::uint16_t>(fHeight),
                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), fDepth,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, 1, fSegment, 0);
        xcb_flush(fConnection);
        fPending = true;
        return xcb_connection_has_error(fConnection) == 0;
    }

private:
    void AwaitCompletion() {
        while (fPending) {
            xcb_generic_event_t* event = xcb_poll_for_event(fConnection);
            if (event == nullptr) {
                if (xcb_connection_has_error(fConnection) != 0) {
                    fPending = false; // nothing will read the segment any more
                    break;
                }
                pollfd socket{xcb_get_file_descriptor(fConnection), POLLIN, 0};
                poll(&socket, 1, -1);
                continue;
            }
            // A refused put (the window went away) ends in an error instead of a completion.
            if (event->response_type == 0 || (event->response_type & 0x7F) == fCompletion) {
                fPending = false;
            }
            std::free(event);
        }
    }

    /// A graphics context for `window`, made again when the window changes. Only 24- and 32-bit
    /// windows take 32-bit pixels as they are.
    bool Prepare(xcb_window_t window) {
        if (window == fWindow && fGc != 0) {
            return true;
        }
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(fConnection, xcb_get_geometry(fConnection, window), nullptr);
        if (geometry == nullptr) {
            return false;
        }
        fDepth = geometry->depth;
        std::free(geometry);
        if (fDepth != 24 && fDepth != 32) {
            return false;
        }
        if (fGc != 0) {
            xcb_free_gc(fConnection, fGc);
        }
        fGc = xcb_generate_id(fConnection);
        const std::uint32_t noExposures = 0;
        xcb_create_gc(fConnection, fGc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        fWindow = window;
        return true;
    }

    bool Attach(int width, int height) {
        const std::size_t bytes = static_cast<std::size_t>(width) * std::size_t(height) * 4;
        xcb_shm_seg_t segment = 0;
        void* memory = nullptr;
        if (AttachSharedSegment(fConnection, bytes, /*serverReadOnly=*/true, segment, memory) !=
            TSegmentAttach::Attached) {
            return false;
        }
        fSegment = segment;
        fMemory = static_cast<std::uint32_t*>(memory);
        fWidth = width;
        fHeight = height;
        return true;
    }

    void Release() {
        if (fMemory == nullptr) {
            return;
        }
        // The server must be done with the old segment before it goes.
        AwaitCompletion();
        xcb_shm_detach(fConnection, fSegment);
        xcb_flush(fConnection);
        shmdt(fMemory);
        fMemory = nullptr;
        fWidth = 0;
        fHeight = 0;
        fPending = false;
    }

    xcb_connection_t* fConnection;
    std::uint8_t fCompletion;
    xcb_window_t fWindow = 0;
    xcb_gcontext_t fGc = 0;
    std::uint8_t fDepth = 24;
    xcb_shm_seg_t fSegment = 0;
    std::uint32_t* fMemory = nullptr;
    int fWidth = 0;
    int fHeight = 0;
    bool fPending = false;
};

} // namespace

std::unique_ptr<TViewPresenter> CreateViewPresenter() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm == nullptr || shm->present == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<TShmPresenter>(connection, shm->first_event);
}

} // namespace qv::platform

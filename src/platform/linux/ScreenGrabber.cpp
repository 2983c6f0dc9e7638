// Linux screen grabber on XCB. Reads the root window with GetImage, or with the MIT-SHM variant
// into one shared segment that is kept between grabs (and only grown) where the server offers it,
// so repeated small grabs — the magnifier's 40 per second — neither copy through the socket nor
// allocate.
#include "platform/UScreenshotFunc.h"
#include "platform/linux/PortalScreenGrabber.h"
#include "platform/linux/PortalScreenshot.h"
#include "platform/linux/SharedSegment.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace qv::platform {

namespace {

/// How the server lays out a ZPixmap of the root window's depth.
struct TPixelLayout {
    // ReadLayout overwrites these defaults with what the server reports; where it finds no
    // matching format or visual they stay, and they already satisfy IsBgrx.
    int BitsPerPixel = 32;
    int ScanlinePad = 32;
    bool LsbFirst = true;
    std::uint32_t Masks[3] = {0xFF0000u, 0x00FF00u, 0x0000FFu}; // red, green, blue
    /// 32-bit little-endian pixels 0x00RRGGBB: rows copy as B, G, R, skip.
    [[nodiscard]] bool IsBgrx() const {
        // The masks alone do not settle it: on a server that stores the high byte first, the same
        // masks put the bytes in the opposite order.
        return BitsPerPixel == 32 && LsbFirst && Masks[0] == 0xFF0000u && Masks[1] == 0xFF00u &&
               Masks[2] == 0xFFu;
    }
    // Bytes from one row to the next: the row's bits rounded up to whole pad units. Three 24-bit
    // pixels with a 32-bit pad are 72 bits, rounded up to 96, which makes 12 bytes with the last
    // three as padding.
    [[nodiscard]] std::size_t Stride(int width) const {
        const std::size_t bits = static_cast<std::size_t>(width) * std::size_t(BitsPerPixel);
        const std::size_t pad = std::size_t(ScanlinePad);
        return (bits + pad - 1) / pad * pad / 8;
    }
};

/// One channel of a pixel value, scaled to 8 bits whatever the mask's width.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    // A zero mask has no set bit at which the loop below could stop.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) {
        ++shift;
    }
    const std::uint32_t top = mask >> shift;
    const std::uint32_t value = (pixel & mask) >> shift;
    // The mask's own maximum becomes 255. With mask 0xF800, top is 31: a value of 31 gives 255,
    // and 16 gives 4080 / 31 = 131.
    return static_cast<std::uint8_t>(value * 255u / top);
}

// Builds the value from the most significant byte down, whichever order the server stores. A
// 16-bit pixel stored as 0x34, 0x12 with the low byte first is read at index 1, then 0, and
// becomes 0x1234.
std::uint32_t ReadPixel(const std::uint8_t* row, int x, const TPixelLayout& layout) {
    const int bytes = layout.BitsPerPixel / 8;
    const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * bytes;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int index = layout.LsbFirst ? bytes - 1 - i : i;
        value = (value << 8) | p[index];
    }
    return value;
}

/// Converts one row of server pixels into blue, green, red bytes.
void ConvertRow(const std::uint8_t* source, std::uint8_t* target, int width,
                const TPixelLayout& layout) {
    if (layout.IsBgrx()) {
        for (int x = 0; x < width; ++x, source += 4, target += 3) {
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
        }
        return;
    }
    for (int x = 0; x < width; ++x, target += 3) {
        const std::uint32_t pixel = ReadPixel(source, x, layout);
        // The masks are held red first while the bitmap wants blue first, so the indexes run
        // backwards.
        target[0] = Channel(pixel, layout.Masks[2]);
        target[1] = Channel(pixel, layout.Masks[1]);
        target[2] = Channel(pixel, layout.Masks[0]);
    }
}

/// Makes `bitmap` a 24-bit bitmap of the given size, reallocating only when it is not one.
void Prepare(TBitmap& bitmap, int width, int height) {
    // A bitmap that already fits keeps its old pixels, so a grab has to write all of them,
    // including the parts that lie off the desktop.
    if (bitmap.Width() != width || bitmap.Height() != height || bitmap.PixelFormat() != pf24bit) {
        bitmap = TBitmap(width, height, pf24bit);
    }
}

/// Paints the parts of `bitmap` outside the (already clipped) grabbed block black.
void BlackenOutside(TBitmap& bitmap, int left, int top, int width, int height) {
    const std::size_t rowBytes = bitmap.RowBytes();
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        // With a height of 0 every row takes this branch, which is how GrabClipped blackens a
        // whole bitmap.
        if (y < top || y >= top + height) {
            std::memset(row, 0, rowBytes);
            continue;
        }
        std::memset(row, 0, static_cast<std::size_t>(left) * 3);
        // A byte offset at three bytes per pixel: left 10 and width 20 clear 30 bytes before the
        // block, then everything from byte 90 to the end of the row.
        const std::size_t right = static_cast<std::size_t>(left + width) * 3;
        std::memset(row + right, 0, rowBytes - right);
    }
}

// Owns the connection and one shared segment that all shared-memory grabs write into. Lent pixels
// point straight into that segment, so they hold only until the next grab through this object or
// its destruction. The segment and the cached size change without a lock, so calls must not
// overlap.
class TXcbScreenGrabber final : public TScreenGrabber {
public:
    // Takes over a connection that must be free of errors. The setup data and fScreen belong to
    // that connection and are valid only until it is disconnected.
    TXcbScreenGrabber(xcb_connection_t* connection, int screenNumber)
        : fConnection(connection) {
        const xcb_setup_t* setup = xcb_get_setup(fConnection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        fScreen = screens.data;
        fWidth = fScreen->width_in_pixels;
        fHeight = fScreen->height_in_pixels;
        // The layout is looked up by the root's depth and visual, so fScreen has to be set by now.
        ReadLayout(setup);
        fShmAvailable = ProbeShm();
    }

    // The segment goes first, because detaching it still needs the connection.
    ~TXcbScreenGrabber() override {
        ReleaseSegment();
        xcb_disconnect(fConnection);
    }

    TXcbScreenGrabber(const TXcbScreenGrabber&) = delete;
    TXcbScreenGrabber& operator=(const TXcbScreenGrabber&) = delete;

    // True means that `into` has the size of `rect` and is fully written, black where `rect` lies
    // off the desktop. An empty rectangle succeeds with an empty bitmap; after false the contents
    // are not to be used.
    bool Grab(const TDesktopRect& rect, TBitmap& into) override {
        const int width = std::max(rect.Width, 0);
        const int height = std::max(rect.Height, 0);
        Prepare(into, width, height);
        if (width == 0 || height == 0) {
            return true;
        }
        if (xcb_connection_has_error(fConnection) != 0) {
            return false;
        }
        if (GrabClipped(rect, into)) {
            return true;
        }
        // The desktop may have changed size since we last looked (a screen was removed).
        RefreshSize();
        // The second try clips against the fresh size. If the desktop shrank from 3840 to 1920
        // wide, a full-width block that the server refused is now asked for 1920 wide, with black
        // to its right.
        return GrabClipped(rect, into);
    }

    // On success the caller must look at `lent` to know where the picture is: when it is set,
    // `into` was not touched; when it is empty, the pixels were copied into `into`. A lend that
    // fails, for example because the desktop shrank, falls through to Grab and its retry.
    bool GrabLending(const TDesktopRect& rect, TBitmap& into, TLentPixels& lent) override {
        lent = {};
        if (Lendable(rect) &&
            ShmGetImage(static_cast<std::int16_t>(rect.Left), static_cast<std::int16_t>(rect.Top),
                        rect.Width, rect.Height)) {
            lent = {reinterpret_cast<const std::uint32_t*>(fSegmentMemory),
                    fLayout.Stride(rect.Width)};
            return true;
        }
        return Grab(rect, into);
    }

    // Has no copying fallback, unlike GrabLending: on false `lent` is empty, `pointer` is
    // unchanged and the caller has to grab another way.
    bool GrabLendingWithPointer(const TDesktopRect& rect, TLentPixels& lent,
                                TDesktopPoint& pointer) override {
        lent = {};
        // The segment must be ready before either request is sent, since making one waits for the
        // server and may replace fSegment.
        if (!Lendable(rect) ||
            !EnsureSegment(fLayout.Stride(rect.Width) * static_cast<std::size_t>(rect.Height))) {
            return false;
        }
        // Both requests leave in one write; the image's reply follows the pointer's.
        const xcb_query_pointer_cookie_t where = xcb_query_pointer(fConnection, fScreen->root);
        const xcb_shm_get_image_cookie_t image = xcb_shm_get_image(
            fConnection, fScreen->root, static_cast<std::int16_t>(rect.Left),
            static_cast<std::int16_t>(rect.Top), static_cast<std::uint16_t>(rect.Width),
            static_cast<std::uint16_t>(rect.Height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, fSegment, 0);
        // Both replies are fetched and freed even when one is missing, so neither stays queued on
        // the connection.
        xcb_query_pointer_reply_t* position = xcb_query_pointer_reply(fConnection, where, nullptr);
        xcb_shm_get_image_reply_t* pixels = xcb_shm_get_image_reply(fConnection, image, nullptr);
        // When the pointer is on another X screen, same_screen is 0 and the position does not
        // refer to this root.
        const bool ok = position != nullptr && position->same_screen != 0 && pixels != nullptr;
        if (ok) {
            pointer = {position->root_x, position->root_y};
            lent = {reinterpret_cast<const std::uint32_t*>(fSegmentMemory),
                    fLayout.Stride(rect.Width)};
        }
        std::free(position);
        std::free(pixels);
        return ok;
    }

    // Also renews the cached size against which later grabs are clipped.
    TDesktopRect DesktopRect() override {
        RefreshSize();
        return {0, 0, fWidth, fHeight};
    }

private:
    /// Whether the server's pixels of `rect` can be lent as they are: 32-bit blue, green, red,
    /// through shared memory, the whole rectangle on the desktop.
    [[nodiscard]] bool Lendable(const TDesktopRect& rect) const {
        // Comparing with the remaining space avoids adding Left and Width, which could overflow.
        // On a desktop 1920 wide, Left 1900 allows a Width of up to 20.
        return fShmAvailable && fLayout.IsBgrx() && rect.Left >= 0 && rect.Top >= 0 &&
               rect.Width > 0 && rect.Height > 0 && rect.Width <= fWidth - rect.Left &&
               rect.Height <= fHeight - rect.Top;
    }

    void ReadLayout(const xcb_setup_t* setup) {
        fLayout.LsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
             xcb_format_next(&formats)) {
            // Depth and storage size differ: a depth of 24 is commonly stored in 32 bits, so the
            // size has to come from the format list.
            if (formats.data->depth == fScreen->root_depth) {
                fLayout.BitsPerPixel = formats.data->bits_per_pixel;
                fLayout.ScanlinePad = formats.data->scanline_pad;
            }
        }
        for (auto depths = xcb_screen_allowed_depths_iterator(fScreen); depths.rem > 0;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_visualtype_next(&visuals)) {
                // Masks belong to a visual, and one depth can have several, so only the root's own
                // visual counts.
                if (visuals.data->visual_id == fScreen->root_visual) {
                    fLayout.Masks[0] = visuals.data->red_mask;
                    fLayout.Masks[1] = visuals.data->green_mask;
                    fLayout.Masks[2] = visuals.data->blue_mask;
                }
            }
        }
    }

    bool ProbeShm() {
        // This reply is cached by the connection and must not be freed, unlike the version reply
        // below. A positive answer does not yet prove that the server can attach our memory;
        // EnsureSegment learns that on the first grab.
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(fConnection, &xcb_shm_id);
        if (extension == nullptr || extension->present == 0) {
            return false;
        }
        xcb_shm_query_version_reply_t* version =
            xcb_shm_query_version_reply(fConnection, xcb_shm_query_version(fConnection), nullptr);
        const bool ok = version != nullptr;
        std::free(version);
        return ok;
    }

    void RefreshSize() {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
            fConnection, xcb_get_geometry(fConnection, fScreen->root), nullptr);
        // Without a reply the last known size stands.
        if (geometry != nullptr) {
            fWidth = geometry->width;
            fHeight = geometry->height;
            std::free(geometry);
        }
    }

    // Fetches the part of `rect` that is on the desktop and puts it in its place in `into`, which
    // must already have the size of `rect`. With Left -100 and Width 300 on a wide desktop, the
    // block runs from 0 to 200, offsetX is 100, and columns 0 to 99 turn black.
    bool GrabClipped(const TDesktopRect& rect, TBitmap& into) {
        // 64-bit edges: a rectangle far off the desktop must not overflow.
        const std::int64_t left = std::max<std::int64_t>(rect.Left, 0);
        const std::int64_t top = std::max<std::int64_t>(rect.Top, 0);
        const std::int64_t right =
            std::min<std::int64_t>(std::int64_t{rect.Left} + rect.Width, fWidth);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::int64_t{rect.Top} + rect.Height, fHeight);
        // A rectangle wholly off the desktop is a black picture, not a failure, and needs no
        // request.
        if (left >= right || top >= bottom) {
            BlackenOutside(into, 0, 0, 0, 0);
            return true;
        }
        const int offsetX = static_cast<int>(left - rect.Left);
        const int offsetY = static_cast<int>(top - rect.Top);
        const int width = static_cast<int>(right - left);
        const int height = static_cast<int>(bottom - top);
        const auto x = static_cast<std::int16_t>(left);
        const auto y = static_cast<std::int16_t>(top);
        // A failed shared-memory grab is repeated through the socket at once, so it costs time but
        // not the picture.
        const bool grabbed =
            (fShmAvailable && GrabShm(x, y, width, height, into, offsetX, offsetY)) ||
            GrabPlain(x, y, width, height, into, offsetX, offsetY);
        if (grabbed && (width != into.Width() || height != into.Height())) {
            BlackenOutside(into, offsetX, offsetY, width, height);
        }
        return grabbed;
    }

    void CopyRows(const std::uint8_t* data, int width, int height, TBitmap& into, int offsetX,
                  int offsetY) const {
        // The server packs rows for the width that was requested, so the stride follows the
        // clipped block and not the bitmap.
        const std::size_t stride = fLayout.Stride(width);
        for (int row = 0; row < height; ++row) {
            ConvertRow(data + static_cast<std::size_t>(row) * stride,
                       into.ScanLine(offsetY + row) + static_cast<std::ptrdiff_t>(offsetX) * 3,
                       width, fLayout);
        }
    }

    bool GrabPlain(std::int16_t x, std::int16_t y, int width, int height, TBitmap& into,
                   int offsetX, int offsetY) {
        const xcb_get_image_cookie_t cookie = xcb_get_image(
            fConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, fScreen->root, x, y,
            static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(fConnection, cookie, nullptr);
        if (reply == nullptr) {
            return false;
        }
        // CopyRows trusts the layout's stride, so a shorter reply would be read past its end.
        const bool complete = static_cast<std::size_t>(xcb_get_image_data_length(reply)) >=
                              fLayout.Stride(width) * static_cast<std::size_t>(height);
        if (complete) {
            CopyRows(xcb_get_image_data(reply), width, height, into, offsetX, offsetY);
        }
        std::free(reply);
        return complete;
    }

    /// The server's pixels of the block into the shared segment, rows Stride(width) apart.
    bool ShmGetImage(std::int16_t x, std::int16_t y, int width, int height) {
        const std::size_t bytes = fLayout.Stride(width) * static_cast<std::size_t>(height);
        if (!EnsureSegment(bytes)) {
            return false;
        }
        const xcb_shm_get_image_cookie_t cookie = xcb_shm_get_image(
            fConnection, fScreen->root, x, y, static_cast<std::uint16_t>(width),
            static_cast<std::uint16_t>(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, fSegment, 0);
        // The reply carries no pixels, but waiting for it is essential: only then has the server
        // finished writing the segment.
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(fConnection, cookie, nullptr);
        if (reply == nullptr) {
            return false;
        }
        std::free(reply);
        return true;
    }

    bool GrabShm(std::int16_t x, std::int16_t y, int width, int height, TBitmap& into, int offsetX,
                 int offsetY) {
        if (!ShmGetImage(x, y, width, height)) {
            return false;
        }
        CopyRows(fSegmentMemory, width, height, into, offsetX, offsetY);
        return true;
    }

    /// A shared segment of at least `bytes`, attached on both sides. A server that cannot attach
    /// it (another machine, another user namespace) turns MIT-SHM off for good.
    bool EnsureSegment(std::size_t bytes) {
        if (fSegmentMemory != nullptr && fSegmentBytes >= bytes) {
            return true;
        }
        // The old segment goes first, so after a failure there is none at all. When memory was
        // short, fShmAvailable stays set and a later grab tries again.
        ReleaseSegment();
        xcb_shm_seg_t segment = 0;
        void* memory = nullptr;
        const TSegmentAttach attach =
            AttachSharedSegment(fConnection, bytes, /*serverReadOnly=*/false, segment, memory);
        if (attach == TSegmentAttach::ServerRefused) {
            fShmAvailable = false;
        }
        if (attach != TSegmentAttach::Attached) {
            return false;
        }
        fSegment = segment;
        fSegmentMemory = static_cast<std::uint8_t*>(memory);
        fSegmentBytes = bytes;
        return true;
    }

    void ReleaseSegment() {
        if (fSegmentMemory == nullptr) {
            return;
        }
        xcb_shm_detach(fConnection, fSegment);
        // Without the flush the detach could wait in the output buffer while the server kept its
        // mapping.
        xcb_flush(fConnection);
        shmdt(fSegmentMemory);
        fSegmentMemory = nullptr;
        fSegmentBytes = 0;
    }

    xcb_connection_t* fConnection;
    xcb_screen_t* fScreen = nullptr;
    // The root's size when last asked; it can be out of date until RefreshSize runs.
    int fWidth = 0;
    int fHeight = 0;
    TPixelLayout fLayout;
    bool fShmAvailable = false;
    xcb_shm_seg_t fSegment = 0;
    // Null means there is no segment; fSegment and fSegmentBytes count only while this is set.
    std::uint8_t* fSegmentMemory = nullptr;
    std::size_t fSegmentBytes = 0;
};

} // namespace

// Returns null when no X server can be reached, so the caller has to check.
std::unique_ptr<TScreenGrabber> CreateScreenGrabber(TGrabUse use) {
    // Under Wayland the X server (XWayland) sees only X clients: everything else reads black.
    if (use == TGrabUse::Photographs && WaylandSession()) {
        return CreatePortalScreenGrabber();
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // A busy server refuses connections for a moment (its listen queue is full): try again
    // briefly before giving up.
    for (int attempt = 0; attempt < 50 && xcb_connection_has_error(connection) != 0; ++attempt) {
        // xcb_connect returns an object even when it fails, and that object has to be released
        // too. The 50 pauses of 10 ms add up to half a second at most.
        xcb_disconnect(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        connection = xcb_connect(nullptr, &screenNumber);
    }
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<TXcbScreenGrabber>(connection, screenNumber);
}

} // namespace qv::platform

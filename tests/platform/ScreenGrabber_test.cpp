// The screen grabber against pictures this test puts on the X server itself.
#include "platform/UScreenshotFunc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace qv::platform {
namespace {

// The colour this test paints at window pixel (x, y): every pixel of a small window differs.
std::uint32_t PatternAt(int x, int y) {
    const auto channel = [](int value) { return static_cast<std::uint32_t>(value) & 0xFFu; };
    // Red, green and blue, from the high byte down. The factors 7 and 5 are odd, so red does not
    // repeat within 256 columns nor green within 256 rows. Pixel (1, 2) gives 8, 12 and 7, that is
    // 0x080C07. In rows 0 to 101 green is never zero, so a painted pixel here cannot pass for
    // black.
    return channel(x * 7 + 1) << 16 | channel(y * 5 + 2) << 8 | channel(x + y * 3);
}

// An override-redirect window showing PatternAt, placed on the root without a window manager.
class TPatternWindow {
public:
    // The window is created, mapped and painted in that order, and the constructor returns once
    // the server has worked through it all, so a grab that follows can count on the picture.
    TPatternWindow(xcb_connection_t* connection, xcb_screen_t* screen, int left, int top, int width,
                   int height)
        : fConnection(connection)
        , fWindow(xcb_generate_id(connection)) {
        // One value for the one bit in the mask below. Override-redirect keeps a window manager
        // from moving or framing the window, so its coordinates stay the ones the tests compute
        // with.
        const std::uint32_t values[] = {1u};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, fWindow, screen->root,
                          static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT, values);
        // Mapping comes before drawing because the server need not keep what is drawn into an
        // unmapped window.
        xcb_map_window(connection, fWindow);
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.push_back(PatternAt(x, y));
            }
        }
        const xcb_gcontext_t gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, fWindow, 0, nullptr);
        // Four bytes are sent per pixel although the depth is 24, which takes a server that stores
        // this depth in 32 bits. The 61 by 37 window sends 2257 pixels, or 9028 bytes.
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, fWindow, gc,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0, 0,
                      0, screen->root_depth, static_cast<std::uint32_t>(pixels.size() * 4),
                      reinterpret_cast<const std::uint8_t*>(pixels.data()));
        xcb_free_gc(connection, gc);
        // The reply matters, not the focus: the server handles a connection's requests in order,
        // so once it answers, the image request is done. Without this wait another connection
        // could read the screen too early. The reply is allocated by xcb and freed by the caller.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    ~TPatternWindow() {
        // Waits for the server as the constructor does, so the window is gone before later code
        // paints or grabs the same place.
        xcb_destroy_window(fConnection, fWindow);
        std::free(
            xcb_get_input_focus_reply(fConnection, xcb_get_input_focus(fConnection), nullptr));
    }
    TPatternWindow(const TPatternWindow&) = delete;
    TPatternWindow& operator=(const TPatternWindow&) = delete;

private:
    // Borrowed from the fixture and still needed by the destructor, so a window must go before
    // TearDown disconnects. As locals of a test body they do.
    xcb_connection_t* fConnection;
    xcb_window_t fWindow;
};

class ScreenGrabber : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0') {
            // A skip leaves SetUp here and the test body does not run, but TearDown still does and
            // meets null fields.
            GTEST_SKIP() << "no X display";
        }
        // xcb_connect returns an object even on failure, and that one must be disconnected too.
        // The loop tries up to 50 more times with 10 ms between, about half a second of sleep in
        // total.
        fConnection = xcb_connect(nullptr, nullptr);
        // A busy server refuses connections for a moment; the grabber retries the same way.
        for (int i = 0; i < 50 && xcb_connection_has_error(fConnection) != 0; ++i) {
            xcb_disconnect(fConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            fConnection = xcb_connect(nullptr, nullptr);
        }
        ASSERT_EQ(xcb_connection_has_error(fConnection), 0);
        // The first screen, whatever screen number DISPLAY names. The data lies inside the
        // connection's setup and goes away with it.
        fScreen = xcb_setup_roots_iterator(xcb_get_setup(fConnection)).data;
        if (fScreen->root_depth != 24) {
            GTEST_SKIP() << "the pattern is written for a 24-bit screen";
        }
        fGrabber = CreateScreenGrabber();
        ASSERT_NE(fGrabber, nullptr);
    }
    void TearDown() override {
        fGrabber.reset();
        if (fConnection != nullptr) {
            xcb_disconnect(fConnection);
        }
    }

    // Compares `bitmap` with the pattern of a window at (windowLeft, windowTop) for a grab of
    // `rect`; pixels outside the window's `size` must be black. Reports the first wrong pixel.
    static void ExpectPattern(const TBitmap& bitmap, const TDesktopRect& rect, int windowLeft,
                              int windowTop, int windowWidth, int windowHeight) {
        // A failed ASSERT leaves just this function, so the calling test goes on. Format and size
        // are checked first because the loops below index the rows by them.
        ASSERT_EQ(bitmap.PixelFormat(), pf24bit);
        ASSERT_EQ(bitmap.Width(), rect.Width);
        ASSERT_EQ(bitmap.Height(), rect.Height);
        for (int y = 0; y < rect.Height; ++y) {
            const std::uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < rect.Width; ++x) {
                // From bitmap to desktop to window coordinates. With rect.Left at -5 and a window
                // at 0, column 5 is window column 0, and columns 0 to 4 are outside.
                const int wx = rect.Left + x - windowLeft;
                const int wy = rect.Top + y - windowTop;
                const bool inside = wx >= 0 && wy >= 0 && wx < windowWidth && wy < windowHeight;
                const std::uint32_t expected = inside ? PatternAt(wx, wy) : 0u;
                // The row holds blue, green, red; this puts them back into PatternAt's order, with
                // red highest.
                const std::uint32_t actual = static_cast<std::uint32_t>(row[x * 3]) |
                                             static_cast<std::uint32_t>(row[x * 3 + 1]) << 8 |
                                             static_cast<std::uint32_t>(row[x * 3 + 2]) << 16;
                ASSERT_EQ(actual, expected) << "first wrong pixel at (" << x << ", " << y << ")";
            }
        }
    }

    // Lent 32-bit pixels as the 24-bit bitmap ExpectPattern reads (their top byte ignored).
    static TBitmap FromLent(const TLentPixels& lent, int width, int height) {
        TBitmap bitmap(width, height, pf24bit);
        for (int y = 0; y < height; ++y) {
            // Stride counts bytes, so the row is found through a byte pointer before it is read as
            // 32-bit pixels.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                reinterpret_cast<const std::uint8_t*>(lent.Pixels) +
                static_cast<std::size_t>(y) * lent.Stride);
            std::uint8_t* target = bitmap.ScanLine(y);
            for (int x = 0; x < width; ++x, target += 3) {
                // The pixel 0x080C07 becomes the bytes 07, 0C, 08.
                target[0] = static_cast<std::uint8_t>(row[x]);
                target[1] = static_cast<std::uint8_t>(row[x] >> 8);
                target[2] = static_cast<std::uint8_t>(row[x] >> 16);
            }
        }
        return bitmap;
    }

    void MovePointer(int x, int y) {
        // Detail 0 makes this an absolute move on the root. The round trip after it lets the
        // server handle the move before the grabber asks for the pointer.
        xcb_test_fake_input(fConnection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, fScreen->root,
                            static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        std::free(
            xcb_get_input_focus_reply(fConnection, xcb_get_input_focus(fConnection), nullptr));
    }

    xcb_connection_t* fConnection = nullptr;
    xcb_screen_t* fScreen = nullptr;
    std::unique_ptr<TScreenGrabber> fGrabber;
};

TEST_F(ScreenGrabber, DesktopRectIsTheRootWindow) {
    const TDesktopRect desktop = fGrabber->DesktopRect();
    EXPECT_EQ(desktop.Left, 0);
    EXPECT_EQ(desktop.Top, 0);
    EXPECT_EQ(desktop.Width, fScreen->width_in_pixels);
    EXPECT_EQ(desktop.Height, fScreen->height_in_pixels);
}

TEST_F(ScreenGrabber, ReadsTheKnownPictureAsBlueGreenRedRows) {
    const TPatternWindow window(fConnection, fScreen, 40, 30, 61, 37);
    TBitmap bitmap;
    // The whole window, a part inside it and a single pixel at its far corner.
    const TDesktopRect rects[] = {{40, 30, 61, 37}, {47, 35, 13, 9}, {100, 66, 1, 1}};
    // The last rectangle is window pixel (60, 36), since 100 - 40 = 60 and 66 - 30 = 36, and its
    // colour is 0xA5B6A8. One bitmap serves the three sizes in turn.
    for (const TDesktopRect& rect : rects) {
        ASSERT_TRUE(fGrabber->Grab(rect, bitmap));
        ExpectPattern(bitmap, rect, 40, 30, 61, 37);
    }
}

TEST_F(ScreenGrabber, PartsOutsideTheDesktopComeOutBlack) {
    const int w = fScreen->width_in_pixels;
    const int h = fScreen->height_in_pixels;
    const TPatternWindow topLeft(fConnection, fScreen, 0, 0, 24, 20);
    const TPatternWindow bottomRight(fConnection, fScreen, w - 24, h - 20, 24, 20);
    struct TCase {
        const char* Name = nullptr;
        TDesktopRect Rect;
        int WindowLeft = 0;
        int WindowTop = 0;
    };
    // Where a rectangle touches the desktop it stays within one window, because ExpectPattern
    // wants black outside the window and the root's own colour is not set here. The second case
    // shows window columns 14 to 23 and rows 14 to 19, then 7 black columns and 5 black rows.
    const TCase cases[] = {
        {"over the top-left corner", {-5, -3, 20, 10}, 0, 0},
        {"over the bottom-right corner", {w - 10, h - 6, 17, 11}, w - 24, h - 20},
        {"entirely off the desktop", {-100, -100, 8, 8}, 0, 0},
        {"far beyond the right edge", {2'000'000'000, 0, 4, 4}, 0, 0},
    };
    TBitmap bitmap(3, 3, pf32bit); // any bitmap comes back as a 24-bit one of the right size
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(fGrabber->Grab(c.Rect, bitmap));
        ExpectPattern(bitmap, c.Rect, c.WindowLeft, c.WindowTop, 24, 20);
    }
}

TEST_F(ScreenGrabber, ReusesTheBitmapAndAdaptsToNewSizes) {
    const TPatternWindow window(fConnection, fScreen, 100, 100, 80, 60);
    TBitmap bitmap;
    ASSERT_TRUE(fGrabber->Grab({110, 105, 20, 16}, bitmap));
    const std::uint8_t* memory = bitmap.Bits();
    // The same size, but moved by (10, 5), so a picture left over from the first grab would fail
    // the comparison.
    ASSERT_TRUE(fGrabber->Grab({120, 110, 20, 16}, bitmap));
    EXPECT_EQ(bitmap.Bits(), memory) << "a grab of the same size must not reallocate";
    ExpectPattern(bitmap, {120, 110, 20, 16}, 100, 100, 80, 60);

    // Larger, then smaller again: the shared segment grows and stays usable.
    ASSERT_TRUE(fGrabber->Grab({100, 100, 80, 60}, bitmap));
    ExpectPattern(bitmap, {100, 100, 80, 60}, 100, 100, 80, 60);
    ASSERT_TRUE(fGrabber->Grab({101, 102, 3, 1}, bitmap));
    ExpectPattern(bitmap, {101, 102, 3, 1}, 100, 100, 80, 60);

    // A width of zero is no failure: the grab succeeds and leaves an empty bitmap.
    ASSERT_TRUE(fGrabber->Grab({0, 0, 0, 5}, bitmap));
    EXPECT_TRUE(bitmap.Empty());
}

// The magnifier's grabs: the server's own pixels lent without a copy, with the pointer read in
// the same exchange; a block that is not wholly on the desktop is grabbed the ordinary way.
TEST_F(ScreenGrabber, LendsTheServerPixelsWithThePointerAndGrabsPartlyOffBlocksAsUsual) {
    const TPatternWindow window(fConnection, fScreen, 100, 100, 80, 60);
    const TPatternWindow corner(fConnection, fScreen, 0, 0, 24, 20);
    const TDesktopRect block{110, 105, 20, 16};
    TBitmap untouched;
    TLentPixels lent;
    ASSERT_TRUE(fGrabber->GrabLending(block, untouched, lent));
    ASSERT_NE(lent.Pixels, nullptr) << "Xvfb offers 32-bit pixels through shared memory";
    // Twenty pixels of four bytes make 80. A row may be longer, which is why FromLent steps by
    // Stride.
    EXPECT_GE(lent.Stride, std::size_t{20 * 4});
    EXPECT_TRUE(untouched.Empty());
    ExpectPattern(FromLent(lent, 20, 16), block, 100, 100, 80, 60);

    MovePointer(123, 111);
    // Starts at a place the pointer cannot have, so a position that was never written shows up.
    TDesktopPoint pointer{-1, -1};
    ASSERT_TRUE(fGrabber->GrabLendingWithPointer({111, 106, 20, 16}, lent, pointer));
    EXPECT_EQ(pointer.X, 123);
    EXPECT_EQ(pointer.Y, 111);
    ExpectPattern(FromLent(lent, 20, 16), {111, 106, 20, 16}, 100, 100, 80, 60);

    const TDesktopRect partlyOff{-5, -3, 20, 10};
    TBitmap bitmap;
    // Five columns and three rows lie off the desktop, so the picture goes into the bitmap and
    // lent.Pixels is null. That pointer tells the caller which of the two holds the picture.
    ASSERT_TRUE(fGrabber->GrabLending(partlyOff, bitmap, lent));
    EXPECT_EQ(lent.Pixels, nullptr);
    ExpectPattern(bitmap, partlyOff, 0, 0, 24, 20);
    // This call has no bitmap to fall back on, so a block partly off the desktop makes it return
    // false.
    EXPECT_FALSE(fGrabber->GrabLendingWithPointer(partlyOff, lent, pointer));
    EXPECT_EQ(lent.Pixels, nullptr);
}

} // namespace
} // namespace qv::platform

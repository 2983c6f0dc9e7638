/*
 * Turns the declared monitor layout into structures, fills the root window with the known picture,
 * and fakes the mouse input that the tests use to drag windows. The X calls go through the
 * connection XConnection() returns, and the painting and pointer helpers end their requests with
 * XSync, so that the server has them before the caller looks at the result. A drag is built from
 * MovePointerToDevice calls after a button press, with coordinates in device pixels of the root
 * window.
 */
#include "screens/ScreenLayout.h"

#include "support/KnownPictureWindow.h"
#include "support/XConnection.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace qv::e2e {

int RoundUp(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}

// An unset variable gives an empty list. An entry that does not have exactly one colon and five
// comma-separated fields is dropped, which shortens the list; a field that does not parse as a
// number reads as 0.
std::vector<TDeclaredMonitor> DeclaredLayout() {
    std::vector<TDeclaredMonitor> monitors;
    const QString layout = QString::fromLocal8Bit(qgetenv("QV_SCREEN_LAYOUT"));
    for (const QString& entry : layout.split(';', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(':');
        const QStringList numbers = parts.value(1).split(',');
        if (parts.size() != 2 || numbers.size() != 5) {
            continue;
        }
        TDeclaredMonitor monitor;
        monitor.Primary = parts[0].endsWith('*');
        monitor.Name = monitor.Primary ? parts[0].chopped(1) : parts[0];
        monitor.Device =
            QRect(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
        monitor.Scale = numbers[4].toDouble();
        monitors.push_back(monitor);
    }
    return monitors;
}

bool PaintKnownPictureOnRoot() {
    xcb_connection_t* c = XConnection();
    xcb_screen_t* screen = XScreen();
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // Strips keep the buffer and a single request small: 1920 pixels by 32 rows is 245,760 bytes.
    // A height of 1080 ends with a strip of 24 rows.
    constexpr int StripRows = 32;
    std::vector<std::uint32_t> strip(static_cast<std::size_t>(width) * StripRows);
    for (int top = 0; top < height; top += StripRows) {
        const int rows = std::min(StripRows, height - top);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; ++x) {
                strip[static_cast<std::size_t>(y) * std::size_t(width) + std::size_t(x)] =
                    KnownColourAt(x, top + y) & 0xFFFFFFu;
            }
        }
        xcb_put_image(
            c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<std::uint16_t>(width),
            static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0,
            screen->root_depth,
            static_cast<std::uint32_t>(static_cast<std::size_t>(rows) * std::size_t(width) * 4),
            reinterpret_cast<const std::uint8_t*>(strip.data()));
    }
    // The background has to be set before the clear, which repaints the root from it; a width and
    // height of 0 mean the whole window. The server keeps the background after the pixmap id is
    // freed.
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    XSync();
    return true;
}

QPoint ServerOrigin(std::uintptr_t window) {
    xcb_connection_t* c = XConnection();
    const TReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window), XScreen()->root, 0, 0),
        nullptr));
    // Without a reply the result lies far off the desktop, so comparisons with it fail.
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-100000, -100000);
}

void MovePointerToDevice(int x, int y) {
    xcb_connection_t* c = XConnection();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XScreen()->root,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    XSync();
    // Runs the event loop, so that windows of this process can react to the motion.
    QTest::qWait(30);
}

void PressAndMove(QPoint from, QPoint by) {
    xcb_connection_t* c = XConnection();
    MovePointerToDevice(from.x(), from.y());
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    XSync();
    QTest::qWait(30);
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing makes the fourth step land exactly on from + by.
        const QPoint at = from + by * step / 4;
        MovePointerToDevice(at.x(), at.y());
    }
}

void ReleaseButton() {
    xcb_connection_t* c = XConnection();
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    XSync();
}

void DragOnDevice(QPoint from, QPoint by) {
    PressAndMove(from, by);
    ReleaseButton();
}

} // namespace qv::e2e

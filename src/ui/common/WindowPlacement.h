// Where the program's own windows open: on the screen of the window they belong to, whole.
#pragma once

#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace qv {

/// The screen `owner` is on (the primary screen without an owner), or nullptr without screens.
QScreen* ScreenOf(const QWidget* owner);

/// The largest client size a window of `owner`'s screen can have and still be seen whole there,
/// given the frame the window manager adds (`owner`'s frame as the measure).
QSize LargestClientSize(const QWidget* owner);

/// The top-left corner of the frame of a window of client size `client` centred on `area`,
/// moved so that it stays inside `area` with its frame (`frame`: the frame's widths left and
/// right, title bar and frame above, frame below); a window larger than `area` keeps its
/// top-left corner, and so its title bar, inside.
QPoint CentredInside(const QRect& area, QSize client, const QMargins& frame);

/// Moves `window` (not shown yet) to the centre of `owner`'s screen, whole on that screen.
void CentreOnScreenOf(QWidget& window, const QWidget* owner);

} // namespace qv

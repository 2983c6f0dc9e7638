// The monitor layout a screens test runs on, as the script that started the X server declared
// it (QV_SCREEN_LAYOUT), the known picture painted on the root window in device pixels, and the
// X server's own view of a window's place: the oracles the tests compare the program against.
#pragma once

#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

namespace qv::e2e {

/// One declared monitor: name, device rectangle, scale, primary or not.
struct TDeclaredMonitor {
    QString Name;
    QRect Device;
    double Scale = 1.0;
    bool Primary = false;
};

/// The monitors of QV_SCREEN_LAYOUT: "name[*]:x,y,w,h,scale;..." (* marks the primary).
std::vector<TDeclaredMonitor> DeclaredLayout();

/// Paints the known picture over the whole root window in device pixels and waits until the
/// screen shows it; false when it does not.
bool PaintKnownPictureOnRoot();

/// The device position of a window's top-left corner as the X server has it.
QPoint ServerOrigin(std::uintptr_t window);

/// Moves the pointer to device position (x, y) through XTest and waits until the server has it.
void MovePointerToDevice(int x, int y);

/// Presses the left button at device point `from` and moves it by `by` in small steps, without
/// releasing it; ReleaseButton ends the drag.
void PressAndMove(QPoint from, QPoint by);
void ReleaseButton();

/// Drags with the left button from device point `from` by `by` in small steps through XTest.
void DragOnDevice(QPoint from, QPoint by);

/// Rounds halves away from zero upwards, as the window system places scaled windows.
int RoundUp(double value);

} // namespace qv::e2e

// Helpers of the capture end-to-end tests: the known picture (see KnownPictureWindow) of a
// desktop rectangle as a bitmap, a small ordinary window showing it, waits that keep the event
// loop running, and XTest input through xdotool.
#pragma once

#include "core/image/TBitmap.h"
#include "ui/capture/TTranslucentWindow.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>

namespace qv::e2e {

/// The known picture of a desktop rectangle, as a 24-bit bitmap.
TBitmap KnownPicture(const QRect& desktopRect);

/// An ordinary top-level window (it can take the focus) that shows the known picture of the
/// place it covers.
class TCaptureTargetWindow : public QWidget {
public:
    explicit TCaptureTargetWindow(const QRect& desktopRect);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// Processes events until `condition` holds or `timeout` passes; returns the condition.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

/// Waits until the screen shows the known picture across `desktopRect`.
bool WaitUntilShown(const QRect& desktopRect);

/// Runs xdotool with the arguments (no shell) and waits for it; true when it succeeded.
bool XDoTool(const QStringList& arguments);

/// `picture` as a sniper with the stained-glass `glass` shows it.
TBitmap Tinted(TBitmap picture, const TGlassSettings& glass);

} // namespace qv::e2e

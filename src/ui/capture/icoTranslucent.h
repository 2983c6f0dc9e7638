// The icon sniper: a tiny sniper for squares of 32 to 64 pixels, driven by three typed keys.
#pragma once

#include "ui/capture/TTranslucentWindow.h"

namespace qv {

class TicoFrmTranslucent : public TTranslucentWindow {
    Q_OBJECT
public:
    TicoFrmTranslucent(const TGlassSettings& glass, IUiServices& services, TGrabFunction grab,
                       TCaptureFunction capture, QWidget* parent = nullptr);

    /// Esc closes without a capture, "s" shows the size, Space captures once there is a
    /// photograph.
    void FormKeyPress(QChar key);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TCaptureFunction fCapture;
};

} // namespace qv

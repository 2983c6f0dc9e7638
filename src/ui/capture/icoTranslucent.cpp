#include "ui/capture/icoTranslucent.h"

#include "ui/common/BindHandler.h"

#include <QKeyEvent>
#include <QLabel>

namespace qv {

TicoFrmTranslucent::TicoFrmTranslucent(const TGlassSettings& glass, IUiServices& services,
                                       TGrabFunction grab, TCaptureFunction capture,
                                       QWidget* parent)
    : TTranslucentWindow(glass, IconSniperLimits, services, std::move(grab), parent)
    , fCapture(std::move(capture)) {
    setObjectName(QStringLiteral("icoFrmTranslucent"));
    // No focusable control: the window takes the typed keys itself.
    setFocusPolicy(Qt::StrongFocus);
    // An icon is N x N pixels wherever it is taken.
    KeepPictureSizeOnEveryMonitor();
}

void TicoFrmTranslucent::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (event->key() == Qt::Key_Escape) {
        RunGuarded(Services(), this, [this] { FormKeyPress(QChar(27)); });
    } else if (text.size() == 1) {
        RunGuarded(Services(), this, [this, &text] { FormKeyPress(text.front()); });
    }
}

void TicoFrmTranslucent::FormKeyPress(QChar key) {
    switch (key.unicode()) {
    case 27:
        CloseModal(TModalResult::Cancel);
        break;
    case 's': {
        // The photograph's size, as the read-outs of the sniper give it.
        const QSize size = DeviceClientRect().size();
        Services().ShowMessage(this, TMessageKind::Information,
                               QStringLiteral("H %1\nW %2").arg(size.height()).arg(size.width()));
        break;
    }
    case ' ':
        if (Capture(fCapture)) {
            CloseModal(TModalResult::Ok);
        }
        break;
    default:
        break;
    }
}

} // namespace qv

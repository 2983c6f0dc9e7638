/*
 * Collects hotkey presses from two sources, the native event stream and a descriptor the hotkeys
 * may offer, and passes each identifier to one handler. Both sources queue the handler with a zero
 * timer bound to the context object. The hotkeys are held by reference and must outlive the
 * filter.
 */
#include "ui/capture/THotkeyEventFilter.h"

#include <QCoreApplication>
#include <QTimer>

#include <string_view>

namespace qv {

THotkeyEventFilter::THotkeyEventFilter(platform::TGlobalHotkeys& hotkeys, QObject* context,
                                       std::function<void(std::uint16_t)> pressed)
    : fHotkeys(hotkeys)
    , fContext(context)
    , fPressed(std::move(pressed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    // A negative descriptor means there is nothing to watch, and presses come through
    // nativeEventFilter() alone.
    if (const int descriptor = fHotkeys.PressDescriptor(); descriptor >= 0) {
        fPresses = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        QObject::connect(fPresses.get(), &QSocketNotifier::activated, fContext, [this] {
            for (const std::uint16_t id : fHotkeys.TakePresses()) {
                // The handler is copied into the timer, so a queued call does not depend on this
                // filter still existing.
                QTimer::singleShot(0, fContext, [pressed = fPressed, id] { pressed(id); });
            }
        });
    }
}

THotkeyEventFilter::~THotkeyEventFilter() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool THotkeyEventFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    const std::uint16_t id = fHotkeys.Match(
        std::string_view(eventType.constData(), static_cast<std::size_t>(eventType.size())),
        message);
    if (id == 0) {
        return false;
    }
    // The capture runs from the event loop, not inside the toolkit's event dispatch.
    QTimer::singleShot(0, fContext, [pressed = fPressed, id] { pressed(id); });
    return true;
}

} // namespace qv

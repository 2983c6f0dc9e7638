// Hands every native event of the application to the platform's hotkeys and reports the ones
// that are ours; those are taken out of the event stream.
#pragma once

#include "platform/GlobalHotkeys.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

class THotkeyEventFilter : public QAbstractNativeEventFilter {
public:
    /// `pressed` runs (later, from the event loop, while `context` lives) with the identifier of
    /// each hotkey press.
    THotkeyEventFilter(platform::TGlobalHotkeys& hotkeys, QObject* context,
                       std::function<void(std::uint16_t)> pressed);
    ~THotkeyEventFilter() override;
    THotkeyEventFilter(const THotkeyEventFilter&) = delete;
    THotkeyEventFilter& operator=(const THotkeyEventFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    platform::TGlobalHotkeys& fHotkeys;
    /// Watches the presses that arrive outside the native event stream (the desktop portal).
    std::unique_ptr<QSocketNotifier> fPresses;
    QObject* fContext;
    std::function<void(std::uint16_t)> fPressed;
};

} // namespace qv

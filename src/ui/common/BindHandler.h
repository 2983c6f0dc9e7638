// Connecting controls to handlers, with the application's top-level error handling: no
// exception ever leaves a slot; its message is shown in an error box and the program goes on.
#pragma once

#include "ui/common/TUiServices.h"

#include <QObject>
#include <QWidget>

#include <exception>
#include <utility>

namespace qv {

/// Runs `handler`, showing the message of any error it throws in an error box.
template <typename Handler>
void RunGuarded(IUiServices& services, QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        services.ShowMessage(parent, TMessageKind::Error, QString::fromUtf8(error.what()));
    }
}

/// Connects `signal` of `sender` to the member `handler` of `window` through RunGuarded.
template <typename Sender, typename Signal, typename Window>
QMetaObject::Connection BindHandler(Sender* sender, Signal signal, Window* window,
                                    void (Window::*handler)(), IUiServices& services) {
    return QObject::connect(sender, signal, window, [window, handler, &services] {
        RunGuarded(services, window, [window, handler] { (window->*handler)(); });
    });
}

} // namespace qv

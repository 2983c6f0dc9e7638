// Building a designed fixed-size window in code: each control at its designed place.
#pragma once

#include <QString>
#include <QWidget>

namespace qv {

/// A new `T` child of `parent` at the designed geometry (client coordinates, pixels).
template <typename T>
T* Place(QWidget* parent, int left, int top, int width, int height) {
    auto* widget = new T(parent);
    widget->setGeometry(left, top, width, height);
    return widget;
}

/// Place, then the designed caption: a group box's title, any other control's text.
template <typename T>
T* Place(QWidget* parent, int left, int top, int width, int height, const QString& caption) {
    auto* widget = Place<T>(parent, left, top, width, height);
    if constexpr (requires { widget->setTitle(caption); }) {
        widget->setTitle(caption);
    } else {
        widget->setText(caption);
    }
    return widget;
}

} // namespace qv

// Building a designed fixed-size window in code: each control at its designed place.
#pragma once

#include <QWidget>

namespace qv {

/// A new `T` child of `parent` at the designed geometry (client coordinates, pixels).
template <typename T>
T* Place(QWidget* parent, int left, int top, int width, int height) {
    auto* widget = new T(parent);
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace qv

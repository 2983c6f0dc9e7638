// Finding the program's top-level windows from outside it, as the window manager sees them.
#pragma once

#include <QString>
#include <QStringList>

namespace qv::e2e {

/// The X window identifiers of the mapped windows named exactly `title`.
QStringList VisibleWindows(const QString& title);

/// How many mapped windows are named exactly `title`.
int VisibleWindowCount(const QString& title);

} // namespace qv::e2e

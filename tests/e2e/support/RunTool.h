// Running a desktop tool (xdotool, setxkbmap, ...) from a test.
#pragma once

#include <QString>
#include <QStringList>

namespace qv::e2e {

/// Runs `program` with the arguments (no shell) and waits up to ten seconds, killing it after
/// that; true when it ended normally with status 0.
bool RunTool(const QString& program, const QStringList& arguments);

} // namespace qv::e2e

/*
 * Runs one program to its end within a time limit and reduces the outcome to a bool.
 */
#include "support/RunTool.h"

#include <QProcess>

namespace qv::e2e {

bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that could not be started ends up here too.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace qv::e2e

/*
 * Asks xdotool for the windows and splits its output into one identifier per line.
 */
#include "support/VisibleWindows.h"

#include <QProcess>

namespace qv::e2e {

QStringList VisibleWindows(const QString& title) {
    QProcess search;
    // The name is a regular expression: the anchors demand the whole title, and special characters
    // in it keep their meaning.
    search.start(QStringLiteral("xdotool"),
                 {"search", "--onlyvisible", "--name", "^" + title + "$"});
    search.waitForFinished(5000);
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

int VisibleWindowCount(const QString& title) {
    return static_cast<int>(VisibleWindows(title).size());
}

} // namespace qv::e2e

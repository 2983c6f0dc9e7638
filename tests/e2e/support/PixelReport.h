// Failure messages for pictures that differ.
#pragma once

#include <QImage>

namespace qv::e2e {

/// Adds a test failure naming the first pixel, in row order, where `seen` differs from
/// `expected` (a null `seen` fails at the first pixel).
void ReportFirstWrongPixel(const QImage& seen, const QImage& expected);

} // namespace qv::e2e

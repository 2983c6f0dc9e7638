/*
 * Walks the expected picture row by row and stops at the first difference, so equal pictures add
 * no failure; a non-null `seen` must be at least as large as `expected`.
 */
#include "support/PixelReport.h"

#include <gtest/gtest.h>

namespace qv::e2e {

void ReportFirstWrongPixel(const QImage& seen, const QImage& expected) {
    for (int i = 0; i < expected.width() * expected.height(); ++i) {
        // With width 3, i = 4 is pixel (1, 1).
        const int x = i % expected.width();
        const int y = i / expected.width();
        if (seen.isNull() || seen.pixel(x, y) != expected.pixel(x, y)) {
            ADD_FAILURE() << "first wrong pixel at (" << x << ", " << y << "): " << std::hex
                          << (seen.isNull() ? 0u : seen.pixel(x, y)) << " instead of "
                          << expected.pixel(x, y);
            return;
        }
    }
}

} // namespace qv::e2e

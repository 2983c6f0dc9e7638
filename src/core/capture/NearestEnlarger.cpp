/*
 * Enlarges a pixel block by repeating source pixels. Both Enlarge overloads first prepare the
 * column plan for the current widths, then hand a function that yields source rows to the shared
 * row loop. That loop expands a source row once and copies the result downwards. The plan and the
 * row buffer live in the object, so one enlarger must not be used by two threads at once.
 */
#include "core/capture/NearestEnlarger.h"

#include "core/base/Exception.h"
#include "core/simd/Kernels.h"

#include <cstring>

namespace qv {

void TNearestEnlarger::PrepareColumns(int sourceWidth, int width) {
    // Both widths start at -1, so the first call with real sizes builds the plan.
    if (sourceWidth == fSourceWidth && width == fWidth) {
        return;
    }
    simd::PlanReplication(sourceWidth, width, fColumns, fRunStarts);
    fSourceWidth = sourceWidth;
    fWidth = width;
}

void TNearestEnlarger::ExpandRow(const std::uint32_t* source, std::uint32_t* target) const {
    simd::kReplicateRow.Active()(source, fSourceWidth, fColumns.data(), fRunStarts.data(), target,
                                 fWidth);
}

template <typename SourceRow>
void TNearestEnlarger::EnlargeRows(int sourceHeight, SourceRow sourceRow, std::uint32_t* target,
                                   std::size_t targetStride, int height) const {
    auto* targetBytes = reinterpret_cast<std::uint8_t*>(target);
    const std::size_t rowBytes = static_cast<std::size_t>(fWidth) * sizeof(std::uint32_t);
    const auto rowAt = [&](int y) {
        return reinterpret_cast<std::uint32_t*>(targetBytes +
                                                static_cast<std::size_t>(y) * targetStride);
    };
    // Source row r covers the target rows [ceil(r * height / sourceHeight), the next one's).
    int y = 0;
    for (int r = 0; r < sourceHeight && y < height; ++r) {
        // With 3 source rows and 8 target rows the ends are 3, 6 and 8, so the rows repeat 3, 3
        // and 2 times. The last end equals `height`, which keeps writes inside the target. The
        // product is formed in 64 bits because two int sizes can exceed 32.
        const std::int64_t scaled = (std::int64_t{r} + 1) * height;
        const auto end = static_cast<int>((scaled + sourceHeight - 1) / sourceHeight);
        // Shrinking 4 rows to 2 gives the ends 1, 1, 2, 2: row 1 adds nothing and is never
        // fetched, and row 2 fills the second target row.
        if (end == y) {
            continue; // a shrinking enlargement skips this row
        }
        std::uint32_t* first = rowAt(y);
        ExpandRow(sourceRow(r), first);
        for (++y; y < end; ++y) {
            // Copies the pixels alone; any padding between `rowBytes` and the stride is left
            // untouched.
            std::memcpy(rowAt(y), first, rowBytes);
        }
    }
}

void TNearestEnlarger::Enlarge(const TBitmap& source, std::uint32_t* target,
                               std::size_t targetStride, int width, int height) {
    if (source.Empty() || source.PixelFormat() != pf24bit) {
        throw EInvalidOperation("The magnifier enlarges non-empty 24-bit bitmaps only");
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    // Must come before EnlargeRows, which takes both widths and the column plan from the members.
    PrepareColumns(source.Width(), width);
    fRow.resize(static_cast<std::size_t>(source.Width()));
    // Every call overwrites fRow, so the returned pointer is good until the next row is asked for;
    // the row loop expands each row before fetching another.
    const auto widened = [&](int r) {
        const std::uint8_t* p = source.ScanLine(r);
        for (std::uint32_t& pixel : fRow) {
            pixel = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
            p += 3;
        }
        return fRow.data();
    };
    EnlargeRows(source.Height(), widened, target, targetStride, height);
}

void TNearestEnlarger::Enlarge(const std::uint32_t* source, std::size_t sourceStride,
                               int sourceWidth, int sourceHeight, std::uint32_t* target,
                               std::size_t targetStride, int width, int height) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) {
        return;
    }
    PrepareColumns(sourceWidth, width);
    const auto* sourceBytes = reinterpret_cast<const std::uint8_t*>(source);
    const auto rowAt = [&](int r) {
        // Strides count bytes, not pixels, so the row offset is added to a byte pointer before the
        // cast.
        return reinterpret_cast<const std::uint32_t*>(sourceBytes +
                                                      static_cast<std::size_t>(r) * sourceStride);
    };
    EnlargeRows(sourceHeight, rowAt, target, targetStride, height);
}

} // namespace qv

// Filtering a 24-bit picture band by band, from rows read as they are needed to rows handed on as
// they are done: a whole-picture command then needs neither a widened copy of the whole picture
// nor a picture-sized output, only a few bands of memory that stay in the processor's caches.
#pragma once

#include "core/filters/TImageBaseFilter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace qv {

/// How many rows above and below an output row the filter may read, when each output pixel
/// depends on its own window alone; nothing for a filter that must see the whole picture (blocks
/// anchored to a corner, passes chained over the picture).
[[nodiscard]] std::optional<int> BandReach(const TImageBaseFilter& filter);

/// Reads rows [top, top + count) of the source, counted from the top.
using TBandLoad = std::function<void(int top, int count)>;
/// The blue, green, red pixels of source row y, one of those the last load read.
using TBandRow = std::function<const std::uint8_t*(int y)>;
/// Takes the next filtered rows, 24-bit and padded as in a bottom-up BMP, the bottom row first.
using TBandEmit = std::function<void(const std::uint8_t* bytes, std::size_t size)>;

/// Filters a width x height picture band by band, the bottom band first, each band read with
/// `reach` rows more on both sides so that every output row sees what it would in the whole
/// picture; the bytes emitted are those the whole picture's result has. `reach` must come from
/// BandReach. False, emitting nothing, when the filter has nothing to run (as Apply). Errors of
/// the filter or the callbacks pass.
[[nodiscard]] bool FilterInBands(TImageBaseFilter& filter, int width, int height, int reach,
                                 const TBandLoad& load, const TBandRow& row, const TBandEmit& emit,
                                 int bandRows = 0);

} // namespace qv

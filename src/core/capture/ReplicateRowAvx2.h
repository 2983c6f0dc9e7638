// AVX2 row replication for the magnifier: eight target pixels at a time, each taken from the
// eight source pixels that start at the first one's source column by one lane permutation.
#pragma once

#include "core/base/Vectorise.h"

#include <cstdint>

#ifdef QV_AVX2_PATHS

namespace qv::avx2 {

/// target[x] = source[columns[x]] | 0xFF000000 for whole groups of eight x from 0, and returns
/// how many target pixels it did; the caller does the rest. Only for an enlargement (`width` at
/// least `sourceWidth`, so eight neighbours span at most eight source columns) of a source row
/// of at least eight pixels; reads no source pixel past `sourceWidth`.
int ReplicateRow(const std::uint32_t* source, int sourceWidth, const std::int32_t* columns,
                 std::uint32_t* target, int width);

} // namespace qv::avx2

#endif

// The picture both image controls show before any image has come in.
#pragma once

#include "core/image/TBitmap.h"

namespace qv {

/// A 200 x 168 24-bit landscape (sky, sun, hills, lake) drawn from a few formulas, so the program
/// needs no picture file for it.
TBitmap MakePlaceholderPicture();

} // namespace qv

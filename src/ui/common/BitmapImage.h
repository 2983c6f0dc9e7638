// The one conversion point between core bitmaps and Qt images.
#pragma once

#include "core/image/TBitmap.h"

#include <QImage>

namespace qv {

/// A QImage copy of a bitmap (24-bit as BGR888, 32-bit as RGB32; other formats via 24-bit).
QImage BitmapToQImage(const TBitmap& bitmap);

/// The bitmap as an RGB32 image in `target`, whose memory is reused when it already has the
/// bitmap's size and is not shared: the form the screen draws without converting, written in
/// one pass.
void BitmapIntoScreenImage(const TBitmap& bitmap, QImage& target);

/// The pixels of `part` (inside the bitmap) of a 24- or 32-bit bitmap as an RGB32 image of the
/// part's size in `target`, whose memory is reused as above.
void BitmapPartIntoScreenImage(const TBitmap& bitmap, const QRect& part, QImage& target);

/// A 24-bit bitmap copy of a QImage (alpha dropped onto black, as a bitmap has none).
TBitmap QImageToBitmap(const QImage& image);

} // namespace qv

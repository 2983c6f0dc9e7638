// The picture the Wayland session shows: every pixel of a 1280 x 720 output has its own colour,
// so a photograph that is shifted, scaled or cut wrong cannot match it.
#pragma once

#include "core/image/TBitmap.h"

#include <string>

namespace qv::test {

constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 720;

TBitmap KnownPicture();

/// The picture the session shows (QV_WAYLAND_PICTURE), read back as 24 bits.
TBitmap ShownPicture();

/// A photograph of the screen by grim, the compositor's own screenshot tool.
TBitmap GrimShot(const std::string& folder);

/// The part of `picture` under a rectangle that lies inside it.
TBitmap Crop(const TBitmap& picture, int left, int top, int width, int height);

} // namespace qv::test

// A picture that comes in from outside the program (Load, Paste, a dropped file, Decode): what
// becomes of the image document and of the main window's layout. Captures install their picture
// through the document alone and leave the layout to the capture commands.
#pragma once

#include "core/app/TImageDocument.h"
#include "core/app/TMainWindowLayout.h"
#include "core/image/TBitmap.h"

namespace qv {

/// The command a picture came in by; the layout answers Decode differently.
enum class TPictureArrival {
    LoadOrPaste, ///< Load, Paste or a dropped file, possible from the collapsed start window
    Decode,      ///< the decode command, reachable only in the full window
};

/// `picture` becomes the current and the original image (InstallNewImage: "Original Image"
/// hidden, the hint "Here is your image."), the effects box is shown, and a contracted canvas is
/// expanded. Load and Paste then also show the full window and hide the "»" button for good;
/// Decode does neither.
void BringInPicture(TImageDocument& document, TMainWindowLayout& layout, const TBitmap& picture,
                    TPictureArrival arrival);

} // namespace qv

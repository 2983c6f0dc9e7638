/*
 * Keeps a working picture and an untouched copy of the last one installed, so processing results
 * can be undone in one step by copying the original back.
 */
#include "core/app/TImageDocument.h"

namespace qv {

TImageDocument::TImageDocument(const TBitmap& placeholder)
    : fCurrent(placeholder)
    , fOriginal(placeholder) {}

void TImageDocument::InstallNewImage(const TBitmap& image) {
    fCurrent = image;
    fOriginal = fCurrent;
    fHint = "Here is your image.";
    fOriginalButtonVisible = false;
}

TBitmap TImageDocument::ReplaceCurrentImage(TBitmap image) {
    // The swap leaves the old picture in the parameter, which is then returned.
    std::swap(fCurrent, image);
    fOriginalButtonVisible = true;
    return image;
}

void TImageDocument::SetCurrentImage(TBitmap image) {
    fCurrent = std::move(image);
}

void TImageDocument::ButtonOriginalClick() {
    fOriginalButtonVisible = false;
    fCurrent = fOriginal;
}

void TImageDocument::ConvertCurrentTo24Bit() {
    fCurrent.SetPixelFormat(pf24bit);
}

} // namespace qv

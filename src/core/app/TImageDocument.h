// The main window's picture: the current image every command works on, the original image that
// "Original Image" restores, and the state of that button.
#pragma once

#include "core/image/TBitmap.h"

#include <string>

namespace qv {

class TImageDocument {
public:
    /// Both images start as `placeholder`; "Original Image" is hidden.
    explicit TImageDocument(const TBitmap& placeholder);

    [[nodiscard]] const TBitmap& Current() const noexcept { return fCurrent; }
    [[nodiscard]] const TBitmap& Original() const noexcept { return fOriginal; }
    [[nodiscard]] bool OriginalButtonVisible() const noexcept { return fOriginalButtonVisible; }
    /// "Your image goes here." until an image has come in, then "Here is your image.".
    [[nodiscard]] const std::string& Hint() const noexcept { return fHint; }

    /// A new picture comes in (capture, load, paste, decode): it becomes the current image and a
    /// copy of it the original; "Original Image" is hidden.
    void InstallNewImage(const TBitmap& image);

    /// A processing command's result becomes the current image; the original stays and
    /// "Original Image" is shown. Returns the picture it replaced, whose memory a caller may
    /// reuse for its next result.
    TBitmap ReplaceCurrentImage(TBitmap image);

    /// A script step: replaces the current image but leaves "Original Image" as it is until the
    /// run ends (ShowOriginalButton).
    void SetCurrentImage(TBitmap image);
    void ShowOriginalButton() noexcept { fOriginalButtonVisible = true; }

    /// "Original Image": the original is copied back into the current image; the button hides.
    void ButtonOriginalClick();

    /// Save converts the current image to 24 bits in place; the conversion remains.
    void ConvertCurrentTo24Bit();

private:
    TBitmap fCurrent;
    TBitmap fOriginal;
    bool fOriginalButtonVisible = false;
    std::string fHint = "Your image goes here.";
};

} // namespace qv

#include "core/app/BringInPicture.h"

namespace qv {

void BringInPicture(TImageDocument& document, TMainWindowLayout& layout, const TBitmap& picture,
                    TPictureArrival arrival) {
    document.InstallNewImage(picture);
    layout.SetEffectsBoxVisible(true);
    // A visible start panel is the contracted canvas: the picture gets the wide one.
    if (!layout.StartPanelVisible()) {
        return;
    }
    layout.ExpandCanvasIfContracted();
    if (arrival == TPictureArrival::LoadOrPaste) {
        layout.ShowFullWindow();
        layout.HideOpenFullButton();
    }
}

} // namespace qv

/*
 * Switches the main window between its collapsed, full, contracted and expanded states by
 * assigning plain values, with nothing drawn here.
 */
#include "core/app/TMainWindowLayout.h"

namespace qv {

void TMainWindowLayout::Collapse() {
    fFullCaption = fCaption;
    fCaption = CollapsedCaption;
    fImagePanelVisible = false;
    fControlPanelVisible = false;
    fClientWidth = StartPanelWidth;
}

void TMainWindowLayout::ShowFullWindow() {
    if (fCaption == CollapsedCaption) {
        fCaption = fFullCaption;
    }
    // Collapse leaves 151, which becomes 744; a width of 300 or more is kept.
    if (fClientWidth < 300) {
        fClientWidth = FullClientWidth;
    }
    fImagePanelVisible = true;
    fControlPanelVisible = true;
}

void TMainWindowLayout::ButtonExpConClick() {
    if (fStartPanelVisible) {
        fStartPanelVisible = false;
        // The image takes over the start panel's width, 430 + 151 = 581, and the effects box
        // shifts by the same 151, from 303 to 454.
        fImagePanelWidth = ExpandedImageWidth;
        fEffectsBoxLeft = ExpandedEffectsLeft;
    } else {
        fEffectsBoxLeft = ContractedEffectsLeft;
        fImagePanelWidth = ContractedImageWidth;
        fStartPanelVisible = true;
    }
}

void TMainWindowLayout::ExpandCanvasIfContracted() {
    if (fStartPanelVisible) {
        ButtonExpConClick();
    }
}

} // namespace qv

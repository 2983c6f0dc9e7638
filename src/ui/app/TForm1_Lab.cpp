// The main window's lab command: opens the Oil Painting Lab on a copy of the current image.
#include "ui/app/TForm1.h"
#include "ui/filters/UOilPainting.h"

namespace qv {

void TForm1::ButtonOilPClick() {
    // The lab hands its result back through ReplaceCurrentImage inside its OK handler; the
    // modal result itself is not needed.
    TFormOilPainting lab(
        fServices, [this](TBitmap result) { ReplaceCurrentImage(std::move(result)); }, this);
    lab.SetOpeningImage(fDocument.Current());
    fServices.RunModal(lab);
}

} // namespace qv

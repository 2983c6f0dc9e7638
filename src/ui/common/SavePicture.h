// Save with the picture dialog: the one dialog and format rule that Save and the pin window use.
#pragma once

#include "core/image/TBitmap.h"
#include "ui/common/TUiServices.h"

#include <optional>

namespace qv {

/// Asks where to save a picture (" Save Image ", JPEG, PNG or BMP, "screenshot" proposed);
/// nothing when the user cancels.
std::optional<TSaveChoice> AskWhereToSave(IUiServices& services, QWidget* parent);

/// Writes `picture` to the chosen path in the format of the chosen filter (not of the name's
/// extension): 1 JPEG, 2 PNG, 3 BMP. Throws as SavePictureFile does.
void SaveAsChosen(const TBitmap& picture, const TSaveChoice& choice);

} // namespace qv

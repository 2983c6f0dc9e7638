// The main window's lab commands.
#include "ui/app/TForm1.h"

namespace qv {

void TForm1::ButtonOilPClick()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

} // namespace qv

// The main window's hosting commands.
#include "ui/app/TForm1.h"

namespace qv {

void TForm1::ButtonConfigHClick()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

} // namespace qv

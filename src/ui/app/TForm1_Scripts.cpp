// The main window's scripts commands.
#include "ui/app/TForm1.h"

namespace qv {

void TForm1::NewScript1Click()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

void TForm1::RunScript1Click()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

} // namespace qv

// The main window's effects commands.
#include "ui/app/TForm1.h"

namespace qv {

void TForm1::ButtonEffectClick()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

void TForm1::ButtonConfigImgEClick()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

} // namespace qv

// The main window's capture commands.
#include "ui/app/TForm1.h"

namespace qv {

void TForm1::ButtonGoClick()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

void TForm1::SB3232Click()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

void TForm1::SB4040Click()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

void TForm1::SB4848Click()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

void TForm1::SB6464Click()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

} // namespace qv

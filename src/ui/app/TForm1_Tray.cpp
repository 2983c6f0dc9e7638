// The main window's tray commands.
#include "ui/app/TForm1.h"

namespace qv {

void TForm1::IconifyToTray()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

void TForm1::TrayIcon1Click()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

} // namespace qv

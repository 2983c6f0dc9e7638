// The main window's steg commands.
#include "ui/app/TForm1.h"

namespace qv {

void TForm1::ButtonEncodeClick()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

void TForm1::ButtonDecodeClick()
{
    fServices.ShowMessage(this, TMessageKind::Information, QStringLiteral("This command is not available in this build."));
}

} // namespace qv

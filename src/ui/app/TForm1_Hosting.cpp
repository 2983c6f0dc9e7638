// The main window's hosting command: the dialog that edits the link's text and target.
#include "ui/app/TForm1.h"
#include "ui/effects/UConfigH.h"

#include <QLabel>
#include <QLineEdit>

namespace qv {

void TForm1::ButtonConfigHClick() {
    TFormConfigH dialog(this);
    dialog.SetLink(QString::fromStdString(fSettings.URL_name),
                   QString::fromStdString(fSettings.URL_location));
    dialog.move(mapToGlobal(QPoint(0, 330)));
    if (fServices.RunModal(dialog) == QDialog::Accepted) {
        fSettings.URL_name = dialog.EditName->text().toStdString();
        fSettings.URL_location = dialog.EditURL->text().toStdString();
    }
    LabelHosting->setText(QString::fromStdString(fSettings.URL_name));
}

} // namespace qv

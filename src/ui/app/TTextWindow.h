// The recognised text of "Copy Text": shown in a small window where it can be corrected and put
// on the clipboard again.
#pragma once

#include "ui/common/TUiServices.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qv {

class TTextWindow : public QDialog {
    Q_OBJECT
public:
    TTextWindow(const QString& text, IUiServices& services, QWidget* parent = nullptr);

    /// Puts the text as it now stands on the clipboard.
    void ButtonCopyClick();

    QPlainTextEdit* MemoText = nullptr;
    QPushButton* ButtonCopy = nullptr;

private:
    IUiServices& fServices;
};

} // namespace qv

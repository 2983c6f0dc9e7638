// The script editor: a text box for the script, the list of effect names to add, and saving the
// script as a text file in the 8-bit code page with CR LF line ends.
#pragma once

#include "ui/common/TUiServices.h"

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class TScriptBox : public QDialog {
    Q_OBJECT
public:
    explicit TScriptBox(IUiServices& services, QWidget* parent = nullptr);

    /// The lines of the text box as a string list holds them: none for an empty box, and a line
    /// break at the very end adds no empty line.
    [[nodiscard]] QStringList Lines() const;

    void ListBox1DblClick();
    void ButtonSaveClick();
    void ButtonClearClick();

    QPlainTextEdit* Memo1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonClear = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IUiServices& fServices;
};

/// The filter of the script dialogs.
inline constexpr const char* kScriptFilter = "Quorvane (*.qvn)|*.qvn|Text File (*.txt)|*.txt";

} // namespace qv

// A single-line edit that centres its text and, for the size fields, takes only digits.
#pragma once

#include <QLineEdit>

namespace qv {

class TAlignEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TAlignEdit(QWidget* parent = nullptr);
    /// When set, typed characters other than 0-9 are discarded (backspace and editing keys
    /// still work); pasted text keeps only its digits.
    void SetDigitsOnly(bool digitsOnly) { fDigitsOnly = digitsOnly; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool fDigitsOnly = false;
};

} // namespace qv

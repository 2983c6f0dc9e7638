// The About box: a picture, the scrolling credits and an OK button.
#pragma once

#include <QDialog>

namespace qv {

class TScrollingCredits;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    TScrollingCredits* ScrollingCredits1 = nullptr;

    /// The lines of the credits roll, with their formatting codes.
    static QStringList CreditLines();
};

} // namespace qv

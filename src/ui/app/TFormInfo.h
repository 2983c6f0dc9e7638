// The Information dialog: how the screen capture works, in three paragraphs.
#pragma once

#include <QDialog>

namespace qv {

class TFormInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFormInfo(QWidget* parent = nullptr);
};

} // namespace qv

// An edit whose background changes colour while it has the focus (the key fields).
#pragma once

#include <QColor>
#include <QLineEdit>

namespace qv {

class TColorOnFocusEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TColorOnFocusEdit(QWidget* parent = nullptr);
    void SetColors(const QColor& normal, const QColor& focused);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Paint(const QColor& color);
    QColor fNormal{255, 251, 240};  // cream
    QColor fFocused{166, 202, 240}; // sky blue
};

} // namespace qv

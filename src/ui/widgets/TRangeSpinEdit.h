// The number box with a range of the effect settings dialog, the lab's posterize amount and the
// bits per channel of Encode.
#pragma once

#include <QSpinBox>

namespace qv {

/// A number box with a range: any text may be typed; when the box loses focus (or its text is
/// read) a number outside the range is pulled to the nearest bound and a text that is not a
/// number, an empty one included, counts as the minimum.
class TRangeSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    TRangeSpinEdit(int minimum, int maximum, QWidget* parent = nullptr);

    /// The value the box's text stands for under the rules above.
    [[nodiscard]] int ValueOfText(const QString& text) const;

protected:
    QValidator::State validate(QString& text, int& position) const override;
    void fixup(QString& text) const override;
    int valueFromText(const QString& text) const override;
};

} // namespace qv

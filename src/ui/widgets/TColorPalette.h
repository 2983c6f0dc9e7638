// A small grid of colour swatches; a click picks the colour (the stained-glass colour).
#pragma once

#include <QColor>
#include <QWidget>

#include <vector>

namespace qv {

class TColorPalette : public QWidget {
    Q_OBJECT
public:
    explicit TColorPalette(QWidget* parent = nullptr);
    [[nodiscard]] QColor Color() const { return fColor; }
    void SetColor(const QColor& color);

signals:
    void ColorChanged(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QRect SwatchRect(int index) const;
    std::vector<QColor> fSwatches;
    QColor fColor{204, 255, 204};
};

} // namespace qv

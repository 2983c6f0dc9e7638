// A slim slider: a one-pixel-high groove, tick marks for every position and a small triangular
// thumb. Takes the mouse (click or drag anywhere on the track), the arrow keys (one step), Page
// Up / Page Down (PageSize) and Home / End.
#pragma once

#include <QAbstractSlider>

namespace qv {

class TThinTrackBar : public QAbstractSlider {
    Q_OBJECT
public:
    explicit TThinTrackBar(QWidget* parent = nullptr);

    [[nodiscard]] int Min() const { return minimum(); }
    [[nodiscard]] int Max() const { return maximum(); }
    [[nodiscard]] int Position() const { return value(); }
    [[nodiscard]] int PageSize() const { return pageStep(); }
    void SetMin(int min) { setMinimum(min); }
    void SetMax(int max) { setMaximum(max); }
    void SetPosition(int position) { setValue(position); }
    void SetPageSize(int pageSize) { setPageStep(pageSize); }

    /// The x coordinate of the thumb's tip for `position` (the middle of its tick).
    [[nodiscard]] int PositionToX(int position) const;
    /// The position whose tick lies nearest to `x`.
    [[nodiscard]] int XToPosition(int x) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int Margin = 6; // room for half the thumb at either end
};

} // namespace qv

// The editor's drawing surface: shows the picture with its objects at a zoom, and turns presses,
// drags, the wheel and in-place text editing into changes of the scene. Everything is kept in
// image pixels; only painting and the mouse convert, so a picture stays crisp at 100 % on a
// scaled screen (one image pixel on one device pixel).
#pragma once

#include "core/editor/EditableFile.h"
#include "core/editor/LiveLayers.h"
#include "core/editor/TEditorScene.h"
#include "core/image/TBitmap.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace qv {

/// What a press on the canvas does.
enum class TEditorTool {
    Select,
    Arrow,
    Line,
    Rectangle,
    FilledRectangle,
    Ellipse,
    Pen,
    Highlighter,
    Text,
    Step,
    Crop,
    Redaction,
};

class TEditorCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TEditorCanvas(QWidget* parent = nullptr);

    /// Starts a session on `base` with `objects` (none for a fresh picture).
    void Open(const TBitmap& base, std::vector<TEditorObject> objects);

    [[nodiscard]] const TEditorScene& Scene() const noexcept { return fScene; }
    [[nodiscard]] const TBitmap& Base() const noexcept { return fBase; }
    /// The finished picture: objects flattened, crop applied.
    [[nodiscard]] TBitmap Flattened() const;
    /// What an editable file or the next session keeps.
    [[nodiscard]] TEditableContent Content() const { return {fBase, fScene.Objects()}; }

    void SetTool(TEditorTool tool);
    [[nodiscard]] TEditorTool Tool() const noexcept { return fTool; }
    /// The style new objects get; a selected object is restyled to it as well (one undo step).
    [[nodiscard]] const TEditorObject& Style() const noexcept { return fStyle; }
    void SetStyle(const TEditorObject& style);
    [[nodiscard]] int Selected() const noexcept { return fSelected; }
    void Select(int index);

    void Undo();
    void Redo();
    void DeleteSelected();
    void BringForward();
    void SendBackward();
    /// Changes the width of the selected object and of new ones by `steps` pixels.
    void ChangeWidth(int steps);

    // The keyboard's way to what the mouse does.
    /// Selects the next object in drawing order (`step` 1) or the previous one (-1), starting
    /// at the first or the last; false past either end, with nothing selected.
    bool SelectNext(int step);
    /// Moves the selected object by (dx, dy) image pixels (one undo step).
    void NudgeSelected(int dx, int dy);
    /// Grows the selected object by (dx, dy) image pixels: the box's right and bottom edges, a
    /// line's end, a stroke's extent, a text's font and a step marker's size (one undo step).
    void GrowSelected(int dx, int dy);
    /// Places an object of the current tool, of a default size, at the centre of the visible
    /// part of the picture and selects it; the text tool starts a text there.
    void PlaceAtCentre();

    [[nodiscard]] double Zoom() const noexcept { return fZoom; }
    void SetZoom(double zoom);
    [[nodiscard]] bool EditingText() const noexcept { return fTextEdit != nullptr; }
    /// Ends in-place text editing: kept (`keep`) or dropped.
    void FinishText(bool keep);

    /// What the canvas shows: the scene flattened without the crop, one pixel per image pixel.
    [[nodiscard]] const QImage& View() const noexcept { return fView; }

    /// The image pixel under a position of this widget.
    [[nodiscard]] TEditorPoint ToImage(const QPointF& at) const;
    /// A widget position of the centre of an image pixel.
    [[nodiscard]] QPointF ToWidget(TEditorPoint at) const;

signals:
    /// The scene, the selection or the style changed.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TDrag {
        None,
        Drawing,
        Moving,
        Resizing,
    };

    /// Logical widget pixels per image pixel.
    [[nodiscard]] double Scale() const;
    /// A few screen pixels, in image pixels: how close a press must be to hit.
    [[nodiscard]] int Tolerance() const;
    [[nodiscard]] TEditorObject NewObject(TEditorPoint at) const;
    void StartText(TEditorPoint at, int editing);
    void Rerender();
    /// Shows fLive as it is now during a drag, redrawing only what it touched.
    void ShowLive();
    /// Copies `area` of fShown into the view.
    void CopyToView(const TEditorRect& area);
    /// Asks for a repaint of `area` and of the handles around it.
    void UpdateAround(const TEditorRect& area);
    void Resize();
    void Emit();

    TBitmap fBase;
    TEditorScene fScene;
    TEditorTool fTool = TEditorTool::Arrow;
    TEditorObject fStyle;
    int fSelected = -1;
    TDrag fDrag = TDrag::None;
    TEditorObject fLive;
    int fHandle = -1;
    TEditorPoint fPressAt;
    TEditorObject fBeforeDrag;
    double fZoom = 1.0;
    QImage fView;
    TBitmap fShown;                          // what fView shows, as flattened
    std::optional<TLiveLayers> fLayers;      // during a drag: the scene around fLive
    std::optional<TEditorObject> fLiveDrawn; // fLive as fShown holds it
    QLineEdit* fTextEdit = nullptr;
    TEditorObject fTextObject;
    int fTextIndex = -1;
    std::uint32_t fNextSeed;
};

} // namespace qv

/*
 * Shows the flattened scene at a zoom and turns mouse, wheel and in-place text input into scene
 * changes. During a drag the object lives in fLive: the press sets it up, moves alter it and
 * redraw through ShowLive, and the release writes it to the scene. Changes made without a drag go
 * to the scene first, then Rerender flattens everything anew. Both paths must leave fShown and
 * fView with the same picture, because painting reads fView while the partial redraws work on
 * fShown. fSelected and fTextIndex are positions in the scene, with -1 for none, so they must be
 * set again when objects are removed or reordered.
 */
#include "ui/editor/TEditorCanvas.h"

#include "core/editor/Flatten.h"
#include "ui/common/BitmapImage.h"
#include "ui/editor/EditorText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace qv {

namespace {

TEditorKind KindOf(TEditorTool tool) {
    switch (tool) {
    case TEditorTool::Arrow:
        return TEditorKind::Arrow;
    case TEditorTool::Line:
        return TEditorKind::Line;
    case TEditorTool::Ellipse:
        return TEditorKind::Ellipse;
    case TEditorTool::Pen:
        return TEditorKind::Pen;
    case TEditorTool::Highlighter:
        return TEditorKind::Highlighter;
    case TEditorTool::Text:
        return TEditorKind::Text;
    case TEditorTool::Step:
        return TEditorKind::Step;
    case TEditorTool::Crop:
        return TEditorKind::Crop;
    case TEditorTool::Redaction:
        return TEditorKind::Redaction;
    // Both rectangle tools end here; NewObject tells them apart through Filled.
    default:
        return TEditorKind::Rectangle;
    }
}

/// A drawn object worth keeping: a box of at least 2 x 2 pixels, a line of at least 3.
bool WorthKeeping(const TEditorObject& o) {
    // One point is enough for a freehand stroke, so a click without movement is kept.
    if (o.Kind == TEditorKind::Pen || o.Kind == TEditorKind::Highlighter) {
        return !o.Points.empty();
    }
    const TEditorPoint a = o.Points.front();
    const TEditorPoint b = o.Points.back();
    if (o.Kind == TEditorKind::Arrow || o.Kind == TEditorKind::Line) {
        // From (0, 0) to (2, 2) is about 2.83 long and is dropped; from (0, 0) to (3, 0) is kept.
        return std::hypot(b.X - a.X, b.Y - a.Y) >= 3.0;
    }
    // The points name the pixels at both ends, so a difference of 1 already spans 2 pixels.
    return std::abs(b.X - a.X) >= 1 && std::abs(b.Y - a.Y) >= 1;
}

} // namespace

// The seed starts at random and goes up by one with each redaction kept by a drag.
TEditorCanvas::TEditorCanvas(QWidget* parent)
    : QWidget(parent)
    , fNextSeed(std::random_device{}()) {
    // Moves matter only during a drag, and with tracking off Qt sends them only while a button is
    // held.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void TEditorCanvas::Open(const TBitmap& base, std::vector<TEditorObject> objects) {
    fBase = base;
    fBase.SetPixelFormat(pf24bit);
    fScene.Load(std::move(objects));
    // An index from the previous session would point into the wrong list.
    fSelected = -1;
    Resize();
    Rerender();
}

TBitmap TEditorCanvas::Flattened() const {
    return Flatten(fBase, fScene.Objects(), QtTextPainter());
}

double TEditorCanvas::Scale() const {
    // The zoom counts device pixels and Qt's coordinates are logical ones: zoom 1 on a screen with
    // a ratio of 2 gives 0.5.
    return fZoom / devicePixelRatioF();
}

int TEditorCanvas::Tolerance() const {
    // Five logical pixels in image pixels, at least 2: scale 0.5 gives 10, scale 4 gives 1.25,
    // rounded up to 2.
    return std::max(2, static_cast<int>(std::ceil(5.0 / Scale())));
}

TEditorPoint TEditorCanvas::ToImage(const QPointF& at) const {
    // A drag can leave the widget, and floor sends -0.3 to pixel -1, where a plain cast would give
    // 0.
    return {static_cast<int>(std::floor(at.x() / Scale())),
            static_cast<int>(std::floor(at.y() / Scale()))};
}

QPointF TEditorCanvas::ToWidget(TEditorPoint at) const {
    return {(at.X + 0.5) * Scale(), (at.Y + 0.5) * Scale()};
}

void TEditorCanvas::SetZoom(double zoom) {
    fZoom = std::clamp(zoom, 0.125, 16.0);
    // The edit box was placed and its font sized for the old zoom, so editing ends here rather
    // than the box being moved.
    FinishText(true);
    Resize();
    update();
    Emit();
}

void TEditorCanvas::Resize() {
    // Rounded up so that a partly covered last pixel still has room: 101 pixels at scale 0.5 need
    // 51.
    setFixedSize(static_cast<int>(std::ceil(fBase.Width() * Scale())),
                 static_cast<int>(std::ceil(fBase.Height() * Scale())));
}

void TEditorCanvas::Emit() {
    emit Changed();
}

void TEditorCanvas::SetTool(TEditorTool tool) {
    FinishText(true);
    fTool = tool;
    setCursor(tool == TEditorTool::Select ? Qt::ArrowCursor : Qt::CrossCursor);
    Emit();
}

void TEditorCanvas::Select(int index) {
    // An index outside the scene clears the selection. Undo and Redo rely on this when they pass
    // the old index back after the object count may have changed.
    fSelected = index >= 0 && static_cast<std::size_t>(index) < fScene.Count() ? index : -1;
    if (fSelected >= 0) {
        // The controls show the selected object's style, so the next change starts from it.
        const TEditorObject& o = fScene[static_cast<std::size_t>(fSelected)];
        fStyle.Color = o.Color;
        fStyle.Width = o.Width;
        fStyle.Opacity = o.Opacity;
        fStyle.FontSize = o.FontSize;
        fStyle.Backing = o.Backing;
        fStyle.Redaction = o.Redaction;
    }
    update();
    Emit();
}

void TEditorCanvas::SetStyle(const TEditorObject& style) {
    fStyle = style;
    KeepInRange(fStyle);
    if (fSelected >= 0) {
        // The restyle is done on a copy and handed over with a single Replace, so the scene sees
        // one change.
        TEditorObject o = fScene[static_cast<std::size_t>(fSelected)];
        o.Color = fStyle.Color;
        o.Width = fStyle.Width;
        o.Opacity = fStyle.Opacity;
        if (o.Kind == TEditorKind::Text) {
            o.FontSize = fStyle.FontSize;
            o.Backing = fStyle.Backing;
            // The font size decides the size of the box, so the box is measured again.
            FitTextBox(o);
        }
        if (o.Kind == TEditorKind::Redaction) {
            o.Redaction = fStyle.Redaction;
        }
        fScene.Replace(static_cast<std::size_t>(fSelected), o);
        Rerender();
    }
    Emit();
}

TEditorObject TEditorCanvas::NewObject(TEditorPoint at) const {
    // The style brings colour, width, opacity and font size; the lines below reset what belongs to
    // a single object.
    TEditorObject o = fStyle;
    o.Kind = KindOf(fTool);
    o.Filled = fTool == TEditorTool::FilledRectangle;
    o.Number = 0;
    o.Text.clear();
    // Boxes and lines start with two equal points; the drag then moves the last one.
    o.Points = {at, at};
    switch (o.Kind) {
    case TEditorKind::Pen:
    case TEditorKind::Step:
    case TEditorKind::Text:
        // Pen strokes grow by appending points, and FitTextBox adds the second corner of a text.
        o.Points = {at};
        break;
    case TEditorKind::Highlighter:
        // A marker pen: broad and yellow until restyled.
        o.Points = {at};
        // A style width of 5 becomes 14, one of 20 stays.
        o.Width = std::max(o.Width, 14);
        o.Color = RGBColor(255, 236, 0);
        break;
    case TEditorKind::Redaction:
        o.Opacity = 100;
        o.Color =
            o.Redaction == TRedactionStyle::Solid ? RGBColor(0, 0, 0) : RGBColor(128, 128, 128);
        // The seed is only read here; the release advances it once a redaction is kept, so a
        // dropped one uses none up.
        o.Seed = fNextSeed;
        break;
    default:
        break;
    }
    return o;
}

// Flattens the whole scene again, with the object being dragged or edited shown in its current
// state. Slower than ShowLive but free of assumptions about what changed, so it is the way to
// refresh after any scene change.
void TEditorCanvas::Rerender() {
    std::vector<TEditorObject> objects = fScene.Objects();
    if (fTextEdit != nullptr && fTextIndex >= 0) {
        // Erasing shifts the later indices. The lookup by fSelected below is unaffected, because a
        // press ends editing before it starts a drag and a double click clears the drag before it
        // opens the edit box.
        objects.erase(objects.begin() + fTextIndex); // the edit box shows it meanwhile
    }
    if (fDrag == TDrag::Drawing) {
        // A new object is not in the scene yet and goes on top; a moved or resized one takes its
        // own slot and so keeps its place in the stack.
        objects.push_back(fLive);
    } else if (fDrag != TDrag::None && fSelected >= 0) {
        objects[static_cast<std::size_t>(fSelected)] = fLive;
    }
    // With false the crop is not applied, so the view keeps the full picture and paintEvent can
    // shade what lies outside.
    fShown = Flatten(fBase, objects, QtTextPainter(), false);
    BitmapIntoScreenImage(fShown, fView);
    // The scene may have changed beneath a drag: its layers are made again at the next move.
    fLayers.reset();
    fLiveDrawn.reset();
    if (fDrag != TDrag::None) {
        fLiveDrawn = fLive;
    }
    update();
}

void TEditorCanvas::ShowLive() {
    // The layers are built once per drag, at its first redraw, and reused for the later moves.
    if (!fLayers) {
        std::vector<TEditorObject> objects = fScene.Objects();
        // The count before the push is the index fLive gets: with 3 objects in the scene it
        // becomes number 3.
        std::size_t index = objects.size();
        if (fDrag == TDrag::Drawing) {
            objects.push_back(fLive);
        } else if (fSelected >= 0) {
            index = static_cast<std::size_t>(fSelected);
            objects[index] = fLive;
        } else {
            Rerender();
            return;
        }
        fLayers.emplace(fBase, objects, index, QtTextPainter());
    }
    // Taken before fLiveDrawn is overwritten: the old place needs a repaint as well, or the object
    // would leave a trail on the screen.
    const TEditorRect before = fLiveDrawn ? Bounds(*fLiveDrawn) : TEditorRect{};
    // The first object is the one fShown contains now, null if it holds none yet; the second is
    // the one to show instead. The returned area is what has to be copied to the view.
    CopyToView(fLayers->Change(fShown, fLiveDrawn ? &*fLiveDrawn : nullptr, &fLive));
    fLiveDrawn = fLive;
    if (fLive.Kind == TEditorKind::Crop) {
        update(); // the shade outside the crop covers the whole canvas
        return;
    }
    UpdateAround(before);
    UpdateAround(Bounds(fLive));
}

void TEditorCanvas::CopyToView(const TEditorRect& area) {
    if (area.Empty()) {
        return;
    }
    QImage part;
    BitmapPartIntoScreenImage(fShown, QRect(area.Left, area.Top, area.Width(), area.Height()),
                              part);
    for (int y = 0; y < area.Height(); ++y) {
        // The view has four bytes per pixel. Nothing is clipped here, so the area must lie inside
        // the picture.
        std::memcpy(fView.scanLine(area.Top + y) + 4 * static_cast<std::size_t>(area.Left),
                    part.constScanLine(y), 4 * static_cast<std::size_t>(area.Width()));
    }
}

void TEditorCanvas::UpdateAround(const TEditorRect& area) {
    if (area.Empty()) {
        return;
    }
    // A handle reaches 4 pixels from its centre; the margin of 6 also covers its pen.
    const double s = Scale();
    // The handles reach a few screen pixels past the object.
    update(QRectF(area.Left * s, area.Top * s, area.Width() * s, area.Height() * s)
               .toAlignedRect()
               .adjusted(-6, -6, 6, 6));
}

void TEditorCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double s = Scale();
    // Smoothing is for shrinking only; from 100 % up the pixels keep hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, fZoom < 1.0);
    painter.drawImage(QRectF(0, 0, fView.width() * s, fView.height() * s), fView);
    const int crop = fScene.CropIndex();
    if (crop >= 0) {
        // While the crop itself is dragged the scene still has its old place, so the shade follows
        // fLive.
        const TEditorObject& o = fDrag != TDrag::None && fSelected == crop
                                     ? fLive
                                     : fScene[static_cast<std::size_t>(crop)];
        const TEditorRect b = Bounds(o);
        QPainterPath outside;
        outside.addRect(rect());
        QPainterPath inside;
        inside.addRect(QRectF(b.Left * s, b.Top * s, b.Width() * s, b.Height() * s));
        painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 110));
    }
    // A crop being drawn is not in the scene yet, so CropIndex cannot find it and it gets a dashed
    // frame of its own.
    if (fDrag == TDrag::Drawing && fLive.Kind == TEditorKind::Crop) {
        const TEditorRect b = Bounds(fLive);
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawRect(QRectF(b.Left * s, b.Top * s, b.Width() * s, b.Height() * s));
    }
    if (fSelected < 0) {
        return;
    }
    const TEditorObject& o =
        fDrag != TDrag::None ? fLive : fScene[static_cast<std::size_t>(fSelected)];
    const TEditorRect b = Bounds(o);
    painter.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
    painter.drawRect(QRectF(b.Left * s, b.Top * s, b.Width() * s, b.Height() * s));
    painter.setPen(QPen(QColor(0, 120, 215), 1));
    for (const TEditorPoint& h : Handles(o)) {
        const QPointF c = ToWidget(h);
        painter.fillRect(QRectF(c.x() - 4, c.y() - 4, 8, 8), Qt::white);
        painter.drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
    }
}

void TEditorCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Ending the text can add or remove an object and change the selection, so it comes before any
    // index is read.
    FinishText(true);
    const TEditorPoint at = ToImage(event->position());
    fPressAt = at;
    switch (fTool) {
    case TEditorTool::Select: {
        // The handles of the selected object come before the hit test, so they can be grabbed even
        // where another object lies on top.
        if (fSelected >= 0) {
            const int handle =
                HandleAt(fScene[static_cast<std::size_t>(fSelected)], at, Tolerance());
            if (handle >= 0) {
                fDrag = TDrag::Resizing;
                fHandle = handle;
                fBeforeDrag = fLive = fScene[static_cast<std::size_t>(fSelected)];
                // The picture already contains the object as it is, and ShowLive must know which
                // state to replace.
                fLiveDrawn = fLive;
                return;
            }
        }
        Select(fScene.HitTop(at, Tolerance()));
        if (fSelected >= 0) {
            fDrag = TDrag::Moving;
            fBeforeDrag = fLive = fScene[static_cast<std::size_t>(fSelected)];
            fLiveDrawn = fLive;
        }
        return;
    }
    case TEditorTool::Text: {
        const int hit = fScene.HitTop(at, Tolerance());
        const bool onText =
            hit >= 0 && fScene[static_cast<std::size_t>(hit)].Kind == TEditorKind::Text;
        StartText(at, onText ? hit : -1);
        return;
    }
    case TEditorTool::Step:
        // A step marker is complete with the press and starts no drag.
        fSelected = static_cast<int>(fScene.Add(NewObject(at)));
        Rerender();
        Emit();
        return;
    default:
        fDrag = TDrag::Drawing;
        fLive = NewObject(at);
        // Nothing of the new object is in fShown yet, and the layers must be built with it on top.
        fLayers.reset();
        fLiveDrawn.reset();
        ShowLive();
        return;
    }
}

void TEditorCanvas::mouseMoveEvent(QMouseEvent* event) {
    const TEditorPoint at = ToImage(event->position());
    switch (fDrag) {
    case TDrag::None:
        return;
    case TDrag::Drawing:
        if (fLive.Kind == TEditorKind::Pen || fLive.Kind == TEditorKind::Highlighter) {
            // Several events can fall on the same image pixel, above all at a high zoom; they add
            // no point.
            if (fLive.Points.back() != at) {
                fLive.Points.push_back(at);
            }
        } else {
            fLive.Points.back() = at;
        }
        break;
    case TDrag::Moving:
        // Each move starts from the state at the press and applies the whole distance. With a
        // press at 10 and the mouse at 13 and then 15, the shifts are 3 and 5, and they do not add
        // up to 8.
        fLive = fBeforeDrag;
        MoveBy(fLive, at.X - fPressAt.X, at.Y - fPressAt.Y);
        break;
    case TDrag::Resizing:
        fLive = fBeforeDrag;
        if (fLive.Kind == TEditorKind::Text) {
            // Text grows by its font: the box follows the letters.
            const TEditorRect before = Bounds(fBeforeDrag);
            DragHandle(fLive, fHandle, at);
            const TEditorRect after = Bounds(fLive);
            // The font grows with the height of the dragged box: size 20 with a height going from
            // 30 to 45 gives 30. The inner max prevents a division by zero.
            fLive.FontSize =
                std::max(4, fBeforeDrag.FontSize * after.Height() / std::max(1, before.Height()));
            // Only the corner is kept; FitTextBox measures the box for the new font, so the
            // dragged width has no effect.
            fLive.Points = {{after.Left, after.Top}};
            FitTextBox(fLive);
        } else {
            DragHandle(fLive, fHandle, at);
        }
        break;
    }
    ShowLive();
}

void TEditorCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || fDrag == TDrag::None) {
        return;
    }
    const TDrag drag = fDrag;
    // Cleared before any Rerender below, which would otherwise put fLive into the picture a second
    // time or in place of the scene's object.
    fDrag = TDrag::None;
    // The view already shows fLive in its place; only a dropped object is taken out of it.
    bool shown = fLiveDrawn == fLive;
    if (drag == TDrag::Drawing) {
        if (WorthKeeping(fLive)) {
            fSelected = static_cast<int>(fScene.Add(fLive));
            // The picture was drawn with fLive on top. If the scene stored it differently or below
            // another object, it must be flattened again.
            shown = shown && fScene[static_cast<std::size_t>(fSelected)] == fLive &&
                    static_cast<std::size_t>(fSelected) + 1 == fScene.Count();
            if (fLive.Kind == TEditorKind::Redaction) {
                ++fNextSeed;
            }
        } else if (shown && fLayers) {
            // Null as the new state takes the dropped object out of the picture without flattening
            // the scene.
            CopyToView(fLayers->Change(fShown, &fLive, nullptr));
        } else {
            shown = false;
        }
    } else if (fSelected >= 0) {
        fScene.Replace(static_cast<std::size_t>(fSelected), fLive);
        shown = shown && fScene[static_cast<std::size_t>(fSelected)] == fLive;
    }
    if (shown) {
        // The layers belong to the scene as it was during this drag, so the next drag must build
        // its own.
        fLayers.reset();
        fLiveDrawn.reset();
        update();
    } else {
        Rerender();
    }
    Emit();
}

void TEditorCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    const int hit = fScene.HitTop(ToImage(event->position()), Tolerance());
    if (fTool == TEditorTool::Select && hit >= 0 &&
        fScene[static_cast<std::size_t>(hit)].Kind == TEditorKind::Text) {
        // The release that follows the double click then finds no drag and returns at once.
        fDrag = TDrag::None;
        StartText({}, hit);
    }
}

void TEditorCanvas::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120. The division drops the rest, so 240 gives 2 steps and 60 gives none.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        return;
    }
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        // Each step is a factor, so two up (1.5625) and two down lead back to the same zoom unless
        // a limit was hit.
        SetZoom(fZoom * std::pow(1.25, steps));
    } else {
        ChangeWidth(steps);
    }
    event->accept();
}

void TEditorCanvas::ChangeWidth(int steps) {
    TEditorObject style = fStyle;
    // The sum is not checked here; SetStyle passes it through KeepInRange.
    style.Width += steps;
    SetStyle(style);
}

void TEditorCanvas::StartText(TEditorPoint at, int editing) {
    fTextIndex = editing;
    // Editing works on a copy; the scene keeps the old text until FinishText, which is why
    // dropping the edit needs no restoring.
    fTextObject = editing >= 0 ? fScene[static_cast<std::size_t>(editing)] : NewObject(at);
    // A new text has one point so far, and the geometry below needs the whole box.
    FitTextBox(fTextObject);
    fTextEdit = new QLineEdit(this);
    fTextEdit->setObjectName(QStringLiteral("EditText"));
    QFont font = EditorFont(fTextObject);
    // The edit box lives in logical pixels: size 20 at scale 0.5 is shown at 10.
    font.setPixelSize(std::max(4, static_cast<int>(std::lround(fTextObject.FontSize * Scale()))));
    fTextEdit->setFont(font);
    fTextEdit->setText(QString::fromStdString(fTextObject.Text));
    const TEditorRect box = Bounds(fTextObject);
    // The box is made wider than the text, at least 240, to leave room for typing.
    fTextEdit->setGeometry(static_cast<int>(box.Left * Scale()),
                           static_cast<int>(box.Top * Scale()),
                           std::max(240, static_cast<int>(box.Width() * Scale()) + 40),
                           static_cast<int>(box.Height() * Scale()) + 4);
    fTextEdit->installEventFilter(this);
    fTextEdit->show();
    fTextEdit->setFocus(Qt::OtherFocusReason);
    // Comes after fTextEdit and fTextIndex are set, so the edited object is left out of the
    // picture beneath the box.
    Rerender();
    Emit();
}

void TEditorCanvas::FinishText(bool keep) {
    if (fTextEdit == nullptr) {
        return;
    }
    QLineEdit* edit = fTextEdit;
    // Cleared before the box is hidden: losing the focus could lead back here, and the check at
    // the top then returns.
    fTextEdit = nullptr;
    edit->removeEventFilter(this);
    edit->hide();
    // The call may come from an event of the box itself, so it is deleted later; its text can
    // still be read below.
    edit->deleteLater();
    TEditorObject o = fTextObject;
    o.Text = edit->text().toStdString();
    FitTextBox(o);
    if (keep && fTextIndex >= 0) {
        // Emptying an existing text removes the object, while a new text left empty is never
        // added.
        if (o.Text.empty()) {
            fScene.Remove(static_cast<std::size_t>(fTextIndex));
            fSelected = -1;
        } else {
            fScene.Replace(static_cast<std::size_t>(fTextIndex), o);
            fSelected = fTextIndex;
        }
    } else if (keep && !o.Text.empty()) {
        fSelected = static_cast<int>(fScene.Add(o));
    }
    fTextIndex = -1;
    setFocus(Qt::OtherFocusReason);
    // With fTextEdit null the object is drawn again, also when the edit was dropped.
    Rerender();
    Emit();
}

bool TEditorCanvas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fTextEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            // Enter keeps the text and Esc drops it; neither reaches the window, where they
            // would apply or cancel the whole editor.
            FinishText(key != Qt::Key_Escape);
            return true;
        }
    }
    if (watched == fTextEdit && event->type() == QEvent::FocusOut) {
        // Losing the focus keeps the text, as Enter does.
        FinishText(true);
    }
    return QWidget::eventFilter(watched, event);
}

void TEditorCanvas::Undo() {
    // An open text goes into the scene first, so the undo acts on a finished state.
    FinishText(true);
    fScene.Undo();
    // The old index may be past the end now or name an object with another style; Select checks it
    // and reloads the style.
    Select(fSelected);
    Rerender();
}

void TEditorCanvas::Redo() {
    FinishText(true);
    fScene.Redo();
    Select(fSelected);
    Rerender();
}

void TEditorCanvas::DeleteSelected() {
    if (fSelected < 0) {
        return;
    }
    fScene.Remove(static_cast<std::size_t>(fSelected));
    // After the removal the same index would name a different object or none.
    fSelected = -1;
    Rerender();
    Emit();
}

void TEditorCanvas::BringForward() {
    if (fSelected >= 0) {
        // The scene returns the object's new index, so the selection stays with the object and not
        // with its old position.
        fSelected = static_cast<int>(fScene.BringForward(static_cast<std::size_t>(fSelected)));
        Rerender();
        Emit();
    }
}

void TEditorCanvas::SendBackward() {
    if (fSelected >= 0) {
        fSelected = static_cast<int>(fScene.SendBackward(static_cast<std::size_t>(fSelected)));
        Rerender();
        Emit();
    }
}

} // namespace qv

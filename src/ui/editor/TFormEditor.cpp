/*
 * Builds the annotation window around a TEditorCanvas, which holds the drawing, the tool, the
 * style and the zoom. Buttons and shortcuts call the canvas, its Changed signal runs
 * RefreshControls, and that copies the canvas state back into the controls. Edits in the spin and
 * combo boxes travel the other way through StyleChanged, and fRefreshing keeps the two directions
 * from feeding each other. Open loads a picture after construction. The apply, copy and save
 * handlers finish open text before they read the result, so what is being typed is settled first.
 */
#include "ui/editor/TFormEditor.h"

#include "core/base/FileIO.h"
#include "core/image/PictureFile.h"
#include "ui/common/BindHandler.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/SavePicture.h"
#include "ui/common/WindowPlacement.h"
#include "ui/editor/EditorText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// One row per tool, read twice: BuildControls makes a button from it and BindKeys a one-letter
// shortcut. A new tool therefore needs just one row here, with a Key no other row uses, since Qt
// treats two equal shortcuts in one window as ambiguous and triggers neither normally. Tip repeats
// the key as text, so the two have to be changed together.
struct TToolEntry {
    const char* Name;
    const char* Caption;
    const char* Tip;
    TEditorTool Tool;
    char Key;
};

// clang-format off
const TToolEntry ToolEntries[] = {
    {"ToolSelect",      "Select",  "Select, move, resize by the handles, restyle (S)", TEditorTool::Select,          'S'},
    {"ToolArrow",       "Arrow",   "Arrow (A)",                                        TEditorTool::Arrow,           'A'},
    {"ToolLine",        "Line",    "Line (L)",                                         TEditorTool::Line,            'L'},
    {"ToolRectangle",   "Box",     "Rectangle outline (R)",                            TEditorTool::Rectangle,       'R'},
    {"ToolFilled",      "Filled",  "Filled rectangle (F)",                             TEditorTool::FilledRectangle, 'F'},
    {"ToolEllipse",     "Ellipse", "Ellipse (E)",                                      TEditorTool::Ellipse,         'E'},
    {"ToolPen",         "Pen",     "Freehand pen (P)",                                 TEditorTool::Pen,             'P'},
    {"ToolHighlighter", "Marker",  "Highlighter (H)",                                  TEditorTool::Highlighter,     'H'},
    {"ToolText",        "Text",    "Text: click to type, Enter to finish (T)",         TEditorTool::Text,            'T'},
    {"ToolStep",        "Step",    "Numbered step marker (N)",                         TEditorTool::Step,            'N'},
    {"ToolCrop",        "Crop",    "Crop (C)",                                         TEditorTool::Crop,            'C'},
    {"ToolRedact",      "Redact",  "Redaction: covers what is beneath for good (X)",   TEditorTool::Redaction,       'X'},
};
// clang-format on

const char* const SaveFilter = "Joint Photographic Expert Group (*.jpg)|*.jpg|Portable Network "
                               "Graphics (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp";
// A single format, because ButtonSaveEditableClick encodes PNG whatever name is chosen.
const char* const EditableFilter = "Editable picture (*.png)|*.png";

// The editor's two save dialogs: PNG proposed first, as a marked-up screenshot keeps its edges.
TFileDialogSpec PngFirstRequest(const QString& title, const char* filter) {
    TFileDialogSpec request;
    request.Title = title;
    request.Filter = QString::fromLatin1(filter);
    request.DefaultExtension = QStringLiteral("png");
    request.FileName = "screenshot";
    request.PromptOverwrite = true;
    return request;
}

// The result is fully opaque, as the three-value QColor constructor sets alpha to 255. Opacity is
// a separate field of the style.
QColor ColorOf(TColor color) {
    const TColorBytes c = SplitColor(color);
    return {c.Red, c.Green, c.Blue};
}

// Cancel is also the default button, so pressing Enter by reflex keeps the work. Any answer other
// than Discard counts as no.
bool AskDiscard(QWidget* parent) {
    return QMessageBox::question(parent, QStringLiteral("Annotate"),
                                 QStringLiteral("Discard the changes to the picture?"),
                                 QMessageBox::Discard | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Discard;
}

// The button belongs to parent through Qt's object tree and is never deleted by hand. NoFocus
// means that a click leaves the keyboard with the canvas; a caller that wants Tab access sets
// another policy afterwards, as ButtonColor does.
QToolButton* SmallButton(QWidget* parent, const char* name, const char* caption,
                         const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QString::fromLatin1(caption));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// BuildControls has to run first because it creates Canvas, which the connection and SetTool below
// dereference. The services are held by reference and must outlive the form.
TFormEditor::TFormEditor(IUiServices& services, TApply apply, QWidget* parent)
    : QDialog(parent)
    , ConfirmDiscard(AskDiscard)
    , fServices(services)
    , fApply(std::move(apply)) {
    BuildControls();
    BindKeys();
    connect(Canvas, &TEditorCanvas::Changed, this, [this] { RefreshControls(); });
    Canvas->SetTool(TEditorTool::Arrow);
}

// Lays out four rows from top to bottom: tools, style controls, the scrolled canvas and the
// actions. Canvas stays null until the third row, so nothing that runs earlier may reach a handler
// that uses it. The lambdas connected before then are harmless because they read Canvas only when
// clicked.
void TFormEditor::BuildControls() {
    setWindowTitle(QStringLiteral("Annotate and Redact"));
    setObjectName(QStringLiteral("FormEditor"));
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    for (const TToolEntry& entry : ToolEntries) {
        QToolButton* button =
            SmallButton(this, entry.Name, entry.Caption, QString::fromLatin1(entry.Tip));
        button->setCheckable(true);
        connect(button, &QToolButton::clicked, this,
                [this, tool = entry.Tool] { Canvas->SetTool(tool); });
        ToolButtons[entry.Tool] = button;
        tools->addWidget(button);
    }
    tools->addStretch();
    layout->addLayout(tools);

    auto* style = new QHBoxLayout;
    ButtonColor = SmallButton(this, "ButtonColor", "Colour...", QStringLiteral("Colour"));
    // The style controls are reached with Tab after the last object (Space opens the colours),
    // so restyling needs no mouse either.
    ButtonColor->setFocusPolicy(Qt::TabFocus);
    BindHandler(ButtonColor, &QToolButton::clicked, this, &TFormEditor::ButtonColorClick,
                fServices);
    style->addWidget(ButtonColor);
    // Adds a caption and a spin box to the style row and returns the box. It captures the local
    // layout by reference, so it can be used only inside this method.
    auto spin = [&](const char* name, const char* label, int low, int high, const char* tip) {
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(low, high);
        box->setToolTip(QString::fromLatin1(tip));
        box->setFocusPolicy(Qt::StrongFocus);
        style->addWidget(caption);
        style->addWidget(box);
        // The connection has to follow setRange. A new spin box holds 0, so a range starting at 1
        // moves it to 1 and emits valueChanged, which would run StyleChanged while Canvas is still
        // null.
        connect(box, &QSpinBox::valueChanged, this, [this] { StyleChanged(); });
        return box;
    };
    SpinWidth = spin("SpinWidth", "Width", 1, MaxEditorWidth,
                     "Stroke width in pixels (mouse wheel, [ and ])");
    SpinOpacity = spin("SpinOpacity", "Opacity %", 1, 100, "Opacity");
    SpinFontSize = spin("SpinFontSize", "Font", 4, MaxEditorFontSize, "Text size in pixels");
    ComboBacking = new QComboBox(this);
    ComboBacking->setObjectName(QStringLiteral("ComboBacking"));
    // The order of these items must match the numeric values of TTextBacking, because
    // RefreshControls and StyleChanged cast directly between index and enumerator.
    ComboBacking->addItems({QStringLiteral("Outlined text"), QStringLiteral("Text on a box")});
    ComboBacking->setFocusPolicy(Qt::StrongFocus);
    style->addWidget(ComboBacking);
    LabelRedaction = new QLabel(QStringLiteral("Redaction"), this);
    style->addWidget(LabelRedaction);
    ComboRedaction = new QComboBox(this);
    ComboRedaction->setObjectName(QStringLiteral("ComboRedaction"));
    // The same index rule applies here with TRedactionStyle: inserting or reordering an item
    // without changing the enum would select a different redaction from the one named.
    ComboRedaction->addItems({QStringLiteral("Solid"), QStringLiteral("Mosaic"),
                              QStringLiteral("Blur (a look only: hides nothing)")});
    ComboRedaction->setToolTip(
        QStringLiteral("Solid and Mosaic take nothing from the pixels beneath. A blur can be "
                       "reversed: use it for looks, never to hide anything."));
    ComboRedaction->setFocusPolicy(Qt::StrongFocus);
    style->addWidget(ComboRedaction);
    // Filling an empty combo box moves its index from -1 to 0 and emits currentIndexChanged.
    // Connecting after addItems keeps that signal away from StyleChanged, which needs Canvas.
    for (QComboBox* combo : {ComboBacking, ComboRedaction}) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { StyleChanged(); });
    }
    style->addSpacing(12);
    ButtonUndo = SmallButton(this, "ButtonUndo", "Undo", QStringLiteral("Undo (Ctrl+Z)"));
    ButtonRedo =
        SmallButton(this, "ButtonRedo", "Redo", QStringLiteral("Redo (Ctrl+Shift+Z, Ctrl+Y)"));
    ButtonDelete = SmallButton(this, "ButtonDelete", "Delete", QStringLiteral("Delete (Del)"));
    ButtonForward =
        SmallButton(this, "ButtonForward", "Forward", QStringLiteral("Bring forward (Page Up)"));
    ButtonBackward =
        SmallButton(this, "ButtonBackward", "Back", QStringLiteral("Send back (Page Down)"));
    for (QToolButton* b : {ButtonUndo, ButtonRedo, ButtonDelete, ButtonForward, ButtonBackward}) {
        style->addWidget(b);
    }
    connect(ButtonUndo, &QToolButton::clicked, this, [this] { Canvas->Undo(); });
    connect(ButtonRedo, &QToolButton::clicked, this, [this] { Canvas->Redo(); });
    connect(ButtonDelete, &QToolButton::clicked, this, [this] { Canvas->DeleteSelected(); });
    connect(ButtonForward, &QToolButton::clicked, this, [this] { Canvas->BringForward(); });
    connect(ButtonBackward, &QToolButton::clicked, this, [this] { Canvas->SendBackward(); });
    style->addStretch();
    LabelZoom = new QLabel(this);
    LabelZoom->setToolTip(QStringLiteral("Zoom: Ctrl+wheel, Ctrl++, Ctrl+-, Ctrl+0"));
    style->addWidget(LabelZoom);
    layout->addLayout(style);

    // Created without a parent because setWidget below hands ownership to the scroll area.
    Canvas = new TEditorCanvas;
    Canvas->setObjectName(QStringLiteral("Canvas"));
    ScrollBoxImage = new QScrollArea(this);
    ScrollBoxImage->setWidget(Canvas);
    ScrollBoxImage->setAlignment(Qt::AlignCenter);
    ScrollBoxImage->setFocusPolicy(Qt::NoFocus);
    // The stretch factor of 1 gives this row the spare height when the window grows; the other
    // rows have none.
    layout->addWidget(ScrollBoxImage, 1);

    auto* actions = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption, const char* tip,
                      void (TFormEditor::*handler)()) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(tip));
        // Push buttons in a QDialog are auto-default, which would let Enter click one of them.
        // Turning that off leaves Enter to keyPressEvent, which applies the picture.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        BindHandler(b, &QPushButton::clicked, this, handler, fServices);
        actions->addWidget(b);
        return b;
    };
    ButtonCopy = button("ButtonCopy", "Copy", "Copy the finished picture (Ctrl+C)",
                        &TFormEditor::ButtonCopyClick);
    ButtonSave = button("ButtonSave", "Save...", "Save the finished picture (Ctrl+S)",
                        &TFormEditor::ButtonSaveClick);
    ButtonSaveEditable = button("ButtonSaveEditable", "Save editable...",
                                "Save a PNG that reopens with every object editable (Ctrl+Shift+S)",
                                &TFormEditor::ButtonSaveEditableClick);
    actions->addStretch();
    ButtonApply = button("ButtonApply", "Apply", "Hand the picture to the main window (Enter)",
                         &TFormEditor::ButtonApplyClick);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setToolTip(QStringLiteral("Close without applying (Esc)"));
    ButtonCancel->setAutoDefault(false);
    ButtonCancel->setFocusPolicy(Qt::NoFocus);
    // Uses the same reject() override as Esc, so a click during text entry ends the text first and
    // leaves the window open.
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
    actions->addWidget(ButtonCancel);
    layout->addLayout(actions);
}

// Registers a shortcut that works wherever the focus is in this window. The action is copied into
// the connection, so callers may pass a temporary lambda, and it runs through RunGuarded with the
// form as parent. The shortcut is a child of the form and dies with it.
void TFormEditor::Key(const QKeySequence& keys, const std::function<void()>& action) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this,
            [this, action] { RunGuarded(fServices, this, action); });
}

void TFormEditor::BindKeys() {
    for (const TToolEntry& entry : ToolEntries) {
        // A sequence of one letter, such as "S", matches the key pressed without Shift.
        Key(QKeySequence(QString(QLatin1Char(entry.Key))),
            [this, tool = entry.Tool] { Canvas->SetTool(tool); });
    }
    Key(QKeySequence::Undo, [this] { Canvas->Undo(); });
    Key(QKeySequence(QStringLiteral("Ctrl+Shift+Z")), [this] { Canvas->Redo(); });
    Key(QKeySequence(QStringLiteral("Ctrl+Y")), [this] { Canvas->Redo(); });
    Key(QKeySequence(QStringLiteral("Ctrl+C")), [this] { ButtonCopyClick(); });
    Key(QKeySequence(QStringLiteral("Ctrl+S")), [this] { ButtonSaveClick(); });
    Key(QKeySequence(QStringLiteral("Ctrl+Shift+S")), [this] { ButtonSaveEditableClick(); });
    Key(QKeySequence(Qt::Key_Delete), [this] { Canvas->DeleteSelected(); });
    Key(QKeySequence(Qt::Key_PageUp), [this] { Canvas->BringForward(); });
    Key(QKeySequence(Qt::Key_PageDown), [this] { Canvas->SendBackward(); });
    Key(QKeySequence(QStringLiteral("]")), [this] { Canvas->ChangeWidth(1); });
    Key(QKeySequence(QStringLiteral("[")), [this] { Canvas->ChangeWidth(-1); });
    Key(QKeySequence(QStringLiteral("Ctrl++")), [this] { Canvas->SetZoom(Canvas->Zoom() * 1.25); });
    // On many layouts plus is Shift and the equals key, so this second binding lets the same key
    // zoom in without Shift. One step takes 1.0 to 1.25, and Ctrl+- divides by the same factor to
    // step back.
    Key(QKeySequence(QStringLiteral("Ctrl+=")), [this] { Canvas->SetZoom(Canvas->Zoom() * 1.25); });
    Key(QKeySequence(QStringLiteral("Ctrl+-")), [this] { Canvas->SetZoom(Canvas->Zoom() / 1.25); });
    Key(QKeySequence(QStringLiteral("Ctrl+0")), [this] { Canvas->SetZoom(1.0); });
}

// Loads the canvas first, then picks the zoom, then the window size, then the position. Each step
// reads the outcome of the one before, so the order matters.
void TFormEditor::Open(const TBitmap& base, std::vector<TEditorObject> objects) {
    Canvas->Open(base, std::move(objects));
    // Large pictures open zoomed out to fit the screen; the rest at 100 %.
    const QRect screen = (parentWidget() != nullptr ? parentWidget()->screen() : this->screen())
                             ->availableGeometry();
    // The screen size is in logical pixels and the picture in device pixels, so the ratio brings
    // them to one unit.
    const double dpr = devicePixelRatioF();
    // The 80 and 160 leave room for the window's own parts, the inner max prevents division by
    // zero, and the 1.0 stops small pictures from being enlarged. For a 4000 x 2000 picture, a
    // 1920 x 1040 area and a ratio of 1, the candidates are 1840 / 4000 = 0.46 and 880 / 2000 =
    // 0.44, so fit is 0.44.
    const double fit = std::min({1.0, (screen.width() - 80) * dpr / std::max(1, base.Width()),
                                 (screen.height() - 160) * dpr / std::max(1, base.Height())});
    if (fit < 1.0) {
        Canvas->SetZoom(fit);
    }
    // Reads the canvas size after any zoom change. A canvas 300 wide asks for 340 and is raised to
    // 640, while one 1760 wide gets 1800; the upper bounds keep the window 40 short of the screen,
    // beyond which the scroll area takes over.
    resize(std::clamp(Canvas->width() + 40, 640, screen.width() - 40),
           std::clamp(Canvas->height() + 120, 360, screen.height() - 40));
    CentreOnScreenOf(*this, parentWidget());
    Canvas->setFocus(Qt::OtherFocusReason);
    RefreshControls();
}

// Setting a control emits the same signal as a user's edit, so fRefreshing stays true throughout.
// Without it the first setValue would run StyleChanged with the other controls still showing old
// values: moving from width 8, opacity 100 to an object with 3 and 50 would write 3 and 100 into
// the canvas.
void TFormEditor::RefreshControls() {
    fRefreshing = true;
    for (auto& [tool, button] : ToolButtons) {
        // The buttons are checkable but not in an exclusive group, so this loop is what leaves
        // only the current tool checked.
        button->setChecked(tool == Canvas->Tool());
    }
    const TEditorObject& style = Canvas->Style();
    SpinWidth->setValue(style.Width);
    SpinOpacity->setValue(style.Opacity);
    SpinFontSize->setValue(style.FontSize);
    ComboBacking->setCurrentIndex(static_cast<int>(style.Backing));
    ComboRedaction->setCurrentIndex(static_cast<int>(style.Redaction));
    const QColor colour = ColorOf(style.Color);
    // Shows the colour as a stripe on the button's left edge. name() gives the #rrggbb form that
    // style sheets accept, for example #ff0000 for pure red.
    ButtonColor->setStyleSheet(
        QStringLiteral("QToolButton { border-left: 10px solid %1; }").arg(colour.name()));
    ButtonUndo->setEnabled(Canvas->Scene().CanUndo());
    ButtonRedo->setEnabled(Canvas->Scene().CanRedo());
    // A negative index means that no object is selected, while 0 is a valid selection.
    const bool selected = Canvas->Selected() >= 0;
    for (QToolButton* b : {ButtonDelete, ButtonForward, ButtonBackward}) {
        b->setEnabled(selected);
    }
    // Rounds to whole percent, so a zoom of 0.446 reads 45 %.
    LabelZoom->setText(QStringLiteral("%1 %").arg(std::lround(Canvas->Zoom() * 100)));
    fRefreshing = false;
}

// Runs on a change in any spin or combo box and sends all five values at once. It begins with a
// copy of the canvas style so that fields without a control here, such as Color, keep their
// values.
void TFormEditor::StyleChanged() {
    if (fRefreshing) {
        return;
    }
    TEditorObject style = Canvas->Style();
    style.Width = SpinWidth->value();
    style.Opacity = SpinOpacity->value();
    style.FontSize = SpinFontSize->value();
    style.Backing = static_cast<TTextBacking>(ComboBacking->currentIndex());
    style.Redaction = static_cast<TRedactionStyle>(ComboRedaction->currentIndex());
    Canvas->SetStyle(style);
}

// An empty result from the chooser leaves the style alone. The style is copied after the dialog
// closes and only Color is replaced; alpha from the chooser is dropped, as opacity has its own
// control.
void TFormEditor::ButtonColorClick() {
    const auto chosen = fServices.ChooseColor(this, ColorOf(Canvas->Style().Color));
    if (!chosen) {
        return;
    }
    TEditorObject style = Canvas->Style();
    style.Color = RGBColor(static_cast<std::uint8_t>(chosen->red()),
                           static_cast<std::uint8_t>(chosen->green()),
                           static_cast<std::uint8_t>(chosen->blue()));
    Canvas->SetStyle(style);
}

// Hands over both the flattened picture and the editable content, then closes. accept() comes
// last, so an exception from the callback leaves the window open with the work still in it.
void TFormEditor::ButtonApplyClick() {
    Canvas->FinishText(true);
    fApply(Canvas->Flattened(), Canvas->Content());
    accept();
}

// Leaves the window open, so copying can be repeated while editing goes on. A false return from
// the clipboard call is reported to the user.
void TFormEditor::ButtonCopyClick() {
    Canvas->FinishText(true);
    if (!fServices.SetClipboardImage(BitmapToQImage(Canvas->Flattened()))) {
        fServices.ShowMessage(this, TMessageKind::Error, QStringLiteral("Cannot open clipboard"));
    }
}

// Text is finished before the file dialog opens, so it stays finished even when the user cancels
// the dialog.
void TFormEditor::ButtonSaveClick() {
    Canvas->FinishText(true);
    const auto choice =
        fServices.SaveFile(this, PngFirstRequest(QStringLiteral(" Save Image "), SaveFilter));
    if (!choice) {
        return;
    }
    SaveAsChosen(Canvas->Flattened(), *choice);
}

// Encodes the canvas content rather than the flattened picture, which is what keeps the objects
// editable on reopening.
void TFormEditor::ButtonSaveEditableClick() {
    Canvas->FinishText(true);
    const auto choice = fServices.SaveFile(
        this, PngFirstRequest(QStringLiteral(" Save Editable Image "), EditableFilter));
    if (!choice) {
        return;
    }
    WriteFileAtomically(choice->Path, EncodeEditablePng(Canvas->Content(), QtTextPainter()));
}

// Reached from Cancel, from Esc and, through QDialog, from the window's close button. It backs out
// one level at a time: open text is ended first, and only a later call can close the window. An
// unmodified scene closes without a question.
void TFormEditor::reject() {
    if (Canvas->EditingText()) {
        Canvas->FinishText(false);
        return;
    }
    if (Canvas->Scene().Modified() && !ConfirmDiscard(this)) {
        return;
    }
    QDialog::reject();
}

// Sees Enter only if the focused control has not consumed it. Key_Return is the main key and
// Key_Enter the one on the keypad. Other keys must go on to QDialog, which turns Esc into
// reject().
void TFormEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        RunGuarded(fServices, this, [this] { ButtonApplyClick(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace qv

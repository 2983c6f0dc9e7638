// The annotation editor: a modal window that draws arrows, lines, boxes, ellipses, pen and
// highlighter strokes, text, numbered steps, a crop and redactions over a copy of the current
// image, every object editable until the window closes. Apply hands the flattened picture to the
// main window; Cancel discards it (asking first when something changed).
#pragma once

#include "core/editor/EditableFile.h"
#include "core/image/TBitmap.h"
#include "ui/common/TUiServices.h"
#include "ui/editor/TEditorCanvas.h"

#include <QDialog>

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace qv {

class TFormEditor : public QDialog {
    Q_OBJECT
public:
    /// Receives the flattened result and what the next session reopens, when the user applies.
    using TApply = std::function<void(TBitmap flattened, TEditableContent session)>;
    /// Asked before changes are thrown away; true to throw them away.
    using TConfirmDiscard = std::function<bool(QWidget* parent)>;

    TFormEditor(IUiServices& services, TApply apply, QWidget* parent = nullptr);

    /// Starts on a copy of `base` with `objects` (those of an editable file or of the last
    /// session on the same picture).
    void Open(const TBitmap& base, std::vector<TEditorObject> objects = {});

    // --- Handlers ----------------------------------------------------------------------------
    void ButtonApplyClick();
    void ButtonCopyClick();
    void ButtonSaveClick();
    void ButtonSaveEditableClick();
    void ButtonColorClick();
    void reject() override;

    // --- Controls ----------------------------------------------------------------------------
    TEditorCanvas* Canvas = nullptr;
    QScrollArea* ScrollBoxImage = nullptr;
    std::map<TEditorTool, QToolButton*> ToolButtons;
    QToolButton* ButtonColor = nullptr;
    QSpinBox* SpinWidth = nullptr;
    QSpinBox* SpinOpacity = nullptr;
    QSpinBox* SpinFontSize = nullptr;
    QComboBox* ComboBacking = nullptr;
    QComboBox* ComboRedaction = nullptr;
    QLabel* LabelRedaction = nullptr;
    QToolButton* ButtonUndo = nullptr;
    QToolButton* ButtonRedo = nullptr;
    QToolButton* ButtonDelete = nullptr;
    QToolButton* ButtonForward = nullptr;
    QToolButton* ButtonBackward = nullptr;
    QLabel* LabelZoom = nullptr;
    QPushButton* ButtonApply = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonCopy = nullptr;
    QPushButton* ButtonSave = nullptr;
    QPushButton* ButtonSaveEditable = nullptr;

    /// Asks "Discard the changes?"; tests answer it.
    TConfirmDiscard ConfirmDiscard;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void BindKeys();
    /// The controls follow the canvas: the tool, the selected object's style, undo and zoom.
    void RefreshControls();
    /// The style controls' values into the canvas.
    void StyleChanged();
    void Key(const QKeySequence& keys, const std::function<void()>& action);

    IUiServices& fServices;
    TApply fApply;
    bool fRefreshing = false;
};

} // namespace qv

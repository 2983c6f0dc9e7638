/*
 * Builds a fixed-size dialog of text labels and one button, all placed by pixel coordinates
 * instead of layouts. The constructor does all the work, and afterwards only a click on the button
 * is handled, which accepts the dialog. The labels and the button are children of the dialog and
 * are deleted with it.
 */
#include "ui/app/TFormInfo.h"

#include "ui/common/ProgramFont.h"

#include <QLabel>
#include <QPushButton>

namespace qv {

namespace {

// The same serif fallbacks follow whichever family is asked for, so the button's font names them
// too.
QFont Face(const char* family, int pixels) {
    return PixelFont(
        {QString::fromLatin1(family), QStringLiteral("DejaVu Serif"), QStringLiteral("Serif")},
        pixels);
}

} // namespace

TFormInfo::TFormInfo(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral(" Screen Capture Instruction"));
    setFont(ProgramFont());
    setFixedSize(605, 279);
    setAutoFillBackground(true);
    QPalette cream = palette();
    cream.setColor(QPalette::Window, QColor(255, 251, 240));
    setPalette(cream);
    const struct {
        int Top;
        int Width;
        const char* Text;
    } paragraphs[] = {
        {8, 585,
         "This application captures a rectangular region of the screen without having to trace a "
         "rectangle with the mouse pointer as in other screen capture programs. This application "
         "is "
         "essentially a cookie cutter for capturing a section of the screen."},
        {95, 545,
         "Configure the initial settings on the right-side panel. A stained-glass effect can be "
         "applied "
         "if desired. "},
        {160, 583,
         "Click the start button and a sniper window appears. Move it and resize it as desired. "
         "When "
         "ready, click the button in the upper-left corner with a camera glyph. The screen capture "
         "appears in the main form for optional editing. Save the image or copy it.  "},
    };
    for (const auto& paragraph : paragraphs) {
        auto* label = new QLabel(QString::fromLatin1(paragraph.Text), this);
        label->setFont(Face("Palatino Linotype", 16));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // No layout moves anything: the last label ends at 160 + 80 = 240, just above the button
        // at 246, so longer texts need new numbers here.
        label->setGeometry(8, paragraph.Top, paragraph.Width, 80);
    }
    auto* ok = new QPushButton(QStringLiteral("- OK -"), this);
    ok->setGeometry(273, 246, 75, 25);
    ok->setFont(Face("Verdana", 11));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (parent != nullptr) {
        // rect().center() is (302, 139) for 605 by 279, which lays centre on centre when the
        // parent is a top-level window.
        move(parent->geometry().center() - rect().center());
    }
}

} // namespace qv

/*
 * Fills the About dialog completely on construction: picture and OK button on the left, rolling
 * credits on the right. The constructor hands the text from CreditLines to the scroller and starts
 * it, so the box needs no further call before it is shown. The widgets are children of the dialog
 * and are deleted with it.
 */
#include "ui/app/TAboutBox.h"

#include "core/app/Placeholder.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/ProgramFont.h"
#include "ui/common/WindowPlacement.h"
#include "ui/widgets/TScrollingCredits.h"

#include <QLabel>
#include <QPushButton>

namespace qv {

// The version number in the first line is written out again in the window title below, so the two
// have to change together.
QStringList TAboutBox::CreditLines() {
    return {
        "&b&u Quorvane   version 5.0.3",
        "Copyright \u00A9 the Quorvane team",
        "&bThe Quorvane team",
        "",
        "",
        "&c255,255,0;This is a simple screen capture utility",
        "&c255,255,0;with a few extra visual effects.",
        "",
        "&c0,255,255;Additional effects may be added later.",
        "",
        "",
        "&c221,221,102;The picture beside this roll is a lake",
        "&c221,221,102;at sunset, drawn by the program itself.",
        "",
        "",
        "&b&c51,221,51;Credits:",
        "&c102,221,102;Twofish block cipher",
        "Bruce Schneier and colleagues",
        "&c204,204,204;www.schneier.com/academic/twofish/",
        "",
        "&c102,221,102;PNG support",
        "The libpng and zlib authors",
        "&c204,204,204;www.libpng.org",
        "",
        "&c102,221,102;JPEG support",
        "The Independent JPEG Group and libjpeg-turbo",
        "&c204,204,204;libjpeg-turbo.org",
        "",
        "&c102,221,102;User interface toolkit",
        "The Qt Project",
        "&c204,204,204;www.qt.io",
        "",
        "",
        "&b&c153,204,255;Greetings:",
        "To everyone who sends in ideas and bug reports.",
        "To the people who test every release.",
    };
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("  About Quorvane  version 5.0.3"));
    setFont(ProgramFont());
    // The sizes add up by hand: 184 + 282 + 8 = 474 across and 184 + 25 + 8 = 217 down, so moving
    // one widget means redoing the sum.
    setFixedSize(474, 217);
    auto* picture = new QLabel(this);
    picture->setGeometry(8, 8, 170, 170);
    // Scaling by expanding fills the square without distortion: a 400 x 200 picture would become
    // 340 x 170, and the label clips the excess.
    picture->setPixmap(
        QPixmap::fromImage(BitmapToQImage(MakePlaceholderPicture()))
            .scaled(170, 170, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    auto* ok = new QPushButton(QStringLiteral("- OK -"), this);
    ok->setGeometry(8, 184, 170, 25);
    ok->setFont(PixelFont({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")}, 13));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ScrollingCredits1 = new TScrollingCredits(this);
    ScrollingCredits1->setGeometry(184, 8, 282, 201);
    ScrollingCredits1->setFont(ProgramFont());
    // The text and interval are in place before the animation is switched on.
    ScrollingCredits1->SetCredits(CreditLines());
    ScrollingCredits1->SetInterval(50);
    ScrollingCredits1->SetAnimate(true);
    CentreOnScreenOf(*this, parent);
}

} // namespace qv

/*
 * Builds a small tool window that edits seven effect amounts and two colours and hands them back
 * on request. Constant table rows tie a caption to a dialog member and a settings field, so
 * loading in the constructor and storing in StoreInto follow the same pairing. The constructor
 * only reads the settings it is given; edits live in the widgets until StoreInto copies them out.
 * Clicks on a colour panel go through ChooseInto, which asks the UI services for a colour and
 * leaves the answer in the panel.
 */
#include "ui/effects/UConfigImgEff.h"

#include "ui/common/Place.h"
#include "ui/common/ProgramFont.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>

namespace qv {

namespace {

QLabel* Caption(QWidget* parent, const char* text, int left, int top) {
    auto* label = Place<QLabel>(parent, left, top, 54, 21);
    label->setText(QString::fromLatin1(text));
    return label;
}

/// An amount box: its caption, the dialog's member and the setting it edits.
struct TAmountBox {
    const char* Caption;
    // Pointers to members let one constant row serve whichever dialog and settings object it is
    // applied to, with ->* and .* at the point of use.
    TRangeSpinEdit* TFormImgEffConf::*Box;
    std::int32_t TSettings::*Setting;
};

// The six boxes of the column, top to bottom, then Threshold's box in the frame below them.
// clang-format off
constexpr TAmountBox ColumnBoxes[] = {
    {"Sepia",     &TFormImgEffConf::SpinEditSepia,  &TSettings::sepia_depth},
    {"Purple",    &TFormImgEffConf::SpinEditPurple, &TSettings::purple_depth},
    {"Posterize", &TFormImgEffConf::SpinEditPoster, &TSettings::posterize_amt},
    {"Solarize",  &TFormImgEffConf::SpinEditSolar,  &TSettings::solarize_amt},
    {"Relief",    &TFormImgEffConf::SpinEditRelief, &TSettings::relief_amt},
    {"Emboss",    &TFormImgEffConf::SpinEditEmboss, &TSettings::emboss_amt},
};
constexpr TAmountBox ThresholdBox =
    {"Threshold", &TFormImgEffConf::SpinEditThr,    &TSettings::threshold_amt};
// clang-format on

/// A box with the setting's range from the key table, showing its value (clamped to the range).
TRangeSpinEdit* AmountBox(const TAmountBox& box, const TSettings& settings, QWidget* parent) {
    // value() relies on the key table holding bounds for this setting, so a new row in the tables
    // above needs bounds there too.
    const TSettingBounds bounds = SettingKeyOf(box.Setting).Bounds.value();
    auto* edit = new TRangeSpinEdit(bounds.Minimum, bounds.Maximum, parent);
    edit->setValue(settings.*box.Setting);
    return edit;
}

} // namespace

QColor ToQColor(TColor color) {
    // Red is the lowest byte: $000080FF becomes red 255, green 128, blue 0, and the QColor is
    // opaque.
    const TColorBytes bytes = SplitColor(color);
    return QColor(bytes.Red, bytes.Green, bytes.Blue);
}

TColor ToTColor(const QColor& color) {
    // The colour may be held in another model such as HSV, so it is converted once; its alpha is
    // dropped.
    const QColor rgb = color.toRgb();
    return RGBColor(static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
                    static_cast<std::uint8_t>(rgb.blue()));
}

TColorPanel::TColorPanel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // A child label normally leaves its background unpainted, so without this the Window colour
    // set by SetColor would not show.
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
}

void TColorPanel::SetColor(TColor color) {
    fColor = color;
    // Lightness lies midway between the largest and smallest channel: (200, 40, 0) gives 100,
    // below 128, so its caption turns white.
    const QColor fill = ToQColor(color);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, fill);
    // The caption stays readable on any colour.
    colors.setColor(QPalette::WindowText, fill.lightness() < 128 ? Qt::white : Qt::black);
    setPalette(colors);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // Testing the position lets the user drag off the panel to abandon a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

TFormImgEffConf::TFormImgEffConf(const TSettings& settings, IUiServices& services, QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , fServices(services) {
    setWindowTitle(QStringLiteral("Image Effects"));
    setFont(ProgramFont());
    setFixedSize(121, 325);
    auto* heading = Place<QLabel>(this, 8, 4, 109, 16);
    heading->setText(QStringLiteral("Depth or Amount"));
    QFont underlined = heading->font();
    underlined.setUnderline(true);
    heading->setFont(underlined);

    // Rows are 26 apart, so the boxes start at 24, 50, 76, 102, 128 and 154. The last ends at 175,
    // just above the frame at 182; one more row would need everything below moved.
    int top = 24;
    for (const TAmountBox& box : ColumnBoxes) {
        Caption(this, box.Caption, 6, top);
        this->*box.Box = AmountBox(box, settings, this);
        (this->*box.Box)->setGeometry(62, top, 53, 21);
        top += 26;
    }

    auto* frame = Place<QFrame>(this, 4, 182, 113, 102);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    Caption(frame, ThresholdBox.Caption, 4, 6);
    // Positions are now relative to the frame: 4 + 58 puts this box at 62, in line with the column
    // above.
    SpinEditThr = AmountBox(ThresholdBox, settings, frame);
    SpinEditThr->setGeometry(58, 6, 51, 21);
    LabelLight = new TColorPanel(QStringLiteral("light"), frame);
    LabelLight->setGeometry(8, 36, 45, 50);
    LabelLight->SetColor(settings.light_color);
    LabelDark = new TColorPanel(QStringLiteral("dark"), frame);
    LabelDark->setGeometry(60, 36, 45, 50);
    LabelDark->SetColor(settings.dark_color);

    Button1 = Place<QPushButton>(this, 4, 292, 55, 25, QStringLiteral("OK"));
    Button1->setDefault(true);
    Button2 = Place<QPushButton>(this, 62, 292, 55, 25, QStringLiteral("Cancel"));

    connect(Button1, &QPushButton::clicked, this, &TFormImgEffConf::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(LabelLight, &TColorPanel::clicked, this, &TFormImgEffConf::LabelLightClick);
    connect(LabelDark, &TColorPanel::clicked, this, &TFormImgEffConf::LabelDarkClick);
}

// Stores nothing itself: the values stay in the widgets, where StoreInto can still read them after
// the dialog has closed.
void TFormImgEffConf::Button1Click() {
    accept();
}

void TFormImgEffConf::LabelLightClick() {
    ChooseInto(*LabelLight);
}

void TFormImgEffConf::LabelDarkClick() {
    ChooseInto(*LabelDark);
}

// Both panels share fColorDialogColor, so the chooser starts from the last colour picked for
// either one, not from the colour this panel shows. Cancelling changes neither.
void TFormImgEffConf::ChooseInto(TColorPanel& panel) {
    if (const auto chosen = fServices.ChooseColor(this, fColorDialogColor)) {
        fColorDialogColor = *chosen;
        panel.SetColor(ToTColor(*chosen));
    }
}

void TFormImgEffConf::StoreInto(TSettings& settings) const {
    // Reading a box's text applies the rules a loss of focus applies (OK may be pressed with
    // Enter while a box still holds what was typed).
    const auto read = [](TRangeSpinEdit* box) { return box->ValueOfText(box->cleanText()); };
    for (const TAmountBox& box : ColumnBoxes) {
        settings.*box.Setting = read(this->*box.Box);
    }
    settings.*ThresholdBox.Setting = read(SpinEditThr);
    settings.light_color = LabelLight->Color();
    settings.dark_color = LabelDark->Color();
}

} // namespace qv

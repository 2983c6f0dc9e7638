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

} // namespace

QColor ToQColor(TColor color) {
    const TColorBytes bytes = SplitColor(color);
    return QColor(bytes.Red, bytes.Green, bytes.Blue);
}

TColor ToTColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return RGBColor(static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
                    static_cast<std::uint8_t>(rgb.blue()));
}

TColorPanel::TColorPanel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);
}

void TColorPanel::SetColor(TColor color) {
    fColor = color;
    const QColor fill = ToQColor(color);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, fill);
    // The caption stays readable on any colour.
    colors.setColor(QPalette::WindowText, fill.lightness() < 128 ? Qt::white : Qt::black);
    setPalette(colors);
}

void TColorPanel::mouseReleaseEvent(QMouseEvent* event) {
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

    const struct {
        const char* Label;
        TRangeSpinEdit** Box;
        int Minimum;
        int Maximum;
        std::int32_t Value;
    } rows[] = {
        // clang-format off
        {"Sepia",     &SpinEditSepia,  10, 60,  settings.sepia_depth},
        {"Purple",    &SpinEditPurple, 10, 60,  settings.purple_depth},
        {"Posterize", &SpinEditPoster, 10, 75,  settings.posterize_amt},
        {"Solarize",  &SpinEditSolar,  85, 221, settings.solarize_amt},
        {"Relief",    &SpinEditRelief, 55, 180, settings.relief_amt},
        {"Emboss",    &SpinEditEmboss, 0,  5,   settings.emboss_amt},
        // clang-format on
    };
    int top = 24;
    for (const auto& row : rows) {
        Caption(this, row.Label, 6, top);
        *row.Box = new TRangeSpinEdit(row.Minimum, row.Maximum, this);
        (*row.Box)->setGeometry(62, top, 53, 21);
        (*row.Box)->setValue(row.Value); // clamps to the range
        top += 26;
    }

    auto* frame = Place<QFrame>(this, 4, 182, 113, 102);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    Caption(frame, "Threshold", 4, 6);
    SpinEditThr = new TRangeSpinEdit(85, 204, frame);
    SpinEditThr->setGeometry(58, 6, 51, 21);
    SpinEditThr->setValue(settings.threshold_amt);
    LabelLight = new TColorPanel(QStringLiteral("light"), frame);
    LabelLight->setGeometry(8, 36, 45, 50);
    LabelLight->SetColor(settings.light_color);
    LabelDark = new TColorPanel(QStringLiteral("dark"), frame);
    LabelDark->setGeometry(60, 36, 45, 50);
    LabelDark->SetColor(settings.dark_color);

    Button1 = Place<QPushButton>(this, 4, 292, 55, 25);
    Button1->setText(QStringLiteral("OK"));
    Button1->setDefault(true);
    Button2 = Place<QPushButton>(this, 62, 292, 55, 25);
    Button2->setText(QStringLiteral("Cancel"));

    connect(Button1, &QPushButton::clicked, this, &TFormImgEffConf::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(LabelLight, &TColorPanel::clicked, this, &TFormImgEffConf::LabelLightClick);
    connect(LabelDark, &TColorPanel::clicked, this, &TFormImgEffConf::LabelDarkClick);
}

void TFormImgEffConf::Button1Click() {
    accept();
}

void TFormImgEffConf::LabelLightClick() {
    ChooseInto(*LabelLight);
}

void TFormImgEffConf::LabelDarkClick() {
    ChooseInto(*LabelDark);
}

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
    settings.sepia_depth = read(SpinEditSepia);
    settings.purple_depth = read(SpinEditPurple);
    settings.posterize_amt = read(SpinEditPoster);
    settings.solarize_amt = read(SpinEditSolar);
    settings.relief_amt = read(SpinEditRelief);
    settings.emboss_amt = read(SpinEditEmboss);
    settings.threshold_amt = read(SpinEditThr);
    settings.light_color = LabelLight->Color();
    settings.dark_color = LabelDark->Color();
}

} // namespace qv

/*
 * Measures text objects and draws them into a bitmap with Qt. FitTextBox sets an object's box and
 * PaintText draws into that box. Both use the same font, padding and split at line feeds, so a
 * change to one of these must reach both or the glyphs no longer fit their box. QtTextPainter
 * hands PaintText out as a callable, so the core can draw text without calling Qt itself.
 */
#include "ui/editor/EditorText.h"

#include "ui/common/BitmapImage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

int Padding(const TEditorObject& text) {
    // A fifth of the font size but at least 2 pixels: size 20 gives 4, size 8 gives 1 and so 2.
    return std::max(2, text.FontSize / 5);
}

QColor ColorOf(TColor color) {
    const TColorBytes c = SplitColor(color);
    return {c.Red, c.Green, c.Blue};
}

/// Black behind or around light text, white around dark text.
QColor Contrast(TColor color) {
    const TColorBytes c = SplitColor(color);
    // Weighted brightness in thousandths, which keeps the sum in integers: pure red gives 255 *
    // 299 = 76245, below 128000, and so gets white.
    return c.Red * 299 + c.Green * 587 + c.Blue * 114 > 128 * 1000 ? QColor(Qt::black)
                                                                   : QColor(Qt::white);
}

void PaintText(TBitmap& picture, const TEditorObject& text) {
    const TEditorRect bounds = Bounds(text);
    // Clipping to the picture keeps the row copies at the end inside its scan lines when a box
    // hangs over an edge.
    const QRect part = QRect(bounds.Left, bounds.Top, bounds.Width(), bounds.Height())
                           .intersected(QRect(0, 0, picture.Width(), picture.Height()));
    if (part.isEmpty()) {
        return;
    }
    QImage canvas;
    BitmapPartIntoScreenImage(picture, part, canvas);
    {
        // The inner block ends the painter before the canvas is read back.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        // The canvas starts at the clipped corner, so this shift lets the drawing below use
        // picture coordinates.
        painter.translate(-part.left(), -part.top());
        painter.setOpacity(text.Opacity / 100.0);
        const QFont font = EditorFont(text);
        const QFontMetrics metrics(font);
        const int pad = Padding(text);
        if (text.Backing == TTextBacking::Box) {
            painter.fillRect(QRect(bounds.Left, bounds.Top, bounds.Width(), bounds.Height()),
                             Contrast(text.Color));
        }
        QPainterPath path;
        const QStringList lines = QString::fromStdString(text.Text).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            // addText places the baseline, not the top, hence the added ascent.
            path.addText(bounds.Left + pad,
                         bounds.Top + pad + metrics.ascent() + i * metrics.lineSpacing(), font,
                         lines[i]);
        }
        if (text.Backing == TTextBacking::Outline) {
            // The pen is centred on the glyph's edge and the fill then covers its inner half: size
            // 32 gives a pen of 4 and a visible rim of 2.
            painter.strokePath(path, QPen(Contrast(text.Color), std::max(2.0, text.FontSize / 8.0),
                                          Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        painter.fillPath(path, ColorOf(text.Color));
    }
    const TBitmap drawn = QImageToBitmap(canvas);
    for (int y = 0; y < part.height(); ++y) {
        // Three bytes per pixel on both sides; pixels left and right of the part stay as they
        // were.
        std::memcpy(picture.ScanLine(part.top() + y) + 3 * static_cast<std::size_t>(part.left()),
                    drawn.ScanLine(y), 3 * static_cast<std::size_t>(part.width()));
    }
}

} // namespace

QFont EditorFont(const TEditorObject& text) {
    QFont font = QApplication::font();
    font.setPixelSize(text.FontSize);
    font.setBold(true);
    return font;
}

void FitTextBox(TEditorObject& text) {
    if (text.Points.empty()) {
        return;
    }
    const QFontMetrics metrics(EditorFont(text));
    const QStringList lines = QString::fromStdString(text.Text).split(QLatin1Char('\n'));
    // The width of a space is the minimum, so an empty text still has a box.
    int width = metrics.horizontalAdvance(QLatin1Char(' '));
    for (const QString& line : lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    const int pad = Padding(text);
    const int height = static_cast<int>(lines.size()) * metrics.lineSpacing();
    const TEditorPoint corner = text.Points.front();
    // The padding counts twice, once for each side; PaintText starts its glyphs one padding in
    // from the corner.
    text.Points = {corner, {corner.X + width + 2 * pad, corner.Y + height + 2 * pad}};
}

TTextPainter QtTextPainter() {
    return PaintText;
}

} // namespace qv

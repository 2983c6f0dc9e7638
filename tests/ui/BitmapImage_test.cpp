// The image the views draw from: every pixel as the general conversion gives it, for both bitmap
// widths and awkward sizes, and the views that draw a bitmap's exposed part from its pixels.
#include "support/TestSupport.h"
#include "ui/common/BitmapImage.h"
#include "ui/common/TImageView.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(BitmapImage, ScreenImageHoldsTheBitmapsPixelsOpaque) {
    const QSize sizes[] = {{1, 1}, {3, 1}, {1, 5}, {7, 9}, {5, 11}, {130, 70}};
    std::uint32_t seed = 1;
    for (const TPixelFormat format : {pf24bit, pf32bit, pf8bit}) {
        for (const QSize& size : sizes) {
            SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height() << ", "
                                            << BitsPerPixel(format) << " bits");
            const TBitmap bitmap = test::RandomBitmap(size.width(), size.height(), format, ++seed);
            QImage screen;
            BitmapIntoScreenImage(bitmap, screen);
            ASSERT_EQ(screen.format(), QImage::Format_RGB32);
            EXPECT_EQ(screen, BitmapToQImage(bitmap).convertToFormat(QImage::Format_RGB32));
        }
    }
}

// The view draws a bitmap straight from its pixels, converting only the exposed part: every
// part, at any offset, must show the bitmap's own pixels there.
TEST(BitmapImage, AViewDrawsTheExposedPartOfItsBitmap) {
    const QRect parts[] = {{0, 0, 31, 17}, {5, 3, 10, 7}, {30, 16, 1, 1}, {1, 0, 29, 1}};
    std::uint32_t seed = 20;
    for (const TPixelFormat format : {pf24bit, pf32bit, pf8bit}) {
        const TBitmap bitmap = test::RandomBitmap(31, 17, format, ++seed);
        const QImage expected = BitmapToQImage(bitmap).convertToFormat(QImage::Format_RGB32);
        TImageView view;
        view.SetPicture(bitmap);
        ASSERT_EQ(view.size(), QSize(31, 17));
        EXPECT_EQ(view.Picture(), expected);
        for (const QRect& part : parts) {
            SCOPED_TRACE(testing::Message()
                         << BitsPerPixel(format) << " bits, part " << part.x() << "," << part.y()
                         << " " << part.width() << " x " << part.height());
            // Only the part is painted, and it lands at the target's origin.
            QImage drawn(part.size(), QImage::Format_RGB32);
            drawn.fill(Qt::magenta);
            view.render(&drawn, QPoint(), QRegion(part));
            EXPECT_EQ(drawn, expected.copy(part));
        }
    }
}

// The view holds no copy: a change to the bitmap shows at the next paint, and SetPicture takes
// a new size.
TEST(BitmapImage, AViewShowsItsBitmapAsItIsNow) {
    TBitmap bitmap = test::RandomBitmap(12, 9, pf24bit, 5);
    TImageView view;
    view.SetPicture(bitmap);
    bitmap = test::RandomBitmap(12, 9, pf24bit, 6);
    EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32),
              BitmapToQImage(bitmap).convertToFormat(QImage::Format_RGB32));

    bitmap = test::RandomBitmap(8, 3, pf32bit, 7);
    view.SetPicture(bitmap);
    EXPECT_EQ(view.size(), QSize(8, 3));
    EXPECT_EQ(view.Picture(), BitmapToQImage(bitmap).convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace qv

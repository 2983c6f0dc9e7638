// The image the views draw from: every pixel as the general conversion gives it, for both bitmap
// widths and awkward sizes, and the view's memory reused for a picture of the same size.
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

TEST(BitmapImage, AViewRefillsItsImageInPlaceForTheSameSize) {
    TImageView view;
    view.SetPicture(test::RandomBitmap(31, 17, pf24bit, 5));
    const uchar* memory = view.Picture().constBits();
    const TBitmap next = test::RandomBitmap(31, 17, pf24bit, 6);
    view.SetPicture(next);
    EXPECT_EQ(view.Picture().constBits(), memory);
    EXPECT_EQ(view.Picture(), BitmapToQImage(next).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(view.size(), QSize(31, 17));

    view.SetPicture(test::RandomBitmap(8, 3, pf32bit, 7));
    EXPECT_EQ(view.size(), QSize(8, 3));
}

} // namespace
} // namespace qv

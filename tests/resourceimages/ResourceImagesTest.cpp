/*
 * Loads pictures, an icon and cursors by id or name and checks properties of their pixels instead
 * of comparing them with stored reference images. Bitmaps are turned into QImage so that sizes,
 * colours and transparency can be read. Ids and names outside the known ones must give null
 * objects, or for a cursor the arrow shape.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QSet>

#include "QtGuiTestApp.h"
#include "resources/ResourceImages.h"

namespace {

class ResourceImagesTest : public ::testing::Test {};

// The number of pixels that are not fully transparent.
int InkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(ResourceImagesTest, EveryBitmapIsA16By16PictureAndNoTwoAreAlike) {
    QSet<QByteArray> seen;
    for (int id = 102; id <= 151; ++id) {
        SCOPED_TRACE(id);
        // ARGB32 takes 4 bytes a pixel, so a 16-pixel row is 64 bytes with no padding. The raw
        // bytes can then be read as 256 colours and compared between pictures.
        const QImage image =
            resources::LoadResPicture(id).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(16, 16));
        // Legible: something is drawn, and it is not a filled square of one colour.
        EXPECT_GT(InkedPixels(image), 12);
        // Puts the 256 pixels into a set; more than one entry means at least two different colours
        // or transparencies.
        EXPECT_GT(QSet<QRgb>(reinterpret_cast<const QRgb*>(image.constBits()),
                             reinterpret_cast<const QRgb*>(image.constBits()) + 256)
                      .size(),
                  1);
        const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                               static_cast<qsizetype>(image.sizeInBytes()));
        // Compares whole pictures, so two ids leading to the same image are caught; the message
        // names the later id.
        EXPECT_FALSE(seen.contains(bytes)) << "bitmap " << id << " repeats an earlier one";
        seen.insert(bytes);
    }
}

TEST_F(ResourceImagesTest, SplashIsLargerPicture) {
    const QPixmap splash = resources::LoadResPicture(101);
    EXPECT_EQ(splash.size(), QSize(240, 180));
}

TEST_F(ResourceImagesTest, UnknownBitmapIdsGiveNullPictures) {
    // 100 and 152 lie just outside the ids 101 to 151 that have pictures.
    for (int id : {0, 100, 152, -1, 1000}) {
        EXPECT_TRUE(resources::LoadResPicture(id).isNull()) << id;
    }
}

// The note pictures: black digits on teal (0, 128, 128); 106 to 108 are 103 to
// 105 plus an asterisk in the top-right corner, the rest unchanged.
TEST_F(ResourceImagesTest, NoteDigitsAreTealAndTheAsteriskOnlyAddsTheTopRightMark) {
    // Pairs each plain picture with its marked one: 103 with 106, 104 with 107, 105 with 108.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        const QImage plain = resources::LoadResPicture(103 + k).toImage();
        const QImage marked = resources::LoadResPicture(106 + k).toImage();
        EXPECT_EQ(plain.pixelColor(0, 0), QColor(0, 128, 128));
        EXPECT_EQ(plain.pixelColor(15, 15), QColor(0, 128, 128));
        int blackInDigit = 0;
        int changedTopRight = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Columns 10 to 15 and rows 0 to 5, a block of 36 pixels; a difference anywhere
                // else fails with its position.
                const bool topRight = x >= 10 && y <= 5;
                if (plain.pixel(x, y) != marked.pixel(x, y)) {
                    EXPECT_TRUE(topRight) << "pixel " << x << "," << y;
                    ++changedTopRight;
                }
                blackInDigit += plain.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
            }
        }
        // Lower limits only: they show that a digit and a mark are there without fixing their
        // shape.
        EXPECT_GT(blackInDigit, 15);
        EXPECT_GT(changedTopRight, 5);
    }
}

TEST_F(ResourceImagesTest, IconHasEveryDesktopSize) {
    const QIcon icon = resources::LoadResIcon("IDI_ICON1");
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(sizes.contains(QSize(size, size)));
        // Asks for more than a quarter of the square to be drawn, such as over 64 of 256 pixels at
        // size 16, so a nearly empty size fails.
        EXPECT_GT(InkedPixels(icon.pixmap(size).toImage()), size * size / 4);
    }
}

TEST_F(ResourceImagesTest, UnknownIconNameGivesNullIcon) {
    EXPECT_TRUE(resources::LoadResIcon("IDI_ICON2").isNull());
    EXPECT_TRUE(resources::LoadResIcon("").isNull());
    // A null name must be answered like an unknown one and not be read as a string.
    EXPECT_TRUE(resources::LoadResIcon(nullptr).isNull());
}

TEST_F(ResourceImagesTest, CursorOneIsAHandWithItsHotSpotOnTheFingerTip) {
    const QCursor hand = resources::LoadResCursor(1);
    EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
    const QImage image = hand.pixmap().toImage();
    ASSERT_FALSE(image.isNull());
    const QPoint hot = hand.hotSpot();
    // The hot spot must lie on a drawn pixel, and in the top row, where the finger ends.
    EXPECT_GT(qAlpha(image.pixel(hot)), 0);
    EXPECT_EQ(hot.y(), 0);
    // Id 2 gives the plain arrow and not a null or bitmap cursor.
    EXPECT_EQ(resources::LoadResCursor(2).shape(), Qt::ArrowCursor);
}

}  // namespace

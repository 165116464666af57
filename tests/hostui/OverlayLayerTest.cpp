// The overlay layer's own painting (pixels copied straight into the view's
// picture, hidden entries skipped, rows split among threads) gives exactly
// the picture the raster painter draws, entry by entry, in order.

#include "host/ui/OverlayLayer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A PNG of `width` x `height` pixels; `alpha(x, y)` gives each pixel's opacity.
template <class Alpha>
std::string Png(int width, int height, QColor colour, Alpha alpha) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QColor c = colour;
            c.setAlpha(alpha(x, y));
            c.setRed((colour.red() + 7 * x) % 256);
            image.setPixelColor(x, y, c);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string Solid(int width, int height, QColor colour) {
    return Png(width, height, colour, [](int, int) { return 255; });
}

// Opaque, half-transparent and fully transparent pixels.
std::string Mixed(int width, int height, QColor colour) {
    return Png(width, height, colour, [](int x, int y) { return (x + y) % 3 == 0 ? 0 : (x * 37 + y * 11) % 256; });
}

struct Case {
    const char* name;
    std::vector<std::string> pictures;  // used in turn by the entries
    int count;                          // entries, on a grid of `pitch` pixels
    double pitch;
    QPointF start;  // the first shape's top-left corner, widget pixels
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class OverlayLayerPaint : public ::testing::TestWithParam<Case> {};

TEST_P(OverlayLayerPaint, MatchesThePainter) {
    const Case& c = GetParam();
    hostui::OverlayLayer layer;
    std::vector<hostui::OverlayEntry> entries;
    const int columns = 40;
    const hostapi::OverlayCorner corners[] = {
        hostapi::OverlayCorner::TopRight, hostapi::OverlayCorner::BottomLeft,
        hostapi::OverlayCorner::TopLeft, hostapi::OverlayCorner::BottomRight};
    for (int i = 0; i < c.count; ++i) {
        hostui::OverlayEntry entry;
        entry.shapeId = i + 1;
        // Page inches at 10 pixels an inch, y up, as a view's transform has it.
        const double x = c.start.x() + (i % columns) * c.pitch;
        const double y = c.start.y() + (i / columns) * c.pitch;
        entry.box = QRectF(x / 10, -(y + c.pitch * 0.7) / 10, c.pitch * 0.7 / 10, c.pitch * 0.7 / 10);
        entry.corner = corners[i % 4];
        entry.sprite = layer.Picture(c.pictures[static_cast<std::size_t>(i) % c.pictures.size()]);
        ASSERT_NE(entry.sprite, nullptr);
        entries.push_back(entry);
    }
    layer.Set(std::move(entries));
    const QTransform pageToWidget(10, 0, 0, -10, 0, 0);
    QImage base(300, 200, QImage::Format_ARGB32_Premultiplied);
    base.fill(QColor(40, 90, 200));
    QImage expected = base.copy();
    {
        QPainter painter(&expected);
        layer.Paint(painter, pageToWidget, QRectF(0, 0, 300, 200));
    }
    QImage painted = base.copy();
    layer.PaintInto(painted, pageToWidget, QRectF(0, 0, 300, 200));
    ASSERT_EQ(painted.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            differing += painted.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_NE(painted, base);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayLayerPaint,
    ::testing::Values(
        Case{"SolidApart", {Solid(16, 16, Qt::red)}, 30, 40, {10, 10}},
        Case{"SolidOverlapping", {Solid(16, 16, Qt::red), Solid(16, 16, Qt::green)}, 800, 6.3, {3, 3}},
        Case{"SolidOverTheEdges", {Solid(16, 16, Qt::red), Solid(9, 13, Qt::yellow)}, 400, 22.5, {-12, -9}},
        Case{"MixedOverlapping", {Mixed(16, 16, Qt::red), Solid(16, 16, Qt::green)}, 800, 6.3, {3, 3}},
        Case{"WiderThanAWord", {Solid(70, 5, Qt::red), Mixed(81, 7, Qt::cyan)}, 300, 9.1, {-30, -2}},
        Case{"ManyInBands", {Solid(16, 16, Qt::red), Solid(16, 16, Qt::green)}, 6000, 1.3, {0, 0}},
        Case{"ManyMixedInBands", {Mixed(16, 16, Qt::red), Solid(12, 12, Qt::green)}, 6000, 1.3, {0, 0}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(OverlayLayer, PicturesThatAreNoImageGiveNoSprite) {
    hostui::OverlayLayer layer;
    EXPECT_EQ(layer.Picture("not a picture"), nullptr);
    EXPECT_EQ(layer.Picture(Solid(4, 4, Qt::red)), layer.Picture(Solid(4, 4, Qt::red)));
}

}  // namespace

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
#include <thread>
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
    return Png(width, height, colour,
               [](int x, int y) { return (x + y) % 3 == 0 ? 0 : (x * 37 + y * 11) % 256; });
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

// The case's entries, pictures from `layer`; shapes laid out in page inches
// at 10 pixels an inch, y up, as a view's transform has it (kPageToWidget).
std::vector<hostui::OverlayEntry> Entries(hostui::OverlayLayer& layer, const Case& c) {
    std::vector<hostui::OverlayEntry> entries;
    const int columns = 40;
    const hostapi::OverlayCorner corners[] = {
        hostapi::OverlayCorner::TopRight, hostapi::OverlayCorner::BottomLeft,
        hostapi::OverlayCorner::TopLeft, hostapi::OverlayCorner::BottomRight};
    for (int i = 0; i < c.count; ++i) {
        hostui::OverlayEntry entry;
        entry.shapeId = i + 1;
        const double x = c.start.x() + (i % columns) * c.pitch;
        const double y = c.start.y() + (i / columns) * c.pitch;
        entry.box =
            QRectF(x / 10, -(y + c.pitch * 0.7) / 10, c.pitch * 0.7 / 10, c.pitch * 0.7 / 10);
        entry.corner = corners[i % 4];
        entry.sprite = layer.Picture(c.pictures[static_cast<std::size_t>(i) % c.pictures.size()]);
        entries.push_back(entry);
    }
    return entries;
}

const QTransform kPageToWidget(10, 0, 0, -10, 0, 0);
const QRectF kVisible(0, 0, 300, 200);

QImage Base() {
    QImage base(300, 200, QImage::Format_ARGB32_Premultiplied);
    base.fill(QColor(40, 90, 200));
    return base;
}

// What the painter draws of `layer` over `base`, entry by entry.
QImage Painted(const hostui::OverlayLayer& layer, const QImage& base, const QTransform& t) {
    QImage expected = base.copy();
    QPainter painter(&expected);
    layer.Paint(painter, t, kVisible);
    return expected;
}

int Differing(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    int differing = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

class OverlayLayerPaint : public ::testing::TestWithParam<Case> {};

TEST_P(OverlayLayerPaint, MatchesThePainter) {
    const Case& c = GetParam();
    hostui::OverlayLayer layer;
    std::vector<hostui::OverlayEntry> entries = Entries(layer, c);
    for (const hostui::OverlayEntry& entry : entries) {
        ASSERT_NE(entry.sprite, nullptr);
    }
    layer.Set(std::move(entries));
    const QImage base = Base();
    const QImage expected = Painted(layer, base, kPageToWidget);
    QImage painted = base.copy();
    layer.PaintInto(painted, kPageToWidget, kVisible);
    EXPECT_EQ(Differing(painted, expected), 0);
    EXPECT_NE(painted, base);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayLayerPaint,
    ::testing::Values(
        Case{"SolidApart", {Solid(16, 16, Qt::red)}, 30, 40, {10, 10}},
        Case{"SolidOverlapping",
             {Solid(16, 16, Qt::red), Solid(16, 16, Qt::green)},
             800,
             6.3,
             {3, 3}},
        Case{"SolidOverTheEdges",
             {Solid(16, 16, Qt::red), Solid(9, 13, Qt::yellow)},
             400,
             22.5,
             {-12, -9}},
        Case{"MixedOverlapping",
             {Mixed(16, 16, Qt::red), Solid(16, 16, Qt::green)},
             800,
             6.3,
             {3, 3}},
        Case{
            "WiderThanAWord", {Solid(70, 5, Qt::red), Mixed(81, 7, Qt::cyan)}, 300, 9.1, {-30, -2}},
        Case{"ManyInBands", {Solid(16, 16, Qt::red), Solid(16, 16, Qt::green)}, 6000, 1.3, {0, 0}},
        Case{"ManyMixedInBands",
             {Mixed(16, 16, Qt::red), Solid(12, 12, Qt::green)},
             6000,
             1.3,
             {0, 0}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The layer keeps where it placed its entries from redraw to redraw: each
// step of a view's life (a redraw as before, a scroll by a part of a pixel, a
// zoom, other entries, none, a picture of another size) still gives what the
// painter draws, painted in uneven bands of rows on several threads.
TEST(OverlayLayer, RedrawsAfterEachChangeMatchThePainter) {
    hostui::OverlayLayer layer;
    const Case dense{
        "dense", {Solid(16, 16, Qt::red), Solid(48, 16, Qt::green)}, 3000, 2.1, {0, 0}};
    const Case mixed{
        "mixed", {Mixed(16, 16, Qt::red), Solid(32, 16, Qt::green)}, 2900, 2.3, {-4, 2}};
    struct Step {
        const char* what;
        const Case* entries;  // null: the same entries as before
        QTransform pageToWidget;
        QSize size;
    };
    const Step steps[] = {
        {"first", &dense, kPageToWidget, {300, 200}},
        {"again", nullptr, kPageToWidget, {300, 200}},
        {"scrolled across", nullptr, QTransform(10, 0, 0, -10, 3.5, 0), {300, 200}},
        {"scrolled down", nullptr, QTransform(10, 0, 0, -10, 3.5, -7.25), {300, 200}},
        {"zoomed", nullptr, QTransform(13.7, 0, 0, -13.7, -20, 4), {300, 200}},
        {"other entries", &mixed, QTransform(13.7, 0, 0, -13.7, -20, 4), {300, 200}},
        {"back", nullptr, kPageToWidget, {300, 200}},
        {"larger picture", nullptr, kPageToWidget, {333, 250}},
        {"dense again", &dense, kPageToWidget, {333, 250}},
    };
    const int bands[] = {0, 7, 52, 65, 97, 128, 129, 250};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.entries != nullptr) {
            layer.Set(Entries(layer, *step.entries));
        }
        QImage base(step.size, QImage::Format_ARGB32_Premultiplied);
        base.fill(QColor(40, 90, 200));
        QImage expected = base.copy();
        {
            QPainter painter(&expected);
            layer.Paint(painter, step.pageToWidget, QRectF(QPointF(0, 0), step.size));
        }
        QImage painted = base.copy();
        ASSERT_TRUE(layer.Prepare(painted, step.pageToWidget, QRectF(QPointF(0, 0), step.size)));
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i + 1 < std::size(bands); ++i) {
            threads.emplace_back([&layer, &bands, i] { layer.PaintRows(bands[i], bands[i + 1]); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(Differing(painted, expected), 0);
        EXPECT_NE(painted, base);
        // A part painted again over the picture, as over a selection.
        const QRectF part(37.5, 21, 90, 64.25);
        QImage over = base.copy();
        QImage overExpected = base.copy();
        {
            QPainter painter(&over);
            painter.setClipRect(part);
            layer.PaintOver(painter, step.pageToWidget, part);
            QPainter expecting(&overExpected);
            expecting.setClipRect(part);
            layer.Paint(expecting, step.pageToWidget, part);
        }
        EXPECT_EQ(Differing(over, overExpected), 0);
        EXPECT_NE(over, base);
    }
    // Prepared but never painted, then prepared again: placed all the same.
    QImage painted = Base();
    ASSERT_TRUE(layer.Prepare(painted, kPageToWidget, kVisible));
    QImage again = Base();
    layer.PaintInto(again, kPageToWidget, kVisible);
    EXPECT_EQ(Differing(again, Painted(layer, Base(), kPageToWidget)), 0);
    // No entries: nothing drawn.
    layer.Set({});
    again = Base();
    layer.PaintInto(again, kPageToWidget, kVisible);
    EXPECT_EQ(again, Base());
}

TEST(OverlayLayer, PicturesThatAreNoImageGiveNoSprite) {
    hostui::OverlayLayer layer;
    EXPECT_EQ(layer.Picture("not a picture"), nullptr);
    EXPECT_EQ(layer.Picture(Solid(4, 4, Qt::red)), layer.Picture(Solid(4, 4, Qt::red)));
}

}  // namespace

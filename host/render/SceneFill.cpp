#include "host/render/SceneFill.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace render {

QBrush GradientBrush(const GradientSpec& grad, const QRectF& box, const QTransform& toPage) {
    if (grad.stops.isEmpty()) {
        return QBrush();
    }
    const QPointF c = box.center();
    QBrush brush;
    if (grad.direction == 0) {
        // Shape coordinates run y up; the angle is measured with y down.
        const QPointF d(std::cos(grad.angle), -std::sin(grad.angle));
        // The first stop lies on the box's corner furthest back along the
        // direction, the last on the corner furthest ahead.
        const double reach =
            std::abs(box.width() / 2 * d.x()) + std::abs(box.height() / 2 * d.y());
        QLinearGradient g(c - reach * d, c + reach * d);
        g.setStops(grad.stops);
        brush = QBrush(g);
    } else {
        const double radius = std::max(1e-9, std::hypot(box.width(), box.height()) / 2);
        QRadialGradient g(c, radius);
        g.setStops(grad.stops);
        brush = QBrush(g);
    }
    brush.setTransform(toPage);
    return brush;
}

GradientSpec PatternGradient(int fillPattern, const QColor& foreground,
                             const QColor& background) {
    GradientSpec grad;
    if (fillPattern < 25 || fillPattern > 40) {
        return grad;
    }
    const QGradientStops plain{{0, foreground}, {1, background}};
    const QGradientStops mirrored{{0, foreground}, {0.5, background}, {1, foreground}};
    const double pi = std::acos(-1.0);
    switch (fillPattern) {
        case 25:  // left to right
            grad.stops = plain;
            break;
        case 26:  // from both sides to the middle
            grad.stops = mirrored;
            break;
        case 27:  // right to left
            grad.stops = plain;
            grad.angle = pi;
            break;
        case 28:  // top to bottom
            grad.stops = plain;
            grad.angle = pi / 2;
            break;
        case 29:  // from top and bottom to the middle
            grad.stops = mirrored;
            grad.angle = pi / 2;
            break;
        case 30:  // bottom to top
            grad.stops = plain;
            grad.angle = -pi / 2;
            break;
        default:  // radial and rectangular: from the centre out
            grad.direction = fillPattern <= 35 ? 1 : 8;
            grad.stops = plain;
            break;
    }
    return grad;
}

QBrush PatternBrush(int fillPattern, const QColor& foreground, const QColor& background) {
    static constexpr std::array<Qt::BrushStyle, 23> kStyles = {
        Qt::Dense4Pattern, Qt::HorPattern,     Qt::VerPattern,       Qt::FDiagPattern,
        Qt::BDiagPattern,  Qt::CrossPattern,   Qt::DiagCrossPattern, Qt::Dense5Pattern,
        Qt::Dense6Pattern, Qt::Dense3Pattern,  Qt::Dense2Pattern,    Qt::Dense7Pattern,
        Qt::HorPattern,    Qt::VerPattern,     Qt::FDiagPattern,     Qt::BDiagPattern,
        Qt::CrossPattern,  Qt::DiagCrossPattern, Qt::Dense5Pattern,  Qt::Dense6Pattern,
        Qt::Dense4Pattern, Qt::Dense3Pattern,  Qt::Dense2Pattern};
    if (fillPattern < 2 || fillPattern > 24) {
        return QBrush(foreground);
    }
    // One tile per look, shared by every shape and thread that uses it.
    using Key = std::tuple<int, QRgb, QRgb>;
    static std::mutex mutex;
    static std::map<Key, QImage> tiles;
    const Key key{fillPattern, foreground.rgba(), background.rgba()};
    QImage tile;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto it = tiles.find(key);
        if (it == tiles.end()) {
            QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
            image.fill(background);
            QPainter p(&image);
            p.fillRect(image.rect(),
                       QBrush(foreground, kStyles[static_cast<std::size_t>(fillPattern - 2)]));
            p.end();
            it = tiles.emplace(key, image).first;
        }
        tile = it->second;
    }
    QBrush brush(tile);
    brush.setTransform(QTransform::fromScale(1.0 / 96, -1.0 / 96));
    return brush;
}

void ApplyLinePattern(QPen& pen, int linePattern) {
    // Dash and gap lengths in line widths, as the patterns look on paper.
    static const std::array<QList<qreal>, 22> kDashes = {{
        {6, 3},                    // 2 dash
        {1, 2},                    // 3 dot
        {6, 2, 1, 2},              // 4 dash dot
        {6, 2, 1, 2, 1, 2},        // 5 dash dot dot
        {12, 6},                   // 6 long dash
        {12, 3, 3, 3},             // 7 long dash, short dash
        {16, 4},                   // 8 very long dash
        {1, 5},                    // 9 sparse dots
        {12, 3, 1, 3, 1, 3},       // 10 long dash dot dot
        {3, 3},                    // 11 short dash
        {12, 3, 3, 3, 3, 3},       // 12 long dash, two short
        {2, 2},                    // 13 dense short dash
        {20, 4},                   // 14
        {20, 4, 4, 4},             // 15
        {20, 4, 1, 4},             // 16
        {20, 4, 1, 4, 1, 4},       // 17
        {4, 4},                    // 18
        {8, 4, 1, 4},              // 19
        {8, 4, 1, 4, 1, 4},        // 20
        {1, 1},                    // 21
        {8, 8},                    // 22
        {16, 8},                   // 23
    }};
    if (linePattern < 2 || linePattern > 23) {
        return;
    }
    pen.setDashPattern(kDashes[static_cast<std::size_t>(linePattern - 2)]);
    pen.setCapStyle(Qt::FlatCap);
}

Qt::PenCapStyle CapOf(int lineCap) {
    switch (lineCap) {
        case 1:
            return Qt::FlatCap;
        case 2:
            return Qt::SquareCap;
        default:
            return Qt::RoundCap;
    }
}

QColor MeanColor(const QGradientStops& stops) {
    if (stops.isEmpty()) {
        return {};
    }
    double r = 0, g = 0, b = 0, a = 0;
    for (const QGradientStop& s : stops) {
        r += s.second.redF();
        g += s.second.greenF();
        b += s.second.blueF();
        a += s.second.alphaF();
    }
    const double n = static_cast<double>(stops.size());
    return QColor::fromRgbF(static_cast<float>(r / n), static_cast<float>(g / n),
                            static_cast<float>(b / n), static_cast<float>(a / n));
}

}  // namespace render

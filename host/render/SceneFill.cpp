/*
 * Turns a shape's fill and line cells into the colours, brushes and pens of a RenderItem. The
 * scene builder enters through ApplyShapeFill and ApplyShapeLine, and a false return tells it to
 * leave that outline out. A fill resolves its foreground colour first, falling back on the theme,
 * and then picks a gradient, a tiled hatch or no brush at all. Brushes carry a transform into page
 * coordinates, because the outlines they fill are already mapped there. Scenes may be built on
 * several threads at once, so the one piece of changing shared state, the cache of pattern tiles,
 * sits behind a mutex.
 */
#include "host/render/SceneFill.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace render {
namespace {

// The stops of the shape's FillGradient rows, by position.
QGradientStops GradientStopsOf(CellResolver& cells, const Sheet& s) {
    QGradientStops stops;
    for (const pugi::xml_node row : cells.FillGradientRows(s)) {
        auto cellOf = [&](const char* name) {
            return row.find_child_by_attribute("Cell", "N", name).attribute("V").value();
        };
        QColor c = ParseColor(cellOf("GradientStopColor"), cells.DocumentRoot());
        // A stop whose colour cannot be resolved is dropped, so a gradient may end up with no
        // stops; FillBrush then goes on as if there were no gradient.
        if (!c.isValid()) {
            continue;
        }
        const double trans = std::clamp(CellNumber(cellOf("GradientStopColorTrans"), 0), 0.0, 1.0);
        c.setAlphaF(static_cast<float>(1.0 - trans));
        const double pos = std::clamp(CellNumber(cellOf("GradientStopPosition"), 0), 0.0, 1.0);
        // Stops at one position keep their order.
        while (!stops.isEmpty() && stops.back().first > pos) {
            stops.pop_back();
        }
        stops.append({pos, c});
    }
    return stops;
}

// The brush of a fill: a gradient (its stops, or an older gradient
// pattern), a hatch or dot pattern, else none (the plain colour).
// `dotColor` becomes what the fill looks like from afar.
QBrush FillBrush(CellResolver& cells, const Sheet& s, int pattern, const QColor& foreground,
                 const QRectF& box, const QTransform& toPage, QColor& dotColor) {
    QColor background = cells.Color(s, kFillBkgnd, QColor(Qt::white));
    const double bgTrans = std::clamp(cells.Num(s, kFillBkgndTrans, 0), 0.0, 1.0);
    background.setAlphaF(static_cast<float>(1.0 - bgTrans));
    GradientSpec grad;
    // Gradient rows count only with the solid pattern 1; a hatch or an older gradient pattern
    // takes precedence over them.
    if (pattern == 1 && cells.Num(s, kFillGradientEnabled, 0) != 0) {
        grad.stops = GradientStopsOf(cells, s);
        grad.direction = static_cast<int>(cells.Num(s, kFillGradientDir, 0));
        grad.angle = cells.Num(s, kFillGradientAngle, 0);
    } else if (pattern >= 25) {
        grad = PatternGradient(pattern, foreground, background);
    }
    if (!grad.stops.isEmpty()) {
        // Only gradients change the distant colour, to the mean of their stops; a hatch keeps the
        // foreground the caller put there.
        dotColor = MeanColor(grad.stops);
        return GradientBrush(grad, box, toPage);
    }
    if (pattern >= 2 && pattern <= 24) {
        return PatternBrush(pattern, foreground, background);
    }
    return QBrush();
}

// Exact, case-sensitive match; a null value, meaning no cell, is not themed.
bool IsThemed(const char* value) {
    return value != nullptr && std::strcmp(value, "Themed") == 0;
}

}  // namespace

// Works in the shape's own coordinates and leaves rotation, flips and position to `toPage`.
// Direction 0 is linear; every other direction gives the same radial gradient about the box's
// centre. Without stops the result is an empty brush.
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
        const double reach = std::abs(box.width() / 2 * d.x()) + std::abs(box.height() / 2 * d.y());
        // For a box 4 wide and 2 high, angle 0 gives d = (1, 0) and reach 2, so the gradient runs
        // from the left edge to the right. Angle pi/2 gives d = (0, -1) and reach 1: from the top
        // edge down.
        QLinearGradient g(c - reach * d, c + reach * d);
        g.setStops(grad.stops);
        brush = QBrush(g);
    } else {
        // Half the diagonal, so the last stop falls on the corners: a 3 by 4 box gets radius 2.5.
        // The lower limit keeps the radius above zero for an empty box.
        const double radius = std::max(1e-9, std::hypot(box.width(), box.height()) / 2);
        QRadialGradient g(c, radius);
        g.setStops(grad.stops);
        brush = QBrush(g);
    }
    brush.setTransform(toPage);
    return brush;
}

// Expresses the older gradient patterns 25 to 40 as a GradientSpec, so that GradientBrush draws
// them like gradients from stop rows. Other numbers return a spec without stops, which FillBrush
// takes as no gradient.
GradientSpec PatternGradient(int fillPattern, const QColor& foreground, const QColor& background) {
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
            // 31 to 35 get direction 1 and 36 to 40 direction 8; GradientBrush draws both as
            // radial.
            grad.direction = fillPattern <= 35 ? 1 : 8;
            grad.stops = plain;
            break;
    }
    return grad;
}

// Pattern n uses kStyles[n - 2], so 2 takes the first entry and 24 the last; the table and the
// range check must change together. Numbers outside that range give a plain foreground brush.
QBrush PatternBrush(int fillPattern, const QColor& foreground, const QColor& background) {
    static constexpr std::array<Qt::BrushStyle, 23> kStyles = {
        Qt::Dense4Pattern, Qt::HorPattern,       Qt::VerPattern,       Qt::FDiagPattern,
        Qt::BDiagPattern,  Qt::CrossPattern,     Qt::DiagCrossPattern, Qt::Dense5Pattern,
        Qt::Dense6Pattern, Qt::Dense3Pattern,    Qt::Dense2Pattern,    Qt::Dense7Pattern,
        Qt::HorPattern,    Qt::VerPattern,       Qt::FDiagPattern,     Qt::BDiagPattern,
        Qt::CrossPattern,  Qt::DiagCrossPattern, Qt::Dense5Pattern,    Qt::Dense6Pattern,
        Qt::Dense4Pattern, Qt::Dense3Pattern,    Qt::Dense2Pattern};
    if (fillPattern < 2 || fillPattern > 24) {
        return QBrush(foreground);
    }
    // One tile per look, shared by every shape and thread that uses it.
    using Key = std::tuple<int, QRgb, QRgb>;
    static std::mutex mutex;
    static std::map<Key, QImage> tiles;
    // The colours are keyed with their alpha, since the tile is painted with it: the same hatch at
    // another transparency needs its own tile.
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
            // Painting must end before the image is copied into the map, so that the copy can
            // share its pixels.
            p.end();
            it = tiles.emplace(key, image).first;
        }
        tile = it->second;
    }
    QBrush brush(tile);
    // One tile pixel is 1/96 inch, so the 8-pixel tile repeats every 1/12 inch on the page. The
    // negative y scale turns image rows, which run down, to fit page y, which runs up. The shape's
    // own rotation is not applied.
    brush.setTransform(QTransform::fromScale(1.0 / 96, -1.0 / 96));
    return brush;
}

// Patterns outside 2 to 23 leave the pen solid with its cap unchanged. Lengths scale with the pen:
// pattern 2 on a 0.01 inch line gives 0.06 inch dashes and 0.03 inch gaps.
void ApplyLinePattern(QPen& pen, int linePattern) {
    // Dash and gap lengths in line widths, as the patterns look on paper.
    static const std::array<QList<qreal>, 22> kDashes = {{
        {6, 3},               // 2 dash
        {1, 2},               // 3 dot
        {6, 2, 1, 2},         // 4 dash dot
        {6, 2, 1, 2, 1, 2},   // 5 dash dot dot
        {12, 6},              // 6 long dash
        {12, 3, 3, 3},        // 7 long dash, short dash
        {16, 4},              // 8 very long dash
        {1, 5},               // 9 sparse dots
        {12, 3, 1, 3, 1, 3},  // 10 long dash dot dot
        {3, 3},               // 11 short dash
        {12, 3, 3, 3, 3, 3},  // 12 long dash, two short
        {2, 2},               // 13 dense short dash
        {20, 4},              // 14
        {20, 4, 4, 4},        // 15
        {20, 4, 1, 4},        // 16
        {20, 4, 1, 4, 1, 4},  // 17
        {4, 4},               // 18
        {8, 4, 1, 4},         // 19
        {8, 4, 1, 4, 1, 4},   // 20
        {1, 1},               // 21
        {8, 8},               // 22
        {16, 8},              // 23
    }};
    if (linePattern < 2 || linePattern > 23) {
        return;
    }
    pen.setDashPattern(kDashes[static_cast<std::size_t>(linePattern - 2)]);
    // Round or square caps lengthen each dash by half a line width at both ends, which would close
    // the one-width gaps of pattern 21.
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

// A plain average that ignores stop positions: the mirrored stops of pattern 26 count the
// foreground twice and the background once. No stops give an invalid colour.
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

// Without a valid accent the default fill and line colours stay. Variation colours are numbered
// from 1, so slot 0 is not filled.
ThemeColors ThemeColors::Of(IDrawingParts& parts) {
    ThemeColors theme;
    const QColor accent = parts.ThemeAccent();
    if (accent.isValid()) {
        theme.fill = accent;
        theme.line = accent.darker(140);
    }
    for (std::size_t i = 1; i < theme.variation.size(); ++i) {
        theme.variation[i] = parts.ThemeVariationColor(static_cast<int>(i));
    }
    return theme;
}

// Both ranges map onto variation slots 1 to 7: 103 and 203 each give 3 + 1 = slot 4. Other values,
// such as the -1 callers pass for a missing cell, and slots without a valid colour return
// `fallback`.
QColor ThemeColors::QuickStyle(int value, const QColor& fallback) const {
    if ((value >= 100 && value <= 106) || (value >= 200 && value <= 206)) {
        const QColor& c = variation[static_cast<std::size_t>(value % 100 + 1)];
        if (c.isValid()) {
            return c;
        }
    }
    return fallback;
}

bool ApplyShapeFill(CellResolver& cells, const Sheet& s, const ThemeColors& theme,
                    const QRectF& box, const QTransform& toPage, RenderItem& item) {
    const double pattern = cells.Num(s, kFillPattern, 1);
    // A themed pattern still fills, even if its number reads as 0.
    if (pattern == 0 && !IsThemed(cells.Value(s, kFillPattern))) {
        return false;
    }
    const QColor themed =
        theme.QuickStyle(static_cast<int>(cells.Num(s, kQuickStyleFillColor, -1)), theme.fill);
    QColor c = cells.Color(s, kFillForegnd, themed);
    const double trans = std::clamp(cells.Num(s, kFillForegndTrans, 0), 0.0, 1.0);
    c.setAlphaF(static_cast<float>(1.0 - trans));
    // Set before FillBrush runs, which overwrites it only for a gradient.
    item.fillColor = c;
    item.fillBrush = FillBrush(cells, s, static_cast<int>(pattern), c, box, toPage, item.fillColor);
    return true;
}

bool ApplyShapeLine(CellResolver& cells, const Sheet& s, const ThemeColors& theme,
                    RenderItem& item) {
    const char* patternText = cells.Value(s, kLinePattern);
    const int pattern = IsThemed(patternText) ? 1 : static_cast<int>(CellNumber(patternText, 1));
    if (pattern == 0) {
        return false;
    }
    // The invalid fallback shows whether a quick style colour was found. That colour is darkened
    // here, while theme.line was already darkened from the accent in Of.
    const QColor themed =
        theme.QuickStyle(static_cast<int>(cells.Num(s, kQuickStyleLineColor, -1)), QColor());
    QColor c = cells.Color(s, kLineColor, themed.isValid() ? themed.darker(140) : theme.line);
    const double trans = std::clamp(cells.Num(s, kLineColorTrans, 0), 0.0, 1.0);
    c.setAlphaF(static_cast<float>(1.0 - trans));
    double weight = cells.Num(s, kLineWeight, 0.01);
    // Written as a negation so that NaN is caught along with zero and negative weights; a zero
    // width would make Qt draw a one-pixel line at every zoom.
    if (!(weight > 0)) {
        weight = 0.01;
    }
    const char* capText = cells.Value(s, kLineCap);
    const Qt::PenCapStyle cap = CapOf(static_cast<int>(CellNumber(capText, 0)));
    item.pen = QPen(c, weight, Qt::SolidLine, cap, Qt::RoundJoin);
    item.thinPen = QPen(c, 0, Qt::SolidLine, cap, Qt::RoundJoin);
    ApplyLinePattern(item.pen, pattern);
    ApplyLinePattern(item.thinPen, pattern);
    // Must follow ApplyLinePattern, which forces flat caps on dashed lines: a cap stored in the
    // cell wins over that, while a missing one leaves the dashes flat.
    if (capText != nullptr) {
        item.pen.setCapStyle(cap);
        item.thinPen.setCapStyle(cap);
    }
    return true;
}

}  // namespace render

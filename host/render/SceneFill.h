#pragma once

// Fills and lines as a shape stores them, turned into Qt brushes and pens:
// gradients (the gradient-stop rows of current files and the older gradient
// fill patterns), pattern fills, dash patterns and line caps; the fill and
// line of a piece of the scene from the shape's cells and the theme.

#include "host/render/CellResolver.h"
#include "host/render/RenderScene.h"

#include <QBrush>
#include <QColor>
#include <QGradientStops>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <array>

namespace render {

// How a gradient runs across a shape's box: FillGradientDir's values.
struct GradientSpec {
    int direction = 0;  // 0 linear, 1-7 radial, 8-12 rectangular, 13 along the path
    double angle = 0;   // linear only: radians, clockwise from the box's x axis seen y down
    QGradientStops stops;
};

// A brush for `grad` across `box` (shape coordinates, y up), mapped to the
// page by `toPage`. Radial, rectangular and path gradients spread from the
// box's centre; a grad without stops gives a brush of no style.
QBrush GradientBrush(const GradientSpec& grad, const QRectF& box, const QTransform& toPage);

// The gradient of an older fill pattern (25 to 40) from `foreground` to
// `background`; a grad without stops for other patterns.
GradientSpec PatternGradient(int fillPattern, const QColor& foreground, const QColor& background);

// The brush of a hatch or dot fill pattern (2 to 24): the pattern drawn in
// `foreground` over `background`, one dot of the pattern 1/96 inch on the
// page. A solid `foreground` brush for other patterns.
QBrush PatternBrush(int fillPattern, const QColor& foreground, const QColor& background);

// Dashes of LinePattern 2 to 23 (in multiples of the line's width) applied
// to `pen`; patterns 0 and 1 and unknown ones leave it solid.
void ApplyLinePattern(QPen& pen, int linePattern);

// LineCap: 0 round, 1 square (ends at the end points), 2 extended.
Qt::PenCapStyle CapOf(int lineCap);

// The mean of a gradient's stops, for pieces drawn as a dot when zoomed out;
// invalid when there are none.
QColor MeanColor(const QGradientStops& stops);

// The colours themed cells take.
struct ThemeColors {
    QColor fill = Qt::white;  // a themed fill without a quick-style colour
    QColor line = Qt::black;  // a themed line without a quick-style colour
    // Colours 1 to 7 of the theme's first variation; invalid when unknown.
    std::array<QColor, 8> variation;

    // The theme's colours as `parts` gives them: without a theme, themed
    // cells take the plain look, a white fill and a black line.
    static ThemeColors Of(IDrawingParts& parts);
    // The variation colour a quick-style cell's value names (100-106 and
    // 200-206 pick colours 1 to 7), else `fallback`.
    QColor QuickStyle(int value, const QColor& fallback) const;
};

// Gives `item` the fill of the shape's cells over `box` (shape coordinates)
// placed by `toPage`: its colour, and a gradient or pattern brush where the
// shape has one. False when the shape does not fill (FillPattern 0).
bool ApplyShapeFill(CellResolver& cells, const Sheet& s, const ThemeColors& theme,
                    const QRectF& box, const QTransform& toPage, RenderItem& item);

// Gives `item` the pens of the shape's line cells (weight on paper, colour,
// dashes, caps). False when the shape draws no line (LinePattern 0).
bool ApplyShapeLine(CellResolver& cells, const Sheet& s, const ThemeColors& theme,
                    RenderItem& item);

}  // namespace render

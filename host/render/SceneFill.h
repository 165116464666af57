#pragma once

// Fills and lines as a shape stores them, turned into Qt brushes and pens:
// gradients (the gradient-stop rows of current files and the older gradient
// fill patterns), pattern fills, dash patterns and line caps.

#include <QBrush>
#include <QColor>
#include <QGradientStops>
#include <QPen>
#include <QRectF>
#include <QTransform>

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

}  // namespace render

#pragma once

// Geometry rows of a shape, turned into painter paths in the shape's local
// coordinates (inches, y up, origin at the bottom left of the shape's box).

#include <QPainterPath>
#include <QPointF>

#include <string>
#include <vector>

namespace render {

// One row of a Geometry section with its stored values. Cells that are absent
// stay 0; `formulaA` / `formulaE` keep the formula text of the cells whose
// value is a list (PolylineTo's A, NURBSTo's E).
struct GeometryRow {
    std::string type;  // "MoveTo", "LineTo", "RelLineTo", ...
    double x = 0, y = 0, a = 0, b = 0, c = 0, d = 0;
    std::string formulaA;
    std::string formulaE;
};

struct GeometrySection {
    bool noFill = false;
    bool noLine = false;
    bool noShow = false;
    std::vector<GeometryRow> rows;
};

// The outline of one section and the part of it that can be filled: only the
// closed sub-paths fill. Unknown row types are skipped; a section that does
// not start with a move starts at its first point.
struct SectionPaths {
    QPainterPath line;
    QPainterPath fill;
};

// Builds the paths of one section for a shape `width` x `height` inches.
SectionPaths BuildSectionPaths(const GeometrySection& section, double width, double height);

// Appends an elliptical arc from the path's current point to `end` that runs
// through `through`. The ellipse's major axis lies at `angle` radians and is
// `ratio` times its minor axis. Collinear points give a straight line.
void AppendEllipticalArc(QPainterPath& path, QPointF end, QPointF through, double angle,
                         double ratio);

// Appends a circular arc from the current point to `end` with the given bow:
// the distance from the chord's midpoint to the arc's midpoint, positive for
// an arc that runs counter-clockwise. Bow 0 gives a straight line.
void AppendBowArc(QPainterPath& path, QPointF end, double bow);

// Adds a closed ellipse with centre `c` and axis end points `p1`, `p2`.
void AppendEllipse(QPainterPath& path, QPointF c, QPointF p1, QPointF p2);

// Numbers of a list formula such as "POLYLINE(0, 0, 1, 2)" or
// "NURBS(1, 3, 0, 0, ...)"; an unparsable item ends the list.
std::vector<double> ParseListFormula(const std::string& formula);

}  // namespace render

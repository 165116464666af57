/*
 * Turns the rows of a shape's geometry section into painter paths, one for the outline and one for
 * the fill. BuildSectionPaths walks the rows in order and keeps one open outline, which each
 * drawing row extends from its current position; a move, an ellipse or the end of the rows
 * finishes it. The arc functions also start from the path's current position, so the path must
 * already be there when they are called. Circular and elliptical arcs share one method: the points
 * are mapped to a space where the ellipse is a circle, solved there and mapped back as Bézier
 * curves.
 */
#include "host/render/ShapeGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace render {
namespace {

constexpr double kPi = std::numbers::pi;

// Tests each axis on its own with a fixed tolerance. It decides whether an outline counts as
// closed and can be filled, so a wider tolerance would fill outlines with larger gaps.
bool Near(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

bool Finite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Maps points of a circle space back to drawing space (x scaled by ratio, then
// rotated by angle).
struct CircleSpace {
    double cosA, sinA, ratio;
    // Turns the point back by the angle, then divides x by the ratio, which therefore must not be
    // zero. With angle 0 and ratio 2 the point (4, 1) becomes (2, 1). FromCircle undoes the two
    // steps in reverse order.
    QPointF ToCircle(QPointF p) const {
        const double x = p.x() * cosA + p.y() * sinA;
        const double y = -p.x() * sinA + p.y() * cosA;
        return {x / ratio, y};
    }
    QPointF FromCircle(QPointF p) const {
        const double x = p.x() * ratio;
        const double y = p.y();
        return {x * cosA - y * sinA, x * sinA + y * cosA};
    }
};

// Brings an angle into the range from 0 up to, but not including, a full turn. The loops suit the
// differences of two atan2 results passed here, which need one step at most.
double NormalizeAngle(double a) {
    while (a < 0) {
        a += 2 * kPi;
    }
    while (a >= 2 * kPi) {
        a -= 2 * kPi;
    }
    return a;
}

// Cubic Bézier segments of a circular arc, mapped through `space`.
void AppendCircleArc(QPainterPath& path, const CircleSpace& space, QPointF centre, double radius,
                     double start, double sweep) {
    // No piece spans more than a quarter turn, which keeps the Bézier curve close to the circle: a
    // sweep of 4 radians takes 3 pieces. At least one piece is kept so that the division below is
    // valid for a sweep of 0.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2))));
    const double delta = sweep / segments;
    // Handle length for a radius of 1, about 0.5523 for a quarter turn. It takes the sign of the
    // sweep, so the handles point the right way for negative sweeps too.
    const double k = 4.0 / 3.0 * std::tan(delta / 4);
    double t = start;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + delta;
        const QPointF p1 = centre + radius * QPointF(std::cos(t), std::sin(t));
        const QPointF p2 = centre + radius * QPointF(std::cos(t2), std::sin(t2));
        const QPointF c1 = p1 + k * radius * QPointF(-std::sin(t), std::cos(t));
        const QPointF c2 = p2 - k * radius * QPointF(-std::sin(t2), std::cos(t2));
        // Mapping the control points maps the whole curve, since the mapping is linear. The first
        // point is not drawn: the path is expected to stand on it already.
        path.cubicTo(space.FromCircle(c1), space.FromCircle(c2), space.FromCircle(p2));
        t = t2;
    }
}

// Rational B-spline through the control points, clamped at both ends so that
// it starts at the first point and ends at the last.
void AppendBSpline(QPainterPath& path, const std::vector<QPointF>& pts,
                   const std::vector<double>& weights, int degree) {
    const int n = static_cast<int>(pts.size());
    // A curve of n points can have degree n - 1 at most. The inner max keeps the bounds of the
    // clamp in order even for fewer than two points, which draw nothing. `weights` must hold one
    // entry for each point.
    degree = std::clamp(degree, 1, std::max(1, n - 1));
    if (n < 2) {
        return;
    }
    std::vector<double> knots;
    knots.reserve(static_cast<std::size_t>(n + degree + 1));
    // The ends repeat degree + 1 times, which clamps the curve, and the inner knots are evenly
    // spaced. Five points of degree 3 have one inner knot: 0 0 0 0 0.5 1 1 1 1, which is n +
    // degree + 1 = 9 in all.
    const int inner = n - degree - 1;
    for (int i = 0; i <= degree; ++i) {
        knots.push_back(0.0);
    }
    for (int i = 1; i <= inner; ++i) {
        knots.push_back(static_cast<double>(i) / (inner + 1));
    }
    for (int i = 0; i <= degree; ++i) {
        knots.push_back(1.0);
    }
    const int samples = std::min(256, 8 * n);
    std::vector<double> wx(static_cast<std::size_t>(degree + 1)), wy(wx.size()), ww(wx.size());
    for (int s = 1; s <= samples; ++s) {
        // The parameter stays just below 1, inside the last span. The final sample is thus a hair
        // short of the last point, and the caller adds a line to it.
        const double u = std::min(static_cast<double>(s) / samples, 1.0 - 1e-12);
        int span = degree;
        while (span < n - 1 && knots[static_cast<std::size_t>(span + 1)] <= u) {
            ++span;
        }
        // Points go in multiplied by their weight, with the weight carried alongside. Blending all
        // three alike and dividing once at the end gives the rational curve.
        for (int j = 0; j <= degree; ++j) {
            const int idx = span - degree + j;
            const double w = weights[static_cast<std::size_t>(idx)];
            wx[static_cast<std::size_t>(j)] = pts[static_cast<std::size_t>(idx)].x() * w;
            wy[static_cast<std::size_t>(j)] = pts[static_cast<std::size_t>(idx)].y() * w;
            ww[static_cast<std::size_t>(j)] = w;
        }
        for (int r = 1; r <= degree; ++r) {
            // Runs downwards because each entry needs its lower neighbour from the previous round.
            // Going up would overwrite that neighbour first.
            for (int j = degree; j >= r; --j) {
                const int i = span - degree + j;
                const double k0 = knots[static_cast<std::size_t>(i)];
                const double k1 = knots[static_cast<std::size_t>(i + degree - r + 1)];
                // Repeated knots would make the divisor 0, so such a step takes the lower
                // neighbour alone.
                const double alpha = k1 > k0 ? (u - k0) / (k1 - k0) : 0.0;
                const auto J = static_cast<std::size_t>(j);
                wx[J] = (1 - alpha) * wx[J - 1] + alpha * wx[J];
                wy[J] = (1 - alpha) * wy[J - 1] + alpha * wy[J];
                ww[J] = (1 - alpha) * ww[J - 1] + alpha * ww[J];
            }
        }
        const auto D = static_cast<std::size_t>(degree);
        const double w = ww[D] != 0 ? ww[D] : 1.0;
        path.lineTo(wx[D] / w, wy[D] / w);
    }
}

}  // namespace

void AppendEllipticalArc(QPainterPath& path, QPointF end, QPointF through, double angle,
                         double ratio) {
    const QPointF start = path.currentPosition();
    // The ratio must be positive, because ToCircle divides by it. Writing the test as a negation
    // lets a ratio that is not a number fall in here as well; 1 stands for a plain circle.
    if (!(ratio > 1e-9) || !std::isfinite(ratio) || !std::isfinite(angle)) {
        ratio = 1.0;
    }
    if (!Finite(end) || !Finite(through)) {
        return;
    }
    const CircleSpace space{std::cos(angle), std::sin(angle), ratio};
    const QPointF a = space.ToCircle(start);
    const QPointF b = space.ToCircle(through);
    const QPointF c = space.ToCircle(end);
    const double det =
        2 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
    const double scale = std::max({std::abs(a.x() - c.x()), std::abs(a.y() - c.y()),
                                   std::abs(b.x() - a.x()), std::abs(b.y() - a.y()), 1e-12});
    // The determinant is near 0 when the three points lie on one line and no circle passes through
    // them. It grows with the square of the distances, so it is compared with the squared scale
    // and the test works alike for tiny and huge arcs. Equal start and end points do not fix an
    // arc either.
    if (std::abs(det) < 1e-9 * scale * scale || Near(start, end)) {
        path.lineTo(end);
        return;
    }
    const double a2 = a.x() * a.x() + a.y() * a.y();
    const double b2 = b.x() * b.x() + b.y() * b.y();
    const double c2 = c.x() * c.x() + c.y() * c.y();
    // Centre of the circle through the three points. For (0, 0), (1, 1) and (2, 0) the determinant
    // is -4 and the squared lengths are 0, 2 and 4, which gives the centre (1, 0) and radius 1.
    const QPointF centre(
        (a2 * (b.y() - c.y()) + b2 * (c.y() - a.y()) + c2 * (a.y() - b.y())) / det,
        (a2 * (c.x() - b.x()) + b2 * (a.x() - c.x()) + c2 * (b.x() - a.x())) / det);
    const double radius = std::hypot(a.x() - centre.x(), a.y() - centre.y());
    const double t0 = std::atan2(a.y() - centre.y(), a.x() - centre.x());
    const double t1 = std::atan2(b.y() - centre.y(), b.x() - centre.x());
    const double t2 = std::atan2(c.y() - centre.y(), c.x() - centre.x());
    const double ccw = NormalizeAngle(t2 - t0);
    const double toThrough = NormalizeAngle(t1 - t0);
    // The arc has to pass the middle point. If that is met before the end when turning in the
    // positive direction, this direction is kept; otherwise the arc goes the other way round. For
    // the points above, the end is at pi and the middle point at 3 pi / 2, so the sweep is pi - 2
    // pi = -pi.
    const double sweep = toThrough < ccw ? ccw : ccw - 2 * kPi;
    AppendCircleArc(path, space, centre, radius, t0, sweep);
    // Land exactly on the end point so that closed outlines stay closed.
    path.lineTo(end);
}

// `bow` is the signed height of the arc over the middle of its chord. That height gives a third
// point, and the general arc does the rest with angle 0 and ratio 1. No height, or a chord of no
// length, leaves a straight line.
void AppendBowArc(QPainterPath& path, QPointF end, double bow) {
    const QPointF start = path.currentPosition();
    const QPointF chord = end - start;
    const double len = std::hypot(chord.x(), chord.y());
    if (std::abs(bow) < 1e-9 || len < 1e-12 || !std::isfinite(bow)) {
        path.lineTo(end);
        return;
    }
    const QPointF mid = (start + end) / 2;
    const QPointF leftNormal(-chord.y() / len, chord.x() / len);
    // A positive bow goes against the left normal: from (0, 0) to (2, 0) with bow 1 the arc passes
    // (1, -1).
    AppendEllipticalArc(path, end, mid - bow * leftNormal, 0.0, 1.0);
}

// Takes the centre and two points of the ellipse whose vectors from the centre are `u` and `v`.
// These need not be at right angles, so turned ellipses need no angle. Four quarter curves run
// from p1 through p2 and back, as a closed outline of their own.
void AppendEllipse(QPainterPath& path, QPointF c, QPointF p1, QPointF p2) {
    const QPointF u = p1 - c;
    const QPointF v = p2 - c;
    const double k = 4.0 / 3.0 * std::tan(kPi / 8);
    auto at = [&](double t) { return c + u * std::cos(t) + v * std::sin(t); };
    auto tangent = [&](double t) { return -u * std::sin(t) + v * std::cos(t); };
    path.moveTo(at(0));
    for (int i = 0; i < 4; ++i) {
        const double t = i * kPi / 2;
        const double t2 = t + kPi / 2;
        path.cubicTo(at(t) + k * tangent(t), at(t2) - k * tangent(t2), at(t2));
    }
    path.closeSubpath();
}

// Reads the numbers after the first bracket: "POLYLINE(0,1,0.5,2)" gives 0, 1, 0.5, 2. Without a
// bracket the list is empty, and the first entry that does not start with a number ends it.
// Callers must therefore check the size before they index.
std::vector<double> ParseListFormula(const std::string& formula) {
    std::vector<double> out;
    const auto open = formula.find('(');
    if (open == std::string::npos) {
        return out;
    }
    const char* p = formula.c_str() + open + 1;
    while (*p != '\0') {
        while (*p == ' ' || *p == ',') {
            ++p;
        }
        if (*p == ')' || *p == '\0') {
            break;
        }
        char* endp = nullptr;
        const double v = std::strtod(p, &endp);
        if (endp == p) {
            break;
        }
        out.push_back(v);
        p = endp;
        // Values with units ("1 in") keep only their number.
        while (*p != '\0' && *p != ',' && *p != ')') {
            ++p;
        }
    }
    return out;
}

SectionPaths BuildSectionPaths(const GeometrySection& section, double width, double height) {
    SectionPaths out;
    QPainterPath sub;
    bool open = false;
    QPointF subStart;
    // Ends the open outline, if there is one. It always joins the line path, but the fill path
    // only when it returns to its start. The element count keeps out a lone move, whose position
    // trivially equals its start.
    auto finish = [&] {
        if (!open) {
            return;
        }
        out.line.addPath(sub);
        if (sub.elementCount() > 1 && Near(sub.currentPosition(), subStart)) {
            sub.closeSubpath();
            out.fill.addPath(sub);
        }
        sub = QPainterPath();
        open = false;
    };
    auto moveTo = [&](QPointF p) {
        finish();
        sub.moveTo(p);
        subStart = p;
        open = true;
    };
    // A drawing row with no outline open has nowhere to start from. Its own end point becomes the
    // start and false tells the caller to draw nothing for it.
    auto ensureStarted = [&](QPointF p) {
        if (!open) {
            moveTo(p);
            return false;
        }
        return true;
    };
    const double w = width;
    const double h = height;
    for (const GeometryRow& r : section.rows) {
        const std::string& t = r.type;
        const QPointF abs(r.x, r.y);
        // Relative rows give fractions of the shape's size: (0.5, 1) in a shape of 4 by 2 is (2,
        // 2).
        const QPointF rel(r.x * w, r.y * h);
        if (!Finite(abs)) {
            continue;
        }
        if (t == "MoveTo") {
            moveTo(abs);
        } else if (t == "RelMoveTo") {
            moveTo(rel);
        } else if (t == "LineTo") {
            if (ensureStarted(abs)) {
                sub.lineTo(abs);
            }
        } else if (t == "RelLineTo") {
            if (ensureStarted(rel)) {
                sub.lineTo(rel);
            }
        } else if (t == "ArcTo") {
            if (ensureStarted(abs)) {
                AppendBowArc(sub, abs, r.a);
            }
        } else if (t == "EllipticalArcTo") {
            if (ensureStarted(abs)) {
                AppendEllipticalArc(sub, abs, QPointF(r.a, r.b), r.c, r.d);
            }
        } else if (t == "RelEllipticalArcTo") {
            if (ensureStarted(rel)) {
                // Scaling the shape unevenly stretches the ellipse too, so its ratio is multiplied
                // by width over height: 1 becomes 2 in a shape of 4 by 2. A height of 0 leaves it
                // unchanged and avoids the division.
                const double ratio = h > 0 ? r.d * w / h : r.d;
                AppendEllipticalArc(sub, rel, QPointF(r.a * w, r.b * h), r.c, ratio);
            }
        } else if (t == "RelCubBezTo") {
            if (ensureStarted(rel)) {
                sub.cubicTo(QPointF(r.a * w, r.b * h), QPointF(r.c * w, r.d * h), rel);
            }
        } else if (t == "RelQuadBezTo") {
            if (ensureStarted(rel)) {
                sub.quadTo(QPointF(r.a * w, r.b * h), rel);
            }
        } else if (t == "Ellipse" || t == "RelEllipse") {
            // An ellipse is complete in itself. The outline before it is finished first, and a
            // line row that follows starts a new one.
            finish();
            QPainterPath e;
            if (t == "Ellipse") {
                AppendEllipse(e, abs, QPointF(r.a, r.b), QPointF(r.c, r.d));
            } else {
                AppendEllipse(e, rel, QPointF(r.a * w, r.b * h), QPointF(r.c * w, r.d * h));
            }
            out.line.addPath(e);
            out.fill.addPath(e);
        } else if (t == "PolylineTo") {
            if (ensureStarted(abs)) {
                const std::vector<double> v = ParseListFormula(r.formulaA);
                if (v.size() >= 2) {
                    // The first two numbers say how x and y are meant: 0 for fractions of the
                    // width or height, anything else for plain coordinates. With 0,1,0.5,2 and a
                    // width of 4 the point is (2, 2). A last number without a partner is ignored.
                    const bool relX = v[0] == 0;
                    const bool relY = v[1] == 0;
                    for (std::size_t i = 2; i + 1 < v.size(); i += 2) {
                        sub.lineTo(relX ? v[i] * w : v[i], relY ? v[i + 1] * h : v[i + 1]);
                    }
                }
                sub.lineTo(abs);
            }
        } else if (t == "NURBSTo") {
            if (ensureStarted(abs)) {
                const std::vector<double> v = ParseListFormula(r.formulaE);
                // The formula holds the inner control points only. The current position goes
                // before them and the row's own point after them, each with a weight from the row.
                // Weights that are not positive become 1.
                std::vector<QPointF> pts{sub.currentPosition()};
                std::vector<double> weights{r.d > 0 ? r.d : 1.0};
                int degree = 3;
                // With fewer than four numbers there are no inner points. The two end points
                // remain, AppendBSpline lowers the degree to 1, and the row becomes a straight
                // line.
                if (v.size() >= 4) {
                    degree = static_cast<int>(v[1]);
                    const bool relX = v[2] == 0;
                    const bool relY = v[3] == 0;
                    for (std::size_t i = 4; i + 3 < v.size(); i += 4) {
                        pts.emplace_back(relX ? v[i] * w : v[i], relY ? v[i + 1] * h : v[i + 1]);
                        weights.push_back(v[i + 3] > 0 ? v[i + 3] : 1.0);
                    }
                }
                pts.push_back(abs);
                weights.push_back(r.b > 0 ? r.b : 1.0);
                AppendBSpline(sub, pts, weights, degree);
                sub.lineTo(abs);
            }
        } else if (t == "SplineStart" || t == "SplineKnot") {
            if (ensureStarted(abs)) {
                sub.lineTo(abs);
            }
        }
        // InfiniteLine and unknown rows draw nothing.
    }
    finish();
    // The flags are applied last because the same rows build both paths.
    if (section.noFill) {
        out.fill = QPainterPath();
    }
    if (section.noLine) {
        out.line = QPainterPath();
    }
    return out;
}

}  // namespace render

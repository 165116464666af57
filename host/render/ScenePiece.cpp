/*
 * Turns the outlines, brush and pens of one item into what painting needs: a shortcut for boxes
 * and ellipses, curves broken into lines, and bounds. FinishPiece reads the item's fill, line,
 * brush, colour and pen, so these must be set before it runs. It shares ClassifySimple, which
 * looks at path elements alone, with ShadowOf. ArrowHeads and ShadowOf read the shape's cells and
 * hand back new geometry, leaving their source as it was.
 */
#include "host/render/ScenePiece.h"

#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace render {
namespace {

bool HasCurves(const QPainterPath& path) {
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type == QPainterPath::CurveToElement) {
            return true;
        }
    }
    return false;
}

// Curves as lines no further than about 1/500 inch from the curve.
QPainterPath Flatten(const QPainterPath& path, bool close) {
    constexpr double k = 128;
    QPainterPath out;
    const QTransform down = QTransform::fromScale(1 / k, 1 / k);
    for (const QPolygonF& poly : path.toSubpathPolygons(QTransform::fromScale(k, k))) {
        out.addPolygon(down.map(poly));
        // A fill is closed, but an open line must stay open or it would gain an edge from its last
        // point to its first.
        if (close) {
            out.closeSubpath();
        }
    }
    return out;
}

// A closed rectangle of five points whose sides run along the axes.
bool IsAxisRect(const QPainterPath& ref, int n) {
    bool lines = true;
    for (int i = 1; i < n; ++i) {
        lines = lines && ref.elementAt(i).type == QPainterPath::LineToElement;
    }
    const QPointF p0 = ref.elementAt(0), p1 = ref.elementAt(1), p2 = ref.elementAt(2),
                  p3 = ref.elementAt(3), p4 = ref.elementAt(4);
    auto eq = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    const bool closed = eq(p4.x(), p0.x()) && eq(p4.y(), p0.y());
    // The first side may run along x or along y: (0,0) (2,0) (2,1) (0,1) meets the first case,
    // (0,0) (0,1) (2,1) (2,0) the second.
    const bool hv =
        (eq(p0.y(), p1.y()) && eq(p1.x(), p2.x()) && eq(p2.y(), p3.y()) && eq(p3.x(), p0.x())) ||
        (eq(p0.x(), p1.x()) && eq(p1.y(), p2.y()) && eq(p2.x(), p3.x()) && eq(p3.y(), p0.y()));
    return lines && closed && hv;
}

// A move and four cubics (of three elements each) whose ends lie on the axes
// of their bounding box.
bool IsAxisEllipse(const QPainterPath& ref) {
    // Elements 1, 4, 7 and 10 begin the cubics; 3, 6, 9 and 12 are their ends, which with the move
    // at 0 are the points tested below.
    for (int i = 1; i < 13; i += 3) {
        if (ref.elementAt(i).type != QPainterPath::CurveToElement) {
            return false;
        }
    }
    const QPointF c = ref.controlPointRect().center();
    for (int i = 0; i < 13; i += 3) {
        const QPointF p = ref.elementAt(i);
        if (!(std::abs(p.x() - c.x()) < 1e-9 || std::abs(p.y() - c.y()) < 1e-9)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void ClassifySimple(RenderItem& item) {
    const QPainterPath& ref = item.line.isEmpty() ? item.fill : item.line;
    // Fill and line must agree in element count, save that the fill may have one more; otherwise
    // one shortcut could not stand for both, and item.simple keeps the value it had.
    if (!item.line.isEmpty() && !item.fill.isEmpty() &&
        item.fill.elementCount() != item.line.elementCount() + 0 &&
        item.fill.elementCount() != item.line.elementCount() + 1) {
        return;
    }
    const int n = ref.elementCount();
    if (n == 5 || n == 6) {
        if (IsAxisRect(ref, n)) {
            item.simple = RenderItem::Simple::Rect;
            item.simpleRect =
                QRectF(QPointF(ref.elementAt(0)), QPointF(ref.elementAt(2))).normalized();
        }
    } else if ((n == 13 || n == 14) && IsAxisEllipse(ref)) {
        item.simple = RenderItem::Simple::Ellipse;
        item.simpleRect = ref.controlPointRect();
    }
}

void FinishPiece(RenderItem& item) {
    // Must come before the style test below: a brush left at NoBrush would count as a pattern
    // there and lose the fast path.
    if (item.fillBrush.style() == Qt::NoBrush) {
        item.fillBrush = QBrush(item.fillColor);
    }
    ClassifySimple(item);
    if (item.fillBrush.style() != Qt::SolidPattern) {
        item.simple = RenderItem::Simple::None;  // gradients and patterns need the path
    }
    if (HasCurves(item.fill)) {
        item.flatFill = Flatten(item.fill, true);
    }
    if (HasCurves(item.line)) {
        item.flatLine = Flatten(item.line, false);
    }
    QRectF b = item.line.isEmpty() ? item.fill.boundingRect() : item.line.boundingRect();
    if (!item.fill.isEmpty()) {
        b |= item.fill.boundingRect();
    }
    // Half of the pen's width lies outside the path, so a 0.02 wide pen grows each side by 0.01.
    const double pad = item.line.isEmpty() ? 0 : item.pen.widthF() / 2;
    item.bounds = b.adjusted(-pad, -pad, pad, pad);
}

QPainterPath ArrowHeads(CellResolver& cells, const Sheet& s, const QPainterPath& line,
                        double weight) {
    const int begin = static_cast<int>(cells.Num(s, kBeginArrow, 0));
    const int end = static_cast<int>(cells.Num(s, kEndArrow, 0));
    QPainterPath out;
    if (begin <= 0 && end <= 0) {
        return out;
    }
    // Enlarged 100 times so that the short lines at a curve's ends follow its direction closely;
    // head() divides its points by 100 again.
    const QList<QPolygonF> polys = line.toSubpathPolygons(QTransform::fromScale(100, 100));
    if (polys.isEmpty()) {
        return out;
    }
    auto head = [&](const QPolygonF& poly, bool atEnd, CellKey sizeKey) {
        if (poly.size() < 2) {
            return;
        }
        const QPointF tip = (atEnd ? poly.last() : poly.first()) / 100;
        QPointF from = tip;
        // The nearest point that is not the tip gives the direction.
        for (int i = 1; i < poly.size(); ++i) {
            from = (atEnd ? poly[poly.size() - 1 - i] : poly[i]) / 100;
            if (std::hypot(from.x() - tip.x(), from.y() - tip.y()) > 1e-4) {
                break;
            }
        }
        const double dx = tip.x() - from.x();
        const double dy = tip.y() - from.y();
        const double len = std::hypot(dx, dy);
        if (len < 1e-6) {
            return;
        }
        static constexpr double kLengths[] = {0.05, 0.075, 0.1, 0.14, 0.2, 0.28, 0.4};
        // The clamp keeps the index inside the table. Size 2 with a weight of 0.01 gives a length
        // of 0.1 + 0.02 = 0.12 and a base 2 * 0.35 * 0.12 = 0.084 wide.
        const int size = std::clamp(static_cast<int>(cells.Num(s, sizeKey, 2)), 0, 6);
        const double l = kLengths[size] + 2 * weight;
        const QPointF u(dx / len, dy / len);
        const QPointF n(-u.y(), u.x());
        const QPointF base = tip - l * u;
        QPolygonF tri{tip, base + 0.35 * l * n, base - 0.35 * l * n, tip};
        out.addPolygon(tri);
        out.closeSubpath();
    };
    // With several subpaths the first one carries the begin head and the last one the end head.
    if (begin > 0) {
        head(polys.first(), false, kBeginArrowSize);
    }
    if (end > 0) {
        head(polys.last(), true, kEndArrowSize);
    }
    return out;
}

bool ShadowOf(CellResolver& cells, const Sheet& s, const QPointF& pageOffset,
              const RenderItem& item, RenderItem& shadow) {
    if (cells.Num(s, kShdwPattern, 0) == 0) {
        return false;
    }
    QColor c = cells.Color(s, kShdwForegnd, QColor(0, 0, 0));
    const double trans = std::clamp(cells.Num(s, kShdwForegndTrans, 0), 0.0, 1.0);
    c.setAlphaF(static_cast<float>(1.0 - trans));
    QPointF offset = pageOffset;
    if (cells.Num(s, kShapeShdwType, 0) != 0) {
        offset = QPointF(cells.Num(s, kShapeShdwOffsetX, offset.x()),
                         cells.Num(s, kShapeShdwOffsetY, offset.y()));
    }
    QPainterPath area = item.fill;
    if (area.isEmpty()) {
        // With no fill, the stroke's outline becomes the shadow's area, so the shadow is a fill
        // alone and its bounds need no pen margin.
        QPainterPathStroker stroker(item.pen);
        area = stroker.createStroke(item.line);
    }
    if (area.isEmpty()) {
        return false;
    }
    shadow.topIndex = item.topIndex;
    shadow.fill = area.translated(offset);
    shadow.fillColor = c;
    shadow.fillBrush = QBrush(c);
    shadow.bounds = shadow.fill.boundingRect();
    ClassifySimple(shadow);
    return true;
}

}  // namespace render

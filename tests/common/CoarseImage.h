#pragma once

// A coarse measure of how far two pictures of one page lie apart: where the
// ink is (the box of pixels that are not near white) and the colours of a
// coarse grid over both. Used by the renderer's comparison test and by the
// corpus comparison with LibreOffice in bench/hostui.

#include <QColor>
#include <QImage>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace coarse {

// Mean colours of a `cols` x `rows` grid over an image.
inline std::vector<QColor> Grid(const QImage& image, int cols, int rows) {
    const QImage small = image.convertToFormat(QImage::Format_RGB32)
                             .scaled(cols, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::vector<QColor> out;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            out.push_back(QColor(small.pixel(x, y)));
        }
    }
    return out;
}

inline bool IsBlank(const QColor& c) {
    return c.red() > 245 && c.green() > 245 && c.blue() > 245;
}

inline double ColorDistance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// The smallest rectangle, as fractions of the image, holding every pixel
// that is not near white; empty for a blank image.
inline QRectF InkBox(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qRed(line[x]) < 245 || qGreen(line[x]) < 245 || qBlue(line[x]) < 245) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return {};
    }
    return QRectF(static_cast<double>(x0) / img.width(), static_cast<double>(y0) / img.height(),
                  static_cast<double>(x1 - x0 + 1) / img.width(),
                  static_cast<double>(y1 - y0 + 1) / img.height());
}

// Intersection over union of two rectangles; 0 when either is empty.
inline double Overlap(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    const double inter = i.width() * i.height();
    const double uni = a.width() * a.height() + b.width() * b.height() - inter;
    return uni > 0 ? inter / uni : 0;
}

struct Comparison {
    double inkOverlap = 0;       // Overlap of the two ink boxes
    double inkAgreement = 0;     // grid cells inked in both over those inked in either
    double colourAgreement = 0;  // of the cells inked in both, those of near colours
    // 0 when the pictures agree on all three, 1 when on none.
    double Difference() const { return 1 - (inkOverlap + inkAgreement + colourAgreement) / 3; }
};

// Compares `ours` with `peer`, both scaled to the peer's size; the grid is
// `cols` cells wide.
inline Comparison Compare(const QImage& ours, const QImage& peer, int cols = 24) {
    Comparison c;
    if (ours.isNull() || peer.isNull()) {
        return c;
    }
    const QImage a = ours.scaled(peer.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRectF inkA = InkBox(a);
    const QRectF inkB = InkBox(peer);
    c.inkOverlap = inkA.isEmpty() && inkB.isEmpty() ? 1 : Overlap(inkA, inkB);
    const int rows = std::max(1, cols * peer.height() / std::max(1, peer.width()));
    const std::vector<QColor> ga = Grid(a, cols, rows);
    const std::vector<QColor> gb = Grid(peer, cols, rows);
    int both = 0, either = 0, close = 0;
    for (std::size_t i = 0; i < ga.size(); ++i) {
        const bool ia = !IsBlank(ga[i]);
        const bool ib = !IsBlank(gb[i]);
        both += ia && ib;
        either += ia || ib;
        close += ia && ib && ColorDistance(ga[i], gb[i]) < 80;
    }
    c.inkAgreement = either > 0 ? static_cast<double>(both) / either : 1;
    c.colourAgreement = both > 0 ? static_cast<double>(close) / both : (either > 0 ? 0 : 1);
    return c;
}

}  // namespace coarse

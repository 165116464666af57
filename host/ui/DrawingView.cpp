/*
 * Draws one page into a cached image and turns mouse, wheel and key input into view changes or
 * signals. m_zoom and m_origin define the view: PageTransform builds the mapping from page inches
 * to widget pixels out of them, for painting and hit tests alike, and the scroll bars mirror them.
 * Any change of page, zoom, origin or widget size has to mark the cache stale; paintEvent then
 * rebuilds it through EnsureCache and draws handles and the rubber band on top. User input does
 * not write m_selection: it emits SelectionRequested, and SetSelection stores the answer.
 */
#include "host/ui/DrawingView.h"

#include <QScrollBar>
#include <QStyle>

#include "host/render/PagePainter.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace hostui {
namespace {

// Zoom limits in pixels per page inch: a page 8.5 inches wide is 17 pixels wide at the lower one.
// They also keep the scale above zero, which ToPage and ShapeAt rely on when they invert it or
// divide by it.
constexpr double kMinZoom = 2;
constexpr double kMaxZoom = 4800;
// How far one line of a wheel notch scrolls, in pixels.
constexpr double kWheelLinePixels = 20;
// Widget pixels left free around a fitted page, past the page's edges at the ends of the scroll
// range, and around a shape that EnsureVisible brings in.
constexpr int kMargin = 24;
// Side of a selection handle in widget pixels, the same at every zoom.
constexpr int kHandle = 7;

}  // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // Qt then skips erasing the background, so paintEvent has to cover the whole widget; the
    // cached image does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 90);
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_vBar = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {m_hBar, m_vBar}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        // A bar's value is the negated origin: scrolling to 240 puts the page's left or top edge
        // 240 pixels before the view's.
        connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
            // UpdateScrollBars sets the bars from m_origin. Without this guard its setValue would
            // come back here, round the origin to whole pixels and drop m_fitted.
            if (m_syncingBars) {
                return;
            }
            (bar == m_hBar ? m_origin.rx() : m_origin.ry()) = -value;
            m_fitted = false;
            // The flag is enough here: the bar already holds the new value, so the sync that
            // InvalidateCache adds is not needed.
            m_cacheValid = false;
            update();
        });
    }
}

// Derives range, value, visibility and place of both bars from zoom, origin and widget size. The
// range is widened to take in the current value, so a page dragged far out is not pulled back by
// the bar clamping it.
void DrawingView::UpdateScrollBars() {
    if (m_hBar == nullptr) {
        return;
    }
    const QSizeF size = (m_page ? m_page->size : QSizeF(8.5, 11)) * m_zoom;
    m_syncingBars = true;
    auto sync = [this](QScrollBar* bar, double origin, double extent, int view) {
        const int value = static_cast<int>(std::lround(-origin));
        // From the page's far edge at the view's to its near edge at the view's, with a margin.
        const int lo = std::min(value, -kMargin);
        // For a page 816 pixels wide in a view of 600, the range runs from -24 to 816 + 24 - 600 =
        // 240. At 240 the page's right edge lies at 576, one margin inside the view.
        const int hi = std::max(value, static_cast<int>(std::lround(extent)) + kMargin - view);
        const bool needed = extent + 2 * kMargin > view || value < lo || value > hi;
        bar->setRange(lo, std::max(lo, hi));
        bar->setPageStep(std::max(1, view));
        bar->setSingleStep(40);
        bar->setValue(value);
        bar->setVisible(needed && hi > lo);
    };
    sync(m_hBar, m_origin.x(), size.width(), width());
    sync(m_vBar, m_origin.y(), size.height(), height());
    const int thick = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Each bar stops short of the corner when the other one shows, so visibility has to be settled
    // by both sync calls first.
    m_hBar->setGeometry(0, height() - thick, width() - (m_vBar->isVisible() ? thick : 0), thick);
    m_vBar->setGeometry(width() - thick, 0, thick, height() - (m_hBar->isVisible() ? thick : 0));
    m_syncingBars = false;
}

// A page of the same size keeps zoom and origin, so an edited page can replace the old one without
// the view jumping. A null page counts as another size, and the view is then fitted to 8.5 by 11
// inches.
void DrawingView::SetPage(std::shared_ptr<const render::RenderPage> page) {
    const bool sameSize = m_page && page && m_page->size == page->size;
    m_page = std::move(page);
    InvalidateCache();
    if (!sameSize) {
        m_fitted = false;
        FitPage();
    }
    update();
}

// The only place that writes m_selection. It emits nothing, so an owner may call it while
// answering SelectionRequested without starting a loop.
void DrawingView::SetSelection(const std::vector<int>& shapeIds) {
    m_selection = shapeIds;
    update();  // handles are drawn over the cached page; no repaint of shapes
}

// Computed afresh on each call, so it can't lag behind m_zoom or m_origin. Without a page it uses
// the same 8.5 by 11 inches as FitPage and UpdateScrollBars.
QTransform DrawingView::PageTransform() const {
    const QSizeF size = m_page ? m_page->size : QSizeF(8.5, 11);
    return render::PageToDevice(size, m_zoom, m_origin);
}

QPointF DrawingView::ToWidget(QPointF pagePoint) const {
    return PageTransform().map(pagePoint);
}

QPointF DrawingView::ToPage(QPointF widgetPos) const {
    return PageTransform().inverted().map(widgetPos);
}

void DrawingView::SetZoom(double pixelsPerInch, QPointF anchor) {
    pixelsPerInch = std::clamp(pixelsPerInch, kMinZoom, kMaxZoom);
    // Has to be read before m_zoom changes. With origin 24, zoom 96 and anchor 216, the page point
    // is 2 inches; at zoom 192 it would land on 408, so the origin moves by -192 to -168, and -168
    // + 384 is 216 again.
    const QPointF pagePoint = ToPage(anchor);
    m_zoom = pixelsPerInch;
    const QPointF moved = ToWidget(pagePoint);
    m_origin += anchor - moved;
    m_fitted = false;
    InvalidateCache();
    update();
    emit ZoomChanged(m_zoom);
}

void DrawingView::ZoomBy(double factor) {
    SetZoom(m_zoom * factor, QPointF(width() / 2.0, height() / 2.0));
}

void DrawingView::FitPage() {
    const QSizeF size = m_page ? m_page->size : QSizeF(8.5, 11);
    // The floor of 10 keeps the zoom positive when the widget is smaller than its two margins.
    const double availW = std::max(10, width() - 2 * kMargin);
    const double availH = std::max(10, height() - 2 * kMargin);
    // The tighter direction wins: 8.5 by 11 inches in 800 by 600 pixels gives 752 / 8.5 = 88.5 and
    // 552 / 11 = 50.2, so the zoom is 50.2 and the spare width is split evenly left and right.
    m_zoom =
        std::clamp(std::min(availW / size.width(), availH / size.height()), kMinZoom, kMaxZoom);
    m_origin =
        QPointF((width() - size.width() * m_zoom) / 2, (height() - size.height() * m_zoom) / 2);
    // Makes resizeEvent fit the page again, until a zoom, a pan or a scroll bar clears it.
    m_fitted = true;
    InvalidateCache();
    update();
    emit ZoomChanged(m_zoom);
}

// Also brings the scroll bars into line, so call it after m_zoom and m_origin have their new
// values. It does not schedule a repaint; that is left to the caller.
void DrawingView::InvalidateCache() {
    m_cacheValid = false;
    UpdateScrollBars();
}

// Repaints the cached image if it is stale or has the wrong size, and otherwise returns at once.
// That makes repaints for handles or the rubber band cheap.
void DrawingView::EnsureCache() {
    // The image is sized in device pixels but painted in widget coordinates: 800 widget pixels at
    // a ratio of 1.5 make 1200 image pixels. At least one pixel each way keeps the image valid for
    // a painter.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(std::max(1, static_cast<int>(width() * dpr)),
                       std::max(1, static_cast<int>(height() * dpr)));
    if (m_cacheValid && m_cache.size() == pixels) {
        return;
    }
    if (m_cache.size() != pixels) {
        m_cache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
    }
    m_cache.fill(QColor(0xd8, 0xdb, 0xe0));
    if (m_page) {
        QPainter p(&m_cache);
        const QRectF pageRect(m_origin, m_page->size * m_zoom);
        p.fillRect(pageRect.translated(3, 3), QColor(0, 0, 0, 40));
        // This painter has to let go of the image before PaintPageInto paints on it, as an image
        // takes one active painter at a time.
        p.end();
        render::PaintOptions options;
        options.exposed = QRectF(0, 0, width(), height());
        // Large pages paint in parallel bands: a redraw stays within a frame.
        // Overlays go into the picture too (hovering, selecting and the
        // rubber band then repaint none of them), each band's by the thread
        // that painted the band.
        const bool banded =
            !m_overlays.Empty() && m_overlays.Prepare(m_cache, PageTransform(), QRectF(rect()));
        render::PaintPageInto(m_cache, *m_page, PageTransform(), options,
                              m_page->items.size() > 2000 ? 0 : 1,
                              banded ? std::function<void(int, int)>([this](int first, int end) {
                                  m_overlays.PaintRows(first, end);
                              })
                                     : std::function<void(int, int)>());
        // The other route for overlays: if Prepare declined, they are painted in one go after the
        // page, so that they still lie above it.
        if (!banded && !m_overlays.Empty()) {
            m_overlays.PaintInto(m_cache, PageTransform(), QRectF(rect()));
        }
    }
    m_cacheValid = true;
}

void DrawingView::SelectNextShape(bool backwards, bool extend) {
    if (!m_page || m_page->tops.empty()) {
        return;
    }
    const int count = static_cast<int>(m_page->tops.size());
    int from = -1;
    // The shape last reached by keyboard counts only while it is still selected; after a click
    // elsewhere the walk goes on from the last selected shape.
    if (std::find(m_selection.begin(), m_selection.end(), m_keyboardShape) != m_selection.end()) {
        from = TopIndexOf(m_keyboardShape);
    } else if (!m_selection.empty()) {
        from = TopIndexOf(m_selection.back());
    }
    int next = 0;
    if (from < 0) {
        next = backwards ? count - 1 : 0;
    } else {
        // Adding count - 1 steps back without a negative operand: with 5 shapes, going back from 0
        // gives (0 + 4) % 5 = 4, and going forward from 4 gives 5 % 5 = 0.
        next = (from + (backwards ? count - 1 : 1)) % count;
    }
    const render::RenderTopShape& top = m_page->tops[static_cast<std::size_t>(next)];
    m_keyboardShape = top.id;
    std::vector<int> wanted;
    if (extend) {
        wanted = m_selection;
        // Taken out before it is appended, so an already selected shape is not listed twice and
        // becomes the last entry.
        wanted.erase(std::remove(wanted.begin(), wanted.end(), top.id), wanted.end());
    }
    wanted.push_back(top.id);
    emit SelectionRequested(wanted);
    // Bounds without width or height count as empty; the box of the outline then stands in for
    // them.
    EnsureVisible(top.bounds.isEmpty() ? top.outline.boundingRect() : top.bounds);
}

void DrawingView::EnsureVisible(const QRectF& pageRect) {
    if (!m_page || pageRect.isNull()) {
        return;
    }
    const QRectF r = PageTransform().mapRect(pageRect);
    const QRectF view = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QPointF shift;
    // Shift along one axis. With a view from 24 to 576, a shape from 560 to 640 needs 576 - 640 =
    // -64; one that already fits inside gives 0.
    auto along = [](double lo, double hi, double viewLo, double viewHi) {
        if (hi - lo > viewHi - viewLo) {
            return (viewLo + viewHi) / 2 - (lo + hi) / 2;
        }
        if (lo < viewLo) {
            return viewLo - lo;
        }
        if (hi > viewHi) {
            return viewHi - hi;
        }
        return 0.0;
    };
    shift.setX(along(r.left(), r.right(), view.left(), view.right()));
    shift.setY(along(r.top(), r.bottom(), view.top(), view.bottom()));
    PanBy(shift);
}

// Arrow keys, wheel, dragging and the scroll-to-shape methods all move the page through here. A
// zero shift returns early, so it neither repaints nor ends the fitted state.
void DrawingView::PanBy(QPointF shift) {
    if (shift.isNull()) {
        return;
    }
    m_origin += shift;
    m_fitted = false;
    InvalidateCache();
    update();
}

// Gives -1 without a page or for an ID the page lacks, which is how selected IDs that are not on
// the page get skipped.
int DrawingView::TopIndexOf(int shapeId) const {
    if (!m_page) {
        return -1;
    }
    for (std::size_t i = 0; i < m_page->tops.size(); ++i) {
        if (m_page->tops[i].id == shapeId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Works in widget pixels with points already mapped, so line width and handle size do not grow
// with the zoom.
void DrawingView::PaintSelection(QPainter& painter) const {
    if (!m_page) {
        return;
    }
    const QTransform t = PageTransform();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int id : m_selection) {
        const int index = TopIndexOf(id);
        if (index < 0) {
            continue;
        }
        const render::RenderTopShape& top = m_page->tops[static_cast<std::size_t>(index)];
        const QPolygonF outline = t.map(top.outline);
        QPen dashed(QColor(0x1a, 0x73, 0xe8), 1, Qt::DashLine);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        std::vector<QPointF> handles;
        // For corners (0,0), (100,0), (100,10), (0,10) the two handles lie at (0,5) and (100,5).
        // No dashed box is drawn in this case.
        if (top.oneDimensional && outline.size() >= 4) {
            // Begin and end of a connector: the middle of the box's short sides.
            const QPointF begin = (outline[0] + outline[3]) / 2;
            const QPointF end = (outline[1] + outline[2]) / 2;
            handles = {begin, end};
        } else if (outline.size() >= 4) {
            painter.drawPolygon(outline);
            // Gives eight handles, each corner and the middle of the side after it; the modulo
            // joins the fourth corner back to the first.
            for (int i = 0; i < 4; ++i) {
                handles.push_back(outline[i]);
                handles.push_back((outline[i] + outline[(i + 1) % 4]) / 2);
            }
        }
        painter.setPen(QPen(QColor(0x1a, 0x73, 0xe8), 1));
        painter.setBrush(Qt::white);
        for (const QPointF& h : handles) {
            painter.drawRect(
                QRectF(h.x() - kHandle / 2.0, h.y() - kHandle / 2.0, kHandle, kHandle));
        }
    }
}

void DrawingView::paintEvent(QPaintEvent*) {
    EnsureCache();
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_cache);
    PaintSelection(p);
    // Overlays stay above the selection's handles: those that meet the
    // selection are drawn once more, over it.
    if (!m_overlays.Empty() && m_page && !m_selection.empty()) {
        const QTransform t = PageTransform();
        QRectF selected;
        for (int id : m_selection) {
            const int index = TopIndexOf(id);
            if (index >= 0) {
                selected |= t.map(m_page->tops[static_cast<std::size_t>(index)].outline)
                                .boundingRect()
                                .adjusted(-kHandle, -kHandle, kHandle, kHandle);
            }
        }
        if (!selected.isEmpty()) {
            p.save();
            // Overlays elsewhere are already in the cached image; the clip keeps them from being
            // painted over themselves.
            p.setClipRect(selected);
            m_overlays.PaintOver(p, t, selected);
            p.restore();
        }
    }
    if (m_drag == Drag::Band && !m_band.isNull()) {
        p.setPen(QPen(QColor(0x1a, 0x73, 0xe8), 1));
        p.setBrush(QColor(0x1a, 0x73, 0xe8, 40));
        p.drawRect(m_band.normalized());
    }
}

void DrawingView::resizeEvent(QResizeEvent*) {
    InvalidateCache();
    UpdateScrollBars();
    // A fitted page, or the empty view, is fitted to the new size. Otherwise zoom and origin stay,
    // and the page keeps its place relative to the top-left corner.
    if (m_fitted || !m_page) {
        FitPage();
    }
}

int DrawingView::ShapeAt(QPointF widgetPos) const {
    if (!m_page) {
        return 0;
    }
    const QPointF p = ToPage(widgetPos);
    // Four screen pixels in page inches, about 0.042 at zoom 96, so the reach of a click looks the
    // same at every zoom.
    const double tolerance = 4.0 / m_zoom;
    // Runs from the end of the list because later shapes are drawn on top.
    for (auto it = m_page->tops.rbegin(); it != m_page->tops.rend(); ++it) {
        const QRectF grown = it->bounds.adjusted(-tolerance, -tolerance, tolerance, tolerance);
        if (!grown.contains(p)) {
            continue;
        }
        // A connector counts only near its own path; a click in the empty part of its box falls
        // through to the shapes beneath.
        if (it->oneDimensional) {
            const QRectF probe(p.x() - tolerance, p.y() - tolerance, 2 * tolerance, 2 * tolerance);
            if (it->hitPath.intersects(probe) || it->hitPath.contains(p)) {
                return it->id;
            }
            continue;
        }
        if (it->outline.containsPoint(p, Qt::OddEvenFill) || it->bounds.contains(p)) {
            return it->id;
        }
    }
    return 0;
}

std::vector<int> DrawingView::ShapesIn(const QRectF& widgetRect) const {
    std::vector<int> out;
    if (!m_page) {
        return out;
    }
    // Mapping the rectangle once lets every shape be tested in page inches.
    const QRectF r = PageTransform().inverted().mapRect(widgetRect.normalized());
    for (const render::RenderTopShape& top : m_page->tops) {
        if (r.contains(top.outline.boundingRect())) {
            out.push_back(top.id);
        }
    }
    return out;
}

// The order of tests sets the priority: panning first, then overlays, then shapes, and a rubber
// band where nothing was hit. Overlays come before shapes because they are drawn above them.
void DrawingView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    m_pressPos = event->position().toPoint();
    m_lastPos = m_pressPos;
    // Kept for the release, so letting go of Shift or Ctrl during a drag does not change what the
    // band does.
    m_pressModifiers = event->modifiers();
    if (event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier))) {
        m_drag = Drag::Pan;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (const OverlayEntry* overlay = m_overlays.At(event->position(), PageTransform())) {
        m_drag = Drag::None;
        emit OverlayClicked(overlay->shapeId);
        return;
    }
    const bool additive = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    const int hit = ShapeAt(event->position());
    if (hit != 0) {
        std::vector<int> next;
        if (additive) {
            next = m_selection;
            auto it = std::find(next.begin(), next.end(), hit);
            // Shift or Ctrl toggles: with 3 and 5 selected, a click on 5 asks for 3 alone, and a
            // click on 8 asks for 3, 5 and 8.
            if (it != next.end()) {
                next.erase(it);
            } else {
                next.push_back(hit);
            }
        } else if (std::find(m_selection.begin(), m_selection.end(), hit) != m_selection.end()) {
            next = m_selection;  // a click on a selected shape keeps the selection
        } else {
            next = {hit};
        }
        m_drag = Drag::None;
        if (next != m_selection) {
            emit SelectionRequested(next);
        }
        return;
    }
    m_drag = Drag::Band;
    m_band = QRect(m_pressPos, QSize());
}

void DrawingView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::Pan) {
        PanBy(QPointF(pos - m_lastPos));
        // Each move pans only by the distance since the previous one; without this the earlier
        // distance would be added again every time.
        m_lastPos = pos;
    } else if (m_drag == Drag::Band) {
        m_band = QRect(m_pressPos, pos);
        update();
    }
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_drag == Drag::Pan) {
        unsetCursor();
    } else if (m_drag == Drag::Band) {
        const bool additive = (m_pressModifiers & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
        const QRect band = QRect(m_pressPos, event->position().toPoint()).normalized();
        std::vector<int> next = additive ? m_selection : std::vector<int>{};
        // A click without movement gives a 1 by 1 band, which picks nothing: the request is then
        // empty and clears the selection, or with Shift or Ctrl leaves it as it was.
        if (band.width() > 3 || band.height() > 3) {
            for (int id : ShapesIn(band)) {
                if (std::find(next.begin(), next.end(), id) == next.end()) {
                    next.push_back(id);
                }
            }
        }
        m_band = QRect();
        if (next != m_selection) {
            emit SelectionRequested(next);
        }
        update();
    }
    m_drag = Drag::None;
}

void DrawingView::wheelEvent(QWheelEvent* event) {
    // Ctrl and the wheel zoom at the pointer; the wheel alone scrolls the
    // page, Shift and the wheel sideways, as document viewers do.
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // Finer wheels work too: four events of 30 each multiply by the fourth root of 1.2,
        // together the same as one full notch.
        const double steps = angle.y() / 120.0;
        if (steps != 0) {
            SetZoom(m_zoom * std::pow(1.2, steps), event->position());
        }
        event->accept();
        return;
    }
    QPointF shift;
    if (!event->pixelDelta().isNull()) {
        // Touchpads give the distance in pixels.
        shift = QPointF(event->pixelDelta());
    } else {
        // A notch of a wheel is 120; it scrolls as many lines as the
        // desktop asks for.
        const double pixelsPerNotch = kWheelLinePixels * QApplication::wheelScrollLines();
        // At three lines a notch gives 3 * 20 = 60 pixels. Turning the wheel towards the user
        // gives a negative angle, which moves the page up.
        shift = QPointF(angle) * (pixelsPerNotch / 120.0);
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Uses the vertical distance if there is one, otherwise the horizontal, for devices that
        // already report the movement as sideways.
        shift = QPointF(shift.y() != 0 ? shift.y() : shift.x(), 0);
    }
    event->accept();
    PanBy(shift);
}

bool DrawingView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const OverlayEntry* overlay = m_overlays.At(help->pos(), PageTransform());
        // A tooltip source, once set, has the last word: if it returns an empty text, the entry's
        // own tooltip is not used instead.
        const QString tip = overlay == nullptr ? QString()
                            : m_tooltipSource  ? m_tooltipSource(overlay->shapeId)
                                               : overlay->tooltip;
        if (!tip.isEmpty()) {
            // A tip is non-empty only when an overlay was found, so the pointer is valid here. The
            // rectangle makes Qt hide the tip when the pointer leaves the overlay.
            QToolTip::showText(help->globalPos(), tip, this,
                               OverlayLayer::Place(*overlay, PageTransform()).toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void DrawingView::ShowShape(int shapeId) {
    const int index = TopIndexOf(shapeId);
    if (index < 0) {
        return;
    }
    const QRectF box = PageTransform().mapRect(
        m_page->tops[static_cast<std::size_t>(index)].outline.boundingRect());
    // A shape wholly in sight does not move the view. One larger than the view can never be
    // contained, so it is centred on each call.
    if (QRectF(rect()).contains(box)) {
        return;
    }
    PanBy(QPointF(width() / 2.0, height() / 2.0) - box.center());
}

void DrawingView::keyPressEvent(QKeyEvent* event) {
    const double step = 40;
    switch (event->key()) {
        case Qt::Key_Escape:
            if (!m_selection.empty()) {
                emit SelectionRequested({});
            }
            return;
        case Qt::Key_Left:
            // The arrows move the view, so the page goes the opposite way: Left shifts it to the
            // right and uncovers what lies left.
            PanBy({step, 0});
            return;
        case Qt::Key_Right:
            PanBy({-step, 0});
            return;
        case Qt::Key_Up:
            PanBy({0, step});
            return;
        case Qt::Key_Down:
            PanBy({0, -step});
            return;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            // 1.25 and 0.8 are inverses, so one step in and one out return to the same zoom: 96,
            // 120, 96.
            ZoomBy(1.25);
            return;
        case Qt::Key_Minus:
            ZoomBy(0.8);
            return;
        default:
            // The base class leaves the key unaccepted, so a parent widget can still handle it.
            QWidget::keyPressEvent(event);
            return;
    }
}

}  // namespace hostui

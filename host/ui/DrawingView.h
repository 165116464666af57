#pragma once

// The canvas of a drawing window: paints one page, zooms and pans, and turns
// clicks and rubber bands into selection requests. It does not change the
// selection itself: the owner forwards each request to the host core and
// shows what the core then reports through SetSelection.

#include "host/render/RenderScene.h"
#include "host/ui/OverlayLayer.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QScrollBar;

namespace hostui {

class DrawingView : public QWidget {
    Q_OBJECT
  public:
    explicit DrawingView(QWidget* parent = nullptr);

    // Shows `page`; a page of another size is fitted into the view.
    void SetPage(std::shared_ptr<const render::RenderPage> page);
    const render::RenderPage* Page() const { return m_page.get(); }

    // Top-level shape IDs drawn with selection handles; unknown IDs are ignored.
    void SetSelection(const std::vector<int>& shapeIds);
    const std::vector<int>& Selection() const { return m_selection; }

    // Where the tooltip of an overlay comes from when the pointer rests on it
    // (the top-level shape's ID in, the text or HTML out); without one, the
    // entry's own tooltip.
    void SetOverlayTooltipSource(std::function<QString(int shapeId)> source) {
        m_tooltipSource = std::move(source);
    }
    // The add-ins' overlays on the shown page (see OverlayLayer).
    OverlayLayer& Overlays() { return m_overlays; }
    void OverlaysUpdated() {
        m_cacheValid = false;
        update();
    }
    // Scrolls, keeping the zoom, so that the shape's box is in sight (centred
    // when it was not); unknown IDs are ignored.
    void ShowShape(int shapeId);

    // Device pixels per page inch.
    double Zoom() const { return m_zoom; }
    // Zooms to `pixelsPerInch` (clamped), keeping the page point under `anchor`.
    void SetZoom(double pixelsPerInch, QPointF anchor);
    void ZoomBy(double factor);
    void FitPage();

    // Keyboard selection: asks for the next (or previous) top-level shape in
    // stacking order after the one the keyboard last reached (else the last
    // selected), wrapping round at the ends; `extend` adds it to the
    // selection instead of selecting it alone. The shape is scrolled into view.
    void SelectNextShape(bool backwards, bool extend);
    // Pans the least that shows `pageRect` (page inches) whole, or centres it
    // when it is larger than the view.
    void EnsureVisible(const QRectF& pageRect);

    // The topmost top-level shape ID at a widget position; 0 for none.
    int ShapeAt(QPointF widgetPos) const;
    // Top-level shape IDs whose whole drawing lies inside a widget rectangle.
    std::vector<int> ShapesIn(const QRectF& widgetRect) const;
    // Widget position of a page point, and back.
    QPointF ToWidget(QPointF pagePoint) const;
    QPointF ToPage(QPointF widgetPos) const;

  signals:
    // The user asked for this selection (click, Shift/Ctrl-click, rubber band,
    // Escape on empty space).
    void SelectionRequested(std::vector<int> shapeIds);
    void ZoomChanged(double pixelsPerInch);
    // The user clicked the overlay of a top-level shape.
    void OverlayClicked(int shapeId);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // Moves the page on the screen by `shift` pixels and redraws.
    void PanBy(QPointF shift);
    QTransform PageTransform() const;
    void InvalidateCache();
    void EnsureCache();
    void PaintSelection(QPainter& painter) const;
    int TopIndexOf(int shapeId) const;

    std::shared_ptr<const render::RenderPage> m_page;
    std::vector<int> m_selection;
    int m_keyboardShape = 0;  // the shape ID Tab last reached; 0 for none
    OverlayLayer m_overlays;
    std::function<QString(int)> m_tooltipSource;
    double m_zoom = 96;
    QPointF m_origin;  // widget position of the page's top-left corner
    bool m_fitted = false;

    QImage m_cache;  // the page as painted at the current zoom and origin
    bool m_cacheValid = false;
    // Scroll bars over the right and bottom edges while the page is larger
    // than the view; they move the page as the other ways of panning do.
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
    bool m_syncingBars = false;
    void UpdateScrollBars();

    enum class Drag { None, Band, Pan };
    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    QPoint m_lastPos;
    QRect m_band;
    Qt::KeyboardModifiers m_pressModifiers;
};

}  // namespace hostui

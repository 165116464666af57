#pragma once

// A page made ready for painting: every visible piece of every shape, in
// drawing order, in page coordinates (inches, y up). Built once per page from
// the drawing's XML and rebuilt when the page changes; painting reads it only.

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "host/render/SceneText.h"
#include "host/render/ShapeFields.h"

namespace host {
class Page;
}

namespace render {

struct RenderItem {
    int topIndex = -1;  // the top-level shape this piece belongs to
    QPainterPath fill;  // page coordinates; empty when nothing fills
    QPainterPath line;  // page coordinates; empty when nothing strokes
    // The same outlines with curves flattened to lines, for pieces that are
    // small on screen; empty when the outlines have no curves.
    QPainterPath flatFill;
    QPainterPath flatLine;
    // Set when both outlines are one axis-aligned rectangle or ellipse in page
    // coordinates: painted through QPainter's fast paths.
    enum class Simple { None, Rect, Ellipse } simple = Simple::None;
    QRectF simpleRect;
    QColor fillColor;
    QBrush fillBrush;
    QPen pen;       // width in inches
    QPen thinPen;   // the same line one device pixel wide, for zoomed-out views
    QRectF bounds;  // page coordinates, including the line
    std::shared_ptr<RenderText> text;
    std::shared_ptr<const QImage> image;  // a picture; null image means undecodable
    QTransform imageToPage;               // image pixels to page
    bool picturePlaceholder = false;      // a picture we cannot decode (metafile)
};

// A top-level shape of the page: the unit of selection.
struct RenderTopShape {
    int id = 0;
    std::string name;
    QPolygonF outline;            // its box in page coordinates
    QRectF bounds;                // everything it draws, page coordinates
    bool oneDimensional = false;  // a connector or line: hit along its path
    QPainterPath hitPath;         // page coordinates, for one-dimensional shapes
    // The boxes of the sub-shapes the page itself holds (a group's own
    // members, not those it takes from its master), by ID, page coordinates.
    struct SubShape {
        int id = 0;
        QPolygonF outline;
    };
    std::vector<SubShape> subShapes;
};

struct RenderPage {
    QSizeF size{8.5, 11};  // paper inches
    std::vector<RenderItem> items;
    std::vector<RenderTopShape> tops;
    int shapeCount = 0;  // every shape, sub-shapes included
};

// What the scene builder reads of a drawing besides its pages and masters,
// which it reads through the drawing model.
class IDrawingParts {
  public:
    virtual ~IDrawingParts() = default;
    // <VisioDocument> root (style sheets, colours); null when absent.
    virtual pugi::xml_node DocumentRoot() = 0;
    // The picture that relationship `relId` of the part rooted at `partRoot`
    // points to, decoded; null (or a null image) when there is none or it
    // cannot be decoded.
    virtual std::shared_ptr<const QImage> RelatedImage(pugi::xml_node partRoot,
                                                       const std::string& relId) = 0;
    // The theme's accent colour used for themed fills; invalid when unknown.
    virtual QColor ThemeAccent() = 0;
    // Colour `index` (1-7) of the theme's first colour variation; invalid
    // when the theme has none.
    virtual QColor ThemeVariationColor(int /*index*/) { return {}; }
    // The theme's face for Latin text (its minor font); empty when unknown.
    virtual QString ThemeFont() { return {}; }
};

// How a page is drawn: how its stored lengths become lengths on paper, and
// the page its fields name. Sizes and
// coordinates are stored in drawing units (a plan at 1 in = 12 ft stores a
// 10 ft wall as 120 in); line weights, text sizes, margins, indents and shadow
// offsets are stored as they lie on paper.
struct PageSetup {
    QSizeF size{8.5, 11};  // PageWidth x PageHeight, drawing units
    double scale = 1;      // paper length of one drawing unit: PageScale / DrawingScale
    QPointF shadowOffset{0.125, -0.125};  // the page's default shadow offset, paper inches
    // The page the text shows on, for its fields: this page, or for a
    // background page the page in front of it.
    ShownPage shown;
};

// Builds the scene of `page` in paper inches from its live DOM; each shape
// inherits from the master shape the drawing model links it to. Never
// throws on odd content: unknown rows, cells and parts draw nothing. Large
// pages are built in runs of shapes on several threads (`threads` runs; 0
// chooses by the page's size), each calling `parts` one at a time; the scene
// is the same however many build it.
RenderPage BuildRenderPage(IDrawingParts& parts, const host::Page& page, const PageSetup& setup,
                           int threads = 0);

// A colour cell's stored value: "#rrggbb", a palette index (the document's
// colour table beyond 23); invalid for "Themed" and unknown values.
QColor ParseColor(const char* value, pugi::xml_node documentRoot);

}  // namespace render

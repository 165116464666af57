#include "host/render/RenderScene.h"

#include "base/ParallelFor.h"
#include "host/core/Page.h"
#include "host/core/ShapeNode.h"
#include "host/render/CellResolver.h"
#include "host/render/SceneFill.h"
#include "host/render/ScenePiece.h"
#include "host/render/ShapeGeometry.h"
#include "host/render/ShapeText.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace render {
namespace {

// Emits the pieces of a run of a page's top-level shapes, in drawing order:
// for each shape its geometry (after its shadow, before its arrow heads),
// its picture, its sub-shapes, then its text.
class SceneBuilder {
  public:
    SceneBuilder(IDrawingParts& parts, const host::Page& page, const PageSetup& setup)
        : m_parts(parts),
          m_model(page),
          m_setup(setup),
          m_cells(parts.DocumentRoot()),
          m_theme(ThemeColors::Of(parts)),
          m_text(m_cells.DocumentRoot(), parts.ThemeFont(), setup.scale, setup.shown) {
        m_page.size = setup.size * setup.scale;
    }

    // The scene of the top-level shapes [begin, end) of the page.
    RenderPage Build(const std::vector<pugi::xml_node>& shapes, std::size_t begin,
                     std::size_t end) {
        m_page.tops.reserve(end - begin);
        m_page.items.reserve((end - begin) * 2);
        for (std::size_t i = begin; i < end; ++i) {
            const pugi::xml_node shape = shapes[i];
            const int top = static_cast<int>(m_page.tops.size());
            RenderTopShape t;
            t.id = shape.attribute("ID").as_int();
            const char* name = shape.attribute("Name").value();
            t.name = *name != '\0' ? name : shape.attribute("NameU").value();
            m_page.tops.push_back(std::move(t));
            const std::size_t firstItem = m_page.items.size();
            ShapeInstance(shape, true, m_toPaper, top, 0);
            FinishTop(top, firstItem);
        }
        return std::move(m_page);
    }

  private:
    // The master shape the model links a shape of the page to; null when none
    // (shapes of a master inherit from nothing).
    pugi::xml_node MasterShapeOf(pugi::xml_node shape) const {
        const host::ShapeNode* node = m_model.ShapeOf(shape);
        const host::ShapeNode* master = node != nullptr ? node->Inherited() : nullptr;
        return master != nullptr ? master->Xml() : pugi::xml_node();
    }

    // `onPage`: a shape of the page's own XML, not one of a master's.
    void ShapeInstance(pugi::xml_node shape, bool onPage, const QTransform& parent, int top,
                       int depth) {
        if (depth > 32) {
            return;
        }
        ++m_page.shapeCount;
        const Sheet s = m_cells.SheetOf(shape, onPage ? MasterShapeOf(shape) : pugi::xml_node());
        const double w = m_cells.Num(s, kWidth, 0);
        const double h = m_cells.Num(s, kHeight, 0);
        QTransform local;
        local.translate(m_cells.Num(s, kPinX, 0), m_cells.Num(s, kPinY, 0));
        local.rotateRadians(m_cells.Num(s, kAngle, 0));
        local.scale(m_cells.Num(s, kFlipX, 0) != 0 ? -1 : 1,
                    m_cells.Num(s, kFlipY, 0) != 0 ? -1 : 1);
        local.translate(-m_cells.Num(s, kLocPinX, w / 2), -m_cells.Num(s, kLocPinY, h / 2));
        const QTransform toPage = local * parent;

        RenderTopShape& t = m_page.tops[static_cast<std::size_t>(top)];
        if (depth == 0) {
            t.outline = toPage.map(QPolygonF(QRectF(0, 0, w, h)));
            t.oneDimensional =
                m_cells.Value(s, kBeginX) != nullptr && m_cells.Value(s, kEndX) != nullptr;
        } else if (onPage) {
            t.subShapes.push_back(
                {shape.attribute("ID").as_int(), toPage.map(QPolygonF(QRectF(0, 0, w, h)))});
        }

        Geometry(s, w, h, toPage, top);
        Picture(s, w, h, toPage, top);

        pugi::xml_node children = shape.child("Shapes");
        bool childrenOnPage = onPage;
        if (!children && s.master) {
            children = s.master.child("Shapes");
            childrenOnPage = false;  // IDs of the master's shapes
        }
        for (pugi::xml_node child : children.children("Shape")) {
            ShapeInstance(child, childrenOnPage, toPage, top, depth + 1);
        }
        RenderItem text = m_text.Read(m_cells, s, w, h, toPage);
        if (text.text) {
            text.topIndex = top;
            m_page.items.push_back(std::move(text));
        }
    }

    // The outline of the shape's geometry sections, filled and stroked as
    // its cells say, after its shadow and before its arrow heads.
    void Geometry(const Sheet& s, double w, double h, const QTransform& toPage, int top) {
        QPainterPath fill;
        QPainterPath line;
        for (const GeometrySection& g : CellResolver::Geometry(s)) {
            const SectionPaths p = BuildSectionPaths(g, w, h);
            fill.addPath(p.fill);
            line.addPath(p.line);
        }
        if (fill.isEmpty() && line.isEmpty()) {
            return;
        }
        RenderItem item;
        item.topIndex = top;
        if (!fill.isEmpty() &&
            ApplyShapeFill(m_cells, s, m_theme, QRectF(0, 0, w, h), toPage, item)) {
            item.fill = toPage.map(fill);
        }
        if (!line.isEmpty() && ApplyShapeLine(m_cells, s, m_theme, item)) {
            item.line = toPage.map(line);
        }
        if (item.fill.isEmpty() && item.line.isEmpty()) {
            return;
        }
        FinishPiece(item);
        RenderTopShape& t = m_page.tops[static_cast<std::size_t>(top)];
        if (t.oneDimensional && !item.line.isEmpty()) {
            t.hitPath.addPath(item.line);
        }
        QPainterPath arrows;
        if (!item.line.isEmpty()) {
            arrows = ArrowHeads(m_cells, s, item.line, item.pen.widthF());
        }
        const QColor arrowColor = item.pen.color();
        RenderItem shadow;
        if (ShadowOf(m_cells, s, m_setup.shadowOffset, item, shadow)) {
            m_page.items.push_back(std::move(shadow));
        }
        m_page.items.push_back(std::move(item));
        if (!arrows.isEmpty()) {
            RenderItem head;
            head.topIndex = top;
            head.fill = arrows;
            head.fillColor = arrowColor;
            head.fillBrush = QBrush(arrowColor);
            head.bounds = arrows.boundingRect();
            m_page.items.push_back(std::move(head));
        }
    }

    // The shape's picture (its ForeignData, or its master shape's), through
    // the relationships of the part that holds it; a placeholder box where
    // the picture cannot be decoded.
    void Picture(const Sheet& s, double w, double h, const QTransform& toPage, int top) {
        const pugi::xml_node fd = CellResolver::Element(s, "ForeignData");
        const std::string relId = fd.child("Rel").attribute("r:id").value();
        if (relId.empty()) {
            return;
        }
        // The root element of the part that holds it: the page's or a master's.
        pugi::xml_node part = fd;
        while (part.parent() && part.parent().type() != pugi::node_document) {
            part = part.parent();
        }
        const std::string key =
            std::to_string(reinterpret_cast<std::uintptr_t>(part.internal_object())) + "|" + relId;
        auto it = m_images.find(key);
        if (it == m_images.end()) {
            std::shared_ptr<const QImage> img = m_parts.RelatedImage(part, relId);
            if (img == nullptr) {
                img = std::make_shared<const QImage>();
            }
            it = m_images.emplace(key, std::move(img)).first;
        }
        const double ix = m_cells.Num(s, kImgOffsetX, 0);
        const double iy = m_cells.Num(s, kImgOffsetY, 0);
        const double iw = m_cells.Num(s, kImgWidth, w);
        const double ih = m_cells.Num(s, kImgHeight, h);
        const QRectF target(ix, iy, iw, ih);
        RenderItem item;
        item.topIndex = top;
        const QImage& img = *it->second;
        if (img.isNull() || img.width() == 0 || img.height() == 0) {
            item.picturePlaceholder = true;
            QPainterPath p;
            p.addRect(target);
            item.line = toPage.map(p);
            item.pen = QPen(QColor(160, 160, 160), 0.01);
            item.thinPen = QPen(QColor(160, 160, 160), 0);
            item.fill = item.line;
            item.fillColor = QColor(235, 235, 235);
            item.fillBrush = QBrush(item.fillColor);
        } else {
            item.image = it->second;
            // Image rows run downwards; page y runs upwards.
            const QTransform imgToLocal(iw / img.width(), 0, 0, -ih / img.height(), ix, iy + ih);
            item.imageToPage = imgToLocal * toPage;
        }
        item.bounds = toPage.mapRect(target);
        m_page.items.push_back(std::move(item));
    }

    void FinishTop(int top, std::size_t firstItem) {
        RenderTopShape& t = m_page.tops[static_cast<std::size_t>(top)];
        QRectF b = t.outline.boundingRect();
        for (std::size_t i = firstItem; i < m_page.items.size(); ++i) {
            b |= m_page.items[i].bounds;
        }
        t.bounds = b;
        if (t.oneDimensional && !t.hitPath.isEmpty()) {
            QPainterPathStroker stroker;
            stroker.setWidth(0.08);
            t.hitPath = stroker.createStroke(t.hitPath);
        }
    }

    IDrawingParts& m_parts;
    const host::Page& m_model;
    PageSetup m_setup;
    // Drawing units to paper inches: the root of every shape's transform.
    QTransform m_toPaper = QTransform::fromScale(m_setup.scale, m_setup.scale);
    RenderPage m_page;
    CellResolver m_cells;
    ThemeColors m_theme;
    ShapeTextReader m_text;
    std::unordered_map<std::string, std::shared_ptr<const QImage>> m_images;
};

// The drawing's parts for builders on several threads: one call at a time.
// The calls are few beside the work on each shape.
class SharedParts final : public IDrawingParts {
  public:
    explicit SharedParts(IDrawingParts& parts) : m_parts(parts) {}
    pugi::xml_node DocumentRoot() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_parts.DocumentRoot();
    }
    std::shared_ptr<const QImage> RelatedImage(pugi::xml_node partRoot,
                                               const std::string& relId) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_parts.RelatedImage(partRoot, relId);
    }
    QColor ThemeAccent() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_parts.ThemeAccent();
    }
    QColor ThemeVariationColor(int index) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_parts.ThemeVariationColor(index);
    }
    QString ThemeFont() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_parts.ThemeFont();
    }

  private:
    IDrawingParts& m_parts;
    std::mutex m_mutex;
};

// Pages with fewer top-level shapes are built on one thread.
constexpr std::size_t kShapesPerThread = 1500;

// The runs built side by side joined in order: one scene.
RenderPage JoinRuns(std::vector<RenderPage>& runs) {
    RenderPage page = std::move(runs[0]);
    std::size_t items = 0;
    std::size_t tops = 0;
    for (const RenderPage& run : runs) {
        items += run.items.size();
        tops += run.tops.size();
    }
    page.items.reserve(items);
    page.tops.reserve(tops);
    for (std::size_t r = 1; r < runs.size(); ++r) {
        const int offset = static_cast<int>(page.tops.size());
        for (RenderItem& item : runs[r].items) {
            item.topIndex += item.topIndex >= 0 ? offset : 0;
            page.items.push_back(std::move(item));
        }
        for (RenderTopShape& top : runs[r].tops) {
            page.tops.push_back(std::move(top));
        }
        page.shapeCount += runs[r].shapeCount;
    }
    return page;
}

}  // namespace

RenderPage BuildRenderPage(IDrawingParts& parts, const host::Page& page, const PageSetup& setup,
                           int threadCount) {
    std::vector<pugi::xml_node> shapes;
    for (pugi::xml_node shape : page.Contents().child("Shapes").children("Shape")) {
        shapes.push_back(shape);
    }
    const std::size_t runs =
        threadCount > 0
            ? std::min<std::size_t>(static_cast<std::size_t>(threadCount), shapes.size())
            : base::WorkerCount(shapes.size() / kShapesPerThread);
    if (runs <= 1) {
        SceneBuilder builder(parts, page, setup);
        return builder.Build(shapes, 0, shapes.size());
    }
    // The model links a shape to its master shape on first asking: asked
    // here, so that the builders on several threads only read the links.
    for (const host::ShapeNode* shape : page.AllShapes()) {
        shape->Inherited();
    }
    SharedParts shared(parts);
    std::vector<RenderPage> pieces(runs);
    const std::size_t step = (shapes.size() + runs - 1) / runs;
    base::ParallelFor(runs, [&](std::size_t r) {
        SceneBuilder builder(shared, page, setup);
        pieces[r] = builder.Build(shapes, std::min(shapes.size(), r * step),
                                  std::min(shapes.size(), (r + 1) * step));
    });
    return JoinRuns(pieces);
}

}  // namespace render

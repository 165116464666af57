#include "host/render/RenderScene.h"

#include "host/render/SceneFill.h"
#include "host/render/ShapeGeometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPathStroker>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <string_view>
#include <unordered_map>

namespace render {
namespace {

// The shape cells the painter reads; one pass over a shape's children fills them.
enum CellKey : int {
    kPinX,
    kPinY,
    kWidth,
    kHeight,
    kLocPinX,
    kLocPinY,
    kAngle,
    kFlipX,
    kFlipY,
    kLineWeight,
    kLineColor,
    kLinePattern,
    kLineCap,
    kLineColorTrans,
    kBeginArrow,
    kEndArrow,
    kBeginArrowSize,
    kEndArrowSize,
    kQuickStyleLineColor,
    kFillForegnd,
    kFillPattern,
    kFillForegndTrans,
    kFillBkgnd,
    kFillBkgndTrans,
    kFillGradientEnabled,
    kFillGradientDir,
    kFillGradientAngle,
    kShdwForegnd,
    kShdwForegndTrans,
    kShdwPattern,
    kShapeShdwOffsetX,
    kShapeShdwOffsetY,
    kShapeShdwType,
    kQuickStyleFillColor,
    kTxtPinX,
    kTxtPinY,
    kTxtWidth,
    kTxtHeight,
    kTxtLocPinX,
    kTxtLocPinY,
    kTxtAngle,
    kVerticalAlign,
    kLeftMargin,
    kRightMargin,
    kTopMargin,
    kBottomMargin,
    kHideText,
    kBeginX,
    kEndX,
    kImgOffsetX,
    kImgOffsetY,
    kImgWidth,
    kImgHeight,
    kCharColor,
    kCharSize,
    kCharStyle,
    kCharFont,
    kCharColorTrans,
    kCharStrikethru,
    kCharDblUnderline,
    kCharPos,
    kCharCase,
    kParaHorzAlign,
    kParaIndFirst,
    kParaIndLeft,
    kParaIndRight,
    kParaSpLine,
    kParaSpBefore,
    kParaSpAfter,
    kParaBullet,
    kParaBulletStr,
    kCellCount
};

constexpr std::array<const char*, kCellCount> kCellNames = {"PinX",
                                                            "PinY",
                                                            "Width",
                                                            "Height",
                                                            "LocPinX",
                                                            "LocPinY",
                                                            "Angle",
                                                            "FlipX",
                                                            "FlipY",
                                                            "LineWeight",
                                                            "LineColor",
                                                            "LinePattern",
                                                            "LineCap",
                                                            "LineColorTrans",
                                                            "BeginArrow",
                                                            "EndArrow",
                                                            "BeginArrowSize",
                                                            "EndArrowSize",
                                                            "QuickStyleLineColor",
                                                            "FillForegnd",
                                                            "FillPattern",
                                                            "FillForegndTrans",
                                                            "FillBkgnd",
                                                            "FillBkgndTrans",
                                                            "FillGradientEnabled",
                                                            "FillGradientDir",
                                                            "FillGradientAngle",
                                                            "ShdwForegnd",
                                                            "ShdwForegndTrans",
                                                            "ShdwPattern",
                                                            "ShapeShdwOffsetX",
                                                            "ShapeShdwOffsetY",
                                                            "ShapeShdwType",
                                                            "QuickStyleFillColor",
                                                            "TxtPinX",
                                                            "TxtPinY",
                                                            "TxtWidth",
                                                            "TxtHeight",
                                                            "TxtLocPinX",
                                                            "TxtLocPinY",
                                                            "TxtAngle",
                                                            "VerticalAlign",
                                                            "LeftMargin",
                                                            "RightMargin",
                                                            "TopMargin",
                                                            "BottomMargin",
                                                            "HideText",
                                                            "BeginX",
                                                            "EndX",
                                                            "ImgOffsetX",
                                                            "ImgOffsetY",
                                                            "ImgWidth",
                                                            "ImgHeight",
                                                            "Color",
                                                            "Size",
                                                            "Style",
                                                            "Font",
                                                            "ColorTrans",
                                                            "Strikethru",
                                                            "DblUnderline",
                                                            "Pos",
                                                            "Case",
                                                            "HorzAlign",
                                                            "IndFirst",
                                                            "IndLeft",
                                                            "IndRight",
                                                            "SpLine",
                                                            "SpBefore",
                                                            "SpAfter",
                                                            "Bullet",
                                                            "BulletStr"};

enum class StyleKind { Line, Fill, Text };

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
        if (close) {
            out.closeSubpath();
        }
    }
    return out;
}

StyleKind KindOf(int key) {
    if (key >= kLineWeight && key <= kQuickStyleLineColor) {
        return StyleKind::Line;
    }
    if (key >= kFillForegnd && key <= kQuickStyleFillColor) {
        return StyleKind::Fill;
    }
    return StyleKind::Text;
}

// The stored values of one sheet (shape, master shape or style); null where absent.
struct CellSet {
    std::array<const char*, kCellCount> v{};
};

// The key of a cell name among keys [from, to); -1 for a name the painter
// does not read. A hash lookup: shapes have dozens of cells.
int KeyOf(const char* name, int from, int to) {
    static const std::unordered_map<std::string_view, int> keys = [] {
        std::unordered_map<std::string_view, int> m;
        for (int i = 0; i < kCellCount; ++i) {
            m.emplace(kCellNames[static_cast<std::size_t>(i)], i);
        }
        return m;
    }();
    // "Color", "Size", "Style" and "HorzAlign" are row cells; the range keeps
    // a shape cell of the same name apart.
    auto it = keys.find(std::string_view(name));
    if (it == keys.end() || it->second < from || it->second >= to) {
        return -1;
    }
    return it->second;
}

// Row 0 of a section: IX='0' or the first row.
pugi::xml_node FirstRow(pugi::xml_node section) {
    pugi::xml_node first;
    for (pugi::xml_node row : section.children("Row")) {
        if (!first) {
            first = row;
        }
        if (std::strcmp(row.attribute("IX").value(), "0") == 0) {
            return row;
        }
    }
    return first;
}

CellSet ReadCells(pugi::xml_node sheet) {
    CellSet set;
    for (pugi::xml_node child : sheet.children()) {
        const char* tag = child.name();
        if (std::strcmp(tag, "Cell") == 0) {
            const int key = KeyOf(child.attribute("N").value(), 0, kCharColor);
            if (key >= 0) {
                set.v[static_cast<std::size_t>(key)] = child.attribute("V").value();
            }
        } else if (std::strcmp(tag, "Section") == 0) {
            const char* n = child.attribute("N").value();
            const bool chr = std::strcmp(n, "Character") == 0;
            const bool para = !chr && std::strcmp(n, "Paragraph") == 0;
            if (!chr && !para) {
                continue;
            }
            pugi::xml_node row = FirstRow(child);
            for (pugi::xml_node cell : row.children("Cell")) {
                const int key =
                    chr ? KeyOf(cell.attribute("N").value(), kCharColor, kParaHorzAlign)
                        : KeyOf(cell.attribute("N").value(), kParaHorzAlign, kCellCount);
                if (key >= 0) {
                    set.v[static_cast<std::size_t>(key)] = cell.attribute("V").value();
                }
            }
        }
    }
    return set;
}

double ToDouble(const char* s, double fallback) {
    if (s == nullptr || *s == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s || !std::isfinite(v)) {
        return fallback;
    }
    return v;
}

const std::array<QRgb, 24> kPalette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                       0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000,
                                       0x800080, 0x008080, 0xC0C0C0, 0xE6E6E6, 0xCDCDCD, 0xB3B3B3,
                                       0x9A9A9A, 0x808080, 0x666666, 0x4D4D4D, 0x333333, 0x1A1A1A};

class SceneBuilder {
  public:
    SceneBuilder(IDrawingParts& parts, const PageSetup& setup)
        : m_parts(parts), m_setup(setup) {
        m_page.size = setup.size * setup.scale;
        m_doc = parts.DocumentRoot();
        for (pugi::xml_node style : m_doc.child("StyleSheets").children("StyleSheet")) {
            m_styles[style.attribute("ID").as_int(-1)] = style;
        }
        // Without a theme, themed cells take the plain look: white fill, black line.
        const QColor accent = parts.ThemeAccent();
        m_themedFill = accent.isValid() ? accent : QColor(Qt::white);
        m_themedLine = accent.isValid() ? accent.darker(140) : QColor(Qt::black);
    }

    // The scene of the top-level shapes [begin, end) of the page.
    RenderPage Build(pugi::xml_node pageContents, const std::vector<pugi::xml_node>& shapes,
                     std::size_t begin, std::size_t end) {
        m_pagePart = pageContents;
        Context ctx;
        ctx.part = pageContents;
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
            ShapeInstance(shape, ctx, m_toPaper, top, 0);
            FinishTop(top, firstItem);
        }
        return std::move(m_page);
    }

  private:
    struct Context {
        pugi::xml_node part;            // the part whose relationships images use
        pugi::xml_node masterContents;  // master of the nearest instance, if any
        bool pageShape = true;          // a shape of the page's own XML, not of a master
    };

    // A shape and the sheets it inherits from, nearest first.
    struct Sheet {
        pugi::xml_node local;
        pugi::xml_node master;  // the master's shape, or null
        const CellSet* localCells = nullptr;
        const CellSet* masterCells = nullptr;
        std::array<int, 3> styleIds{-1, -1, -1};
    };

    const CellSet& CellsOf(pugi::xml_node node) {
        auto it = m_cells.find(node.internal_object());
        if (it != m_cells.end()) {
            return it->second;
        }
        return m_cells.emplace(node.internal_object(), ReadCells(node)).first->second;
    }

    static int StyleAttr(pugi::xml_node node, StyleKind kind) {
        const char* attr = kind == StyleKind::Line   ? "LineStyle"
                           : kind == StyleKind::Fill ? "FillStyle"
                                                     : "TextStyle";
        pugi::xml_attribute a = node.attribute(attr);
        return a ? a.as_int(-1) : -1;
    }

    const char* StyleValue(int styleId, int key, StyleKind kind) {
        for (int depth = 0; depth < 16 && styleId >= 0; ++depth) {
            auto it = m_styles.find(styleId);
            if (it == m_styles.end()) {
                return nullptr;
            }
            const char* v = CellsOf(it->second).v[static_cast<std::size_t>(key)];
            if (v != nullptr) {
                return v;
            }
            const int parent = StyleAttr(it->second, kind);
            if (parent == styleId) {
                return nullptr;
            }
            styleId = parent;
        }
        return nullptr;
    }

    const char* Value(const Sheet& s, int key) {
        const auto k = static_cast<std::size_t>(key);
        if (const char* v = s.localCells->v[k]) {
            return v;
        }
        if (s.masterCells != nullptr) {
            if (const char* v = s.masterCells->v[k]) {
                return v;
            }
        }
        const StyleKind kind = KindOf(key);
        return StyleValue(s.styleIds[static_cast<std::size_t>(kind)], key, kind);
    }

    double Num(const Sheet& s, int key, double fallback) {
        return ToDouble(Value(s, key), fallback);
    }

    QColor Color(const Sheet& s, int key, QColor themed) {
        const char* v = Value(s, key);
        if (v == nullptr) {
            return themed;
        }
        QColor c = ParseColor(v, m_doc);
        return c.isValid() ? c : themed;
    }

    // A themed colour: the theme's variation colour that the quick-style cell
    // names (100-106 and 200-206 pick colours 1 to 7), else `fallback`.
    QColor Themed(const Sheet& s, int key, QColor fallback) {
        const int v = static_cast<int>(Num(s, key, -1));
        const int k = v >= 200 ? v - 200 : v - 100;
        if ((v >= 100 && v <= 106) || (v >= 200 && v <= 206)) {
            const QColor c = m_parts.ThemeVariationColor(k + 1);
            if (c.isValid()) {
                return c;
            }
        }
        return fallback;
    }

    pugi::xml_node FindMasterShape(pugi::xml_node contents, int id) {
        auto key = std::make_pair(contents.internal_object(), id);
        auto it = m_masterShapes.find(key);
        if (it != m_masterShapes.end()) {
            return it->second;
        }
        pugi::xml_node found;
        // Shapes of a master nest; search them breadth-first.
        std::vector<pugi::xml_node> queue{contents.child("Shapes")};
        for (std::size_t i = 0; i < queue.size() && !found; ++i) {
            for (pugi::xml_node sh : queue[i].children("Shape")) {
                if (sh.attribute("ID").as_int(-1) == id) {
                    found = sh;
                    break;
                }
                if (pugi::xml_node sub = sh.child("Shapes")) {
                    queue.push_back(sub);
                }
            }
        }
        m_masterShapes[key] = found;
        return found;
    }

    void ShapeInstance(pugi::xml_node shape, Context ctx, const QTransform& parent, int top,
                       int depth) {
        if (depth > 32) {
            return;
        }
        ++m_page.shapeCount;
        Sheet s;
        s.local = shape;
        if (pugi::xml_attribute m = shape.attribute("Master")) {
            ctx.masterContents = m_parts.MasterContents(m.as_int(-1));
            if (ctx.masterContents) {
                s.master = ctx.masterContents.child("Shapes").child("Shape");
            }
        } else if (pugi::xml_attribute ms = shape.attribute("MasterShape")) {
            if (ctx.masterContents) {
                s.master = FindMasterShape(ctx.masterContents, ms.as_int(-1));
            }
        }
        s.localCells = &CellsOf(shape);
        if (s.master) {
            s.masterCells = &CellsOf(s.master);
        }
        for (StyleKind kind : {StyleKind::Line, StyleKind::Fill, StyleKind::Text}) {
            int id = StyleAttr(shape, kind);
            if (id < 0 && s.master) {
                id = StyleAttr(s.master, kind);
            }
            s.styleIds[static_cast<std::size_t>(kind)] = id;
        }

        const double w = Num(s, kWidth, 0);
        const double h = Num(s, kHeight, 0);
        QTransform local;
        local.translate(Num(s, kPinX, 0), Num(s, kPinY, 0));
        local.rotateRadians(Num(s, kAngle, 0));
        local.scale(Num(s, kFlipX, 0) != 0 ? -1 : 1, Num(s, kFlipY, 0) != 0 ? -1 : 1);
        local.translate(-Num(s, kLocPinX, w / 2), -Num(s, kLocPinY, h / 2));
        const QTransform toPage = local * parent;

        if (depth == 0) {
            RenderTopShape& t = m_page.tops[static_cast<std::size_t>(top)];
            t.outline = toPage.map(QPolygonF(QRectF(0, 0, w, h)));
            t.oneDimensional = Value(s, kBeginX) != nullptr && Value(s, kEndX) != nullptr;
        } else if (ctx.pageShape) {
            m_page.tops[static_cast<std::size_t>(top)].subShapes.push_back(
                {shape.attribute("ID").as_int(), toPage.map(QPolygonF(QRectF(0, 0, w, h)))});
        }

        Geometry(s, w, h, toPage, top);
        Picture(s, ctx, w, h, toPage, top);

        pugi::xml_node children = shape.child("Shapes");
        Context childCtx = ctx;
        if (!children && s.master) {
            children = s.master.child("Shapes");
            childCtx.pageShape = false;  // IDs of the master's shapes
        }
        for (pugi::xml_node child : children.children("Shape")) {
            ShapeInstance(child, childCtx, toPage, top, depth + 1);
        }
        Text(s, w, h, toPage, top);
    }

    // Geometry sections of the shape merged with its master's, by IX.
    void Geometry(const Sheet& s, double w, double h, const QTransform& toPage, int top) {
        std::map<int, std::pair<pugi::xml_node, pugi::xml_node>> sections;  // IX -> (local, master)
        auto collect = [&](pugi::xml_node sheet, bool isLocal) {
            int next = 0;
            for (pugi::xml_node sec : sheet.children("Section")) {
                if (std::strcmp(sec.attribute("N").value(), "Geometry") != 0) {
                    continue;
                }
                const int ix = sec.attribute("IX").as_int(next);
                next = ix + 1;
                auto& slot = sections[ix];
                (isLocal ? slot.first : slot.second) = sec;
            }
        };
        collect(s.local, true);
        if (s.master) {
            collect(s.master, false);
        }
        if (sections.empty()) {
            return;
        }
        QPainterPath fill;
        QPainterPath line;
        for (auto& [ix, pair] : sections) {
            // Plain variables: clang 14 cannot capture structured bindings.
            const pugi::xml_node loc = pair.first;
            const pugi::xml_node mas = pair.second;
            if (loc && loc.attribute("Del").as_int() != 0) {
                continue;
            }
            GeometrySection g;
            auto flag = [&](const char* name) {
                for (pugi::xml_node sec : {loc, mas}) {
                    for (pugi::xml_node c : sec.children("Cell")) {
                        if (std::strcmp(c.attribute("N").value(), name) == 0) {
                            return ToDouble(c.attribute("V").value(), 0) != 0;
                        }
                    }
                }
                return false;
            };
            g.noFill = flag("NoFill");
            g.noLine = flag("NoLine");
            g.noShow = flag("NoShow");
            if (g.noShow) {
                continue;
            }
            std::map<int, std::pair<pugi::xml_node, pugi::xml_node>> rows;
            auto collectRows = [&](pugi::xml_node sec, bool isLocal) {
                int next = 1;
                for (pugi::xml_node row : sec.children("Row")) {
                    const int rix = row.attribute("IX").as_int(next);
                    next = rix + 1;
                    auto& slot = rows[rix];
                    (isLocal ? slot.first : slot.second) = row;
                }
            };
            collectRows(loc, true);
            collectRows(mas, false);
            for (auto& [rix, rp] : rows) {
                auto [lr, mr] = rp;
                if (lr && lr.attribute("Del").as_int() != 0) {
                    continue;
                }
                GeometryRow r;
                r.type = lr.attribute("T").value();
                if (r.type.empty()) {
                    r.type = mr.attribute("T").value();
                }
                // One pass over the master's row, then the shape's, which overrides it.
                for (pugi::xml_node row : {mr, lr}) {
                    for (pugi::xml_node c : row.children("Cell")) {
                        const char* n = c.attribute("N").value();
                        if (n[0] == '\0' || n[1] != '\0') {
                            continue;
                        }
                        const char* f = c.attribute("F").value();
                        const bool ownFormula = *f != '\0' && std::strcmp(f, "Inh") != 0;
                        const double v = ToDouble(c.attribute("V").value(), 0);
                        switch (n[0]) {
                            case 'X':
                                r.x = v;
                                break;
                            case 'Y':
                                r.y = v;
                                break;
                            case 'A':
                                r.a = v;
                                if (ownFormula) {
                                    r.formulaA = f;
                                }
                                break;
                            case 'B':
                                r.b = v;
                                break;
                            case 'C':
                                r.c = v;
                                break;
                            case 'D':
                                r.d = v;
                                break;
                            case 'E':
                                if (ownFormula) {
                                    r.formulaE = f;
                                }
                                break;
                            default:
                                break;
                        }
                    }
                }
                g.rows.push_back(std::move(r));
            }
            SectionPaths p = BuildSectionPaths(g, w, h);
            fill.addPath(p.fill);
            line.addPath(p.line);
        }
        if (fill.isEmpty() && line.isEmpty()) {
            return;
        }
        RenderItem item;
        item.topIndex = top;
        const double fillPattern = Num(s, kFillPattern, 1);
        const char* fillPatternText = Value(s, kFillPattern);
        const bool themedPattern =
            fillPatternText != nullptr && std::strcmp(fillPatternText, "Themed") == 0;
        if (!fill.isEmpty() && (fillPattern != 0 || themedPattern)) {
            QColor c = Color(s, kFillForegnd, Themed(s, kQuickStyleFillColor, m_themedFill));
            const double trans = std::clamp(Num(s, kFillForegndTrans, 0), 0.0, 1.0);
            c.setAlphaF(static_cast<float>(1.0 - trans));
            item.fillColor = c;
            item.fillBrush = FillBrush(s, static_cast<int>(fillPattern), c, QRectF(0, 0, w, h),
                                       toPage, item.fillColor);
            item.fill = toPage.map(fill);
        }
        const char* linePatternText = Value(s, kLinePattern);
        const int linePattern =
            linePatternText != nullptr && std::strcmp(linePatternText, "Themed") == 0
                ? 1
                : static_cast<int>(ToDouble(linePatternText, 1));
        if (!line.isEmpty() && linePattern != 0) {
            const QColor themedLine = Themed(s, kQuickStyleLineColor, QColor());
            QColor c =
                Color(s, kLineColor, themedLine.isValid() ? themedLine.darker(140) : m_themedLine);
            const double trans = std::clamp(Num(s, kLineColorTrans, 0), 0.0, 1.0);
            c.setAlphaF(static_cast<float>(1.0 - trans));
            double weight = Num(s, kLineWeight, 0.01);
            if (!(weight > 0)) {
                weight = 0.01;
            }
            const char* capText = Value(s, kLineCap);
            const Qt::PenCapStyle cap = CapOf(static_cast<int>(ToDouble(capText, 0)));
            item.pen = QPen(c, weight, Qt::SolidLine, cap, Qt::RoundJoin);
            item.thinPen = QPen(c, 0, Qt::SolidLine, cap, Qt::RoundJoin);
            ApplyLinePattern(item.pen, linePattern);
            ApplyLinePattern(item.thinPen, linePattern);
            if (capText != nullptr) {
                item.pen.setCapStyle(cap);
                item.thinPen.setCapStyle(cap);
            }
            item.line = toPage.map(line);
        }
        if (item.fill.isEmpty() && item.line.isEmpty()) {
            return;
        }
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
        const double pad = item.line.isEmpty() ? 0 : item.pen.widthF() / 2;
        item.bounds = b.adjusted(-pad, -pad, pad, pad);
        if (m_page.tops[static_cast<std::size_t>(top)].oneDimensional && !item.line.isEmpty()) {
            m_page.tops[static_cast<std::size_t>(top)].hitPath.addPath(item.line);
        }
        QPainterPath arrows;
        if (!item.line.isEmpty()) {
            arrows = Arrows(s, item.line, item.pen.widthF());
        }
        const QColor arrowColor = item.pen.color();
        Shadow(s, item);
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

    // The stops of the shape's FillGradient rows (the shape's, else its
    // master's, else its fill style's), by position.
    QGradientStops GradientStopsOf(const Sheet& s) {
        auto sectionOf = [](pugi::xml_node sheet) {
            return sheet.find_child_by_attribute("Section", "N", "FillGradient");
        };
        std::map<int, pugi::xml_node> rows;
        auto collect = [&](pugi::xml_node section) {
            int next = 0;
            for (pugi::xml_node row : section.children("Row")) {
                const int ix = row.attribute("IX").as_int(next);
                next = ix + 1;
                rows[ix] = row;
            }
        };
        pugi::xml_node section = sectionOf(s.local);
        pugi::xml_node inherited = s.master ? sectionOf(s.master) : pugi::xml_node();
        int styleId = s.styleIds[static_cast<std::size_t>(StyleKind::Fill)];
        for (int depth = 0; !inherited && depth < 16 && styleId >= 0; ++depth) {
            auto it = m_styles.find(styleId);
            if (it == m_styles.end()) {
                break;
            }
            inherited = sectionOf(it->second);
            const int parent = StyleAttr(it->second, StyleKind::Fill);
            styleId = parent == styleId ? -1 : parent;
        }
        collect(inherited);
        collect(section);
        QGradientStops stops;
        for (const auto& entry : rows) {
            // A plain variable: clang 14 cannot capture structured bindings.
            const pugi::xml_node row = entry.second;
            if (row.attribute("Del").as_int() != 0) {
                continue;
            }
            auto cellOf = [&](const char* name) {
                return row.find_child_by_attribute("Cell", "N", name).attribute("V").value();
            };
            QColor c = ParseColor(cellOf("GradientStopColor"), m_doc);
            if (!c.isValid()) {
                continue;
            }
            const double trans = std::clamp(ToDouble(cellOf("GradientStopColorTrans"), 0), 0.0, 1.0);
            c.setAlphaF(static_cast<float>(1.0 - trans));
            const double pos = std::clamp(ToDouble(cellOf("GradientStopPosition"), 0), 0.0, 1.0);
            // Stops at one position keep their order.
            while (!stops.isEmpty() && stops.back().first > pos) {
                stops.pop_back();
            }
            stops.append({pos, c});
        }
        return stops;
    }

    // The brush of a fill: a gradient (its stops, or an older gradient
    // pattern), a hatch or dot pattern, else none (the plain colour).
    // `dotColor` becomes what the fill looks like from afar.
    QBrush FillBrush(const Sheet& s, int pattern, const QColor& foreground, const QRectF& box,
                     const QTransform& toPage, QColor& dotColor) {
        QColor background = Color(s, kFillBkgnd, QColor(Qt::white));
        const double bgTrans = std::clamp(Num(s, kFillBkgndTrans, 0), 0.0, 1.0);
        background.setAlphaF(static_cast<float>(1.0 - bgTrans));
        GradientSpec grad;
        if (pattern == 1 && Num(s, kFillGradientEnabled, 0) != 0) {
            grad.stops = GradientStopsOf(s);
            grad.direction = static_cast<int>(Num(s, kFillGradientDir, 0));
            grad.angle = Num(s, kFillGradientAngle, 0);
        } else if (pattern >= 25) {
            grad = PatternGradient(pattern, foreground, background);
        }
        if (!grad.stops.isEmpty()) {
            dotColor = MeanColor(grad.stops);
            return GradientBrush(grad, box, toPage);
        }
        if (pattern >= 2 && pattern <= 24) {
            return PatternBrush(pattern, foreground, background);
        }
        return QBrush();
    }

    // A shadow under the piece when the shape has one: its fill (or, with no
    // fill, its line) in the shadow colour, moved by the shadow offset, which
    // lies on paper. Pushed before the piece, so the piece covers it.
    void Shadow(const Sheet& s, const RenderItem& item) {
        if (Num(s, kShdwPattern, 0) == 0) {
            return;
        }
        QColor c = Color(s, kShdwForegnd, QColor(0, 0, 0));
        const double trans = std::clamp(Num(s, kShdwForegndTrans, 0), 0.0, 1.0);
        c.setAlphaF(static_cast<float>(1.0 - trans));
        QPointF offset = m_setup.shadowOffset;
        if (Num(s, kShapeShdwType, 0) != 0) {
            offset = QPointF(Num(s, kShapeShdwOffsetX, offset.x()),
                             Num(s, kShapeShdwOffsetY, offset.y()));
        }
        QPainterPath area = item.fill;
        if (area.isEmpty()) {
            QPainterPathStroker stroker(item.pen);
            area = stroker.createStroke(item.line);
        }
        if (area.isEmpty()) {
            return;
        }
        RenderItem shadow;
        shadow.topIndex = item.topIndex;
        shadow.fill = area.translated(offset);
        shadow.fillColor = c;
        shadow.fillBrush = QBrush(c);
        shadow.bounds = shadow.fill.boundingRect();
        ClassifySimple(shadow);
        m_page.items.push_back(std::move(shadow));
    }

    // Arrow heads at the open ends of the outline (page coordinates): filled
    // triangles whatever the head's style, sized by the size cell and the weight.
    QPainterPath Arrows(const Sheet& s, const QPainterPath& line, double weight) {
        const int begin = static_cast<int>(Num(s, kBeginArrow, 0));
        const int end = static_cast<int>(Num(s, kEndArrow, 0));
        QPainterPath out;
        if (begin <= 0 && end <= 0) {
            return out;
        }
        const QList<QPolygonF> polys = line.toSubpathPolygons(QTransform::fromScale(100, 100));
        if (polys.isEmpty()) {
            return out;
        }
        auto head = [&](const QPolygonF& poly, bool atEnd, int sizeKey) {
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
            const int size = std::clamp(static_cast<int>(Num(s, sizeKey, 2)), 0, 6);
            const double l = kLengths[size] + 2 * weight;
            const QPointF u(dx / len, dy / len);
            const QPointF n(-u.y(), u.x());
            const QPointF base = tip - l * u;
            QPolygonF tri{tip, base + 0.35 * l * n, base - 0.35 * l * n, tip};
            out.addPolygon(tri);
            out.closeSubpath();
        };
        if (begin > 0) {
            head(polys.first(), false, kBeginArrowSize);
        }
        if (end > 0) {
            head(polys.last(), true, kEndArrowSize);
        }
        return out;
    }

    // Recognises a closed axis-aligned rectangle (five points) or an ellipse of
    // four curves whose extreme points lie on the axes of its bounding box.
    static void ClassifySimple(RenderItem& item) {
        const QPainterPath& ref = item.line.isEmpty() ? item.fill : item.line;
        if (!item.line.isEmpty() && !item.fill.isEmpty() &&
            item.fill.elementCount() != item.line.elementCount() + 0 &&
            item.fill.elementCount() != item.line.elementCount() + 1) {
            return;
        }
        const int n = ref.elementCount();
        if (n == 5 || n == 6) {
            bool lines = true;
            for (int i = 1; i < n; ++i) {
                lines = lines && ref.elementAt(i).type == QPainterPath::LineToElement;
            }
            const QPointF p0 = ref.elementAt(0), p1 = ref.elementAt(1), p2 = ref.elementAt(2),
                          p3 = ref.elementAt(3), p4 = ref.elementAt(4);
            auto eq = [](double a, double b) { return std::abs(a - b) < 1e-9; };
            const bool closed = eq(p4.x(), p0.x()) && eq(p4.y(), p0.y());
            const bool hv = (eq(p0.y(), p1.y()) && eq(p1.x(), p2.x()) && eq(p2.y(), p3.y()) &&
                             eq(p3.x(), p0.x())) ||
                            (eq(p0.x(), p1.x()) && eq(p1.y(), p2.y()) && eq(p2.x(), p3.x()) &&
                             eq(p3.y(), p0.y()));
            if (lines && closed && hv) {
                item.simple = RenderItem::Simple::Rect;
                item.simpleRect = QRectF(p0, p2).normalized();
            }
            return;
        }
        if (n == 13 || n == 14) {
            // moveTo + four cubics of three elements each (+ close).
            for (int i = 1; i < 13; i += 3) {
                if (ref.elementAt(i).type != QPainterPath::CurveToElement) {
                    return;
                }
            }
            const QRectF b = ref.controlPointRect();
            const QPointF c = b.center();
            auto on = [&](QPointF p) {
                return std::abs(p.x() - c.x()) < 1e-9 || std::abs(p.y() - c.y()) < 1e-9;
            };
            for (int i = 0; i < 13; i += 3) {
                if (!on(ref.elementAt(i))) {
                    return;
                }
            }
            item.simple = RenderItem::Simple::Ellipse;
            item.simpleRect = b;
        }
    }

    void Picture(const Sheet& s, const Context& ctx, double w, double h, const QTransform& toPage,
                 int top) {
        pugi::xml_node fd = s.local.child("ForeignData");
        pugi::xml_node part = ctx.part;
        if (!fd && s.master) {
            fd = s.master.child("ForeignData");
            part = ctx.masterContents;
        }
        if (!fd) {
            return;
        }
        const std::string relId = fd.child("Rel").attribute("r:id").value();
        if (relId.empty()) {
            return;
        }
        RenderItem item;
        item.topIndex = top;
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
        const double ix = Num(s, kImgOffsetX, 0);
        const double iy = Num(s, kImgOffsetY, 0);
        const double iw = Num(s, kImgWidth, w);
        const double ih = Num(s, kImgHeight, h);
        const QRectF target(ix, iy, iw, ih);
        if (it->second->isNull() || it->second->width() == 0 || it->second->height() == 0) {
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
            const QImage& img = *it->second;
            // Image rows run downwards; page y runs upwards.
            QTransform imgToLocal(iw / img.width(), 0, 0, -ih / img.height(), ix, iy + ih);
            item.imageToPage = imgToLocal * toPage;
        }
        item.bounds = toPage.mapRect(target);
        m_page.items.push_back(std::move(item));
    }

    // The characters of a <Text> element and where its character (cp) and
    // paragraph (pp) markers fall; fields (fld) show the text they hold.
    struct TextMarks {
        QString text;
        std::vector<std::pair<int, int>> chars;  // (position, Character row IX)
        std::vector<std::pair<int, int>> paras;  // (position, Paragraph row IX)
    };
    static void AppendText(pugi::xml_node node, TextMarks& out) {
        for (pugi::xml_node c : node.children()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                out.text += QString::fromUtf8(c.value());
            } else if (c.type() == pugi::node_element) {
                const char* tag = c.name();
                const int pos = static_cast<int>(out.text.size());
                if (std::strcmp(tag, "cp") == 0) {
                    out.chars.emplace_back(pos, c.attribute("IX").as_int(0));
                } else if (std::strcmp(tag, "pp") == 0) {
                    out.paras.emplace_back(pos, c.attribute("IX").as_int(0));
                } else {
                    AppendText(c, out);
                }
            }
        }
    }

    // Row `ix` of the named section of a sheet; null when it has none.
    static pugi::xml_node SectionRow(pugi::xml_node sheet, const char* section, int ix) {
        for (pugi::xml_node sec : sheet.children("Section")) {
            if (std::strcmp(sec.attribute("N").value(), section) != 0) {
                continue;
            }
            int next = 0;
            for (pugi::xml_node row : sec.children("Row")) {
                const int rix = row.attribute("IX").as_int(next);
                next = rix + 1;
                if (rix == ix) {
                    return row;
                }
            }
        }
        return {};
    }

    // The value of a row cell of row `ix`: the shape's row, else its master's,
    // else what row 0 inherits.
    const char* RowValue(const Sheet& s, pugi::xml_node localRow, pugi::xml_node masterRow,
                         int key) {
        const char* name = kCellNames[static_cast<std::size_t>(key)];
        for (pugi::xml_node row : {localRow, masterRow}) {
            if (row) {
                if (pugi::xml_node c = row.find_child_by_attribute("Cell", "N", name)) {
                    return c.attribute("V").value();
                }
            }
        }
        return Value(s, key);
    }

    // A face of the document: a name, the ID of an entry of its face names, or
    // "Themed" for the theme's face; its class comes from the face's PANOSE
    // numbers, else from its name.
    std::pair<QString, QFont::StyleHint> Face(const char* value) {
        const std::string key = value != nullptr ? value : "";
        auto it = m_faces.find(key);
        if (it != m_faces.end()) {
            return it->second;
        }
        QString family;
        pugi::xml_node entry;
        char* end = nullptr;
        const long id = std::strtol(key.c_str(), &end, 10);
        const bool numeric = !key.empty() && end != nullptr && *end == '\0';
        if (key == "Themed") {
            family = m_parts.ThemeFont();
        } else if (!key.empty() && !numeric) {
            family = QString::fromStdString(key);
        }
        for (pugi::xml_node f : m_doc.child("FaceNames").children("FaceName")) {
            const char* name = f.attribute("NameU") ? f.attribute("NameU").value()
                                                    : f.attribute("Name").value();
            if ((numeric && f.attribute("ID").as_int(-1) == id) ||
                (!numeric && !family.isEmpty() && family == QString::fromUtf8(name))) {
                entry = f;
                if (numeric) {
                    family = QString::fromUtf8(name);
                }
                break;
            }
        }
        QFont::StyleHint hint = QFont::AnyStyle;
        const char* panose = entry.attribute("Panose") ? entry.attribute("Panose").value()
                                                       : entry.attribute("Panos").value();
        int digits[10] = {};
        int n = 0;
        for (const char* p = panose; *p != '\0' && n < 10;) {
            char* next = nullptr;
            const long d = std::strtol(p, &next, 10);
            if (next == p) {
                break;
            }
            digits[n++] = static_cast<int>(d);
            p = next;
        }
        if (n >= 4 && digits[0] == 2) {
            hint = digits[3] == 9                      ? QFont::TypeWriter
                   : digits[1] >= 11 && digits[1] <= 15 ? QFont::SansSerif
                   : digits[1] >= 2 && digits[1] <= 10  ? QFont::Serif
                                                        : QFont::AnyStyle;
        } else if (n >= 1 && digits[0] == 3) {
            hint = QFont::Cursive;
        }
        if (hint == QFont::AnyStyle) {
            const QString lower = family.toLower();
            static const char* const kSerif[] = {"serif", "times", "roman", "garamond", "georgia",
                                                 "cambria", "book", "palatino", "caslon"};
            static const char* const kMono[] = {"mono", "courier", "consolas", "typewriter"};
            for (const char* w : kMono) {
                hint = lower.contains(QLatin1String(w)) ? QFont::TypeWriter : hint;
            }
            for (const char* w : kSerif) {
                if (hint == QFont::AnyStyle && lower.contains(QLatin1String(w)) &&
                    !lower.contains(QLatin1String("sans"))) {
                    hint = QFont::Serif;
                }
            }
        }
        return m_faces.emplace(key, std::make_pair(family, hint)).first->second;
    }

    // The character format of a row from its cells.
    template <typename ValueOf>
    TextLook LookOf(ValueOf value) {
        TextLook look;
        const auto face = Face(value(kCharFont));
        look.family = face.first;
        look.styleHint = face.second;
        look.size = std::clamp(ToDouble(value(kCharSize), 1.0 / 6) * 72, 0.5, 2000.0);
        const int style = static_cast<int>(ToDouble(value(kCharStyle), 0));
        look.bold = (style & 1) != 0;
        look.italic = (style & 2) != 0;
        look.underline = (style & 4) != 0 || ToDouble(value(kCharDblUnderline), 0) != 0;
        look.smallCaps = (style & 8) != 0;
        look.strikeOut = ToDouble(value(kCharStrikethru), 0) != 0;
        look.position = static_cast<int>(ToDouble(value(kCharPos), 0));
        look.letterCase = static_cast<int>(ToDouble(value(kCharCase), 0));
        QColor c = ParseColor(value(kCharColor), m_doc);
        look.color = c.isValid() ? c : QColor(Qt::black);
        const double trans = std::clamp(ToDouble(value(kCharColorTrans), 0), 0.0, 1.0);
        look.color.setAlphaF(static_cast<float>(1.0 - trans));
        return look;
    }

    // The format of a paragraph row from its cells; lengths in text units.
    template <typename ValueOf>
    static TextParagraph ParagraphOf(ValueOf value) {
        TextParagraph p;
        switch (static_cast<int>(ToDouble(value(kParaHorzAlign), 1))) {
            case 0:
                p.align = Qt::AlignLeft;
                break;
            case 2:
                p.align = Qt::AlignRight;
                break;
            case 3:
            case 4:
                p.align = Qt::AlignJustify;
                break;
            default:
                p.align = Qt::AlignHCenter;
                break;
        }
        constexpr double units = 72 * kTextUnitsPerPoint;  // per paper inch
        auto length = [&](int key) {
            return std::clamp(ToDouble(value(key), 0), -100.0, 100.0) * units;
        };
        p.indentFirst = length(kParaIndFirst);
        p.indentLeft = std::max(0.0, length(kParaIndLeft));
        p.indentRight = std::max(0.0, length(kParaIndRight));
        p.spaceBefore = std::max(0.0, length(kParaSpBefore));
        p.spaceAfter = std::max(0.0, length(kParaSpAfter));
        const double spLine = std::clamp(ToDouble(value(kParaSpLine), 0), -100.0, 100.0);
        p.lineSpacing = spLine < 0 ? spLine : spLine * units;
        const int bullet = static_cast<int>(ToDouble(value(kParaBullet), 0));
        const char* bulletStr = value(kParaBulletStr);
        static const char16_t kBullets[] = {u'\u2022', u'\u25CB', u'\u25A0', u'\u25A1',
                                            u'\u25C6', u'\u27A2', u'\u2713'};
        if (bullet > 0) {
            p.bullet = bulletStr != nullptr && *bulletStr != '\0'
                           ? QString::fromUtf8(bulletStr)
                           : QString(QChar(kBullets[std::min(bullet, 7) - 1]));
        }
        return p;
    }

    void Text(const Sheet& s, double w, double h, const QTransform& toPage, int top) {
        pugi::xml_node textNode = s.local.child("Text");
        if (!textNode && s.master) {
            textNode = s.master.child("Text");
        }
        if (!textNode || Num(s, kHideText, 0) != 0) {
            return;
        }
        TextMarks marks;
        AppendText(textNode, marks);
        QString& text = marks.text;
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
            text.chop(1);
        }
        if (text.trimmed().isEmpty()) {
            return;
        }
        auto t = std::make_shared<RenderText>();
        // Carriage returns go; the markers behind them move with the text.
        for (qsizetype i = text.size(); i-- > 0;) {
            if (text[i] == QLatin1Char('\r')) {
                text.remove(i, 1);
                for (auto* marksOf : {&marks.chars, &marks.paras}) {
                    for (auto& m : *marksOf) {
                        m.first -= m.first > i ? 1 : 0;
                    }
                }
            }
        }
        const int length = static_cast<int>(text.size());

        // Character runs: row 0 until the first marker, then each marker's row.
        const TextLook base = LookOf([&](int key) { return Value(s, key); });
        std::map<int, TextLook> lookOfRow{{0, base}};
        auto lookOf = [&](int ix) -> const TextLook& {
            auto found = lookOfRow.find(ix);
            if (found == lookOfRow.end()) {
                const pugi::xml_node lr = SectionRow(s.local, "Character", ix);
                const pugi::xml_node mr = s.master ? SectionRow(s.master, "Character", ix)
                                                   : pugi::xml_node();
                found = lookOfRow
                            .emplace(ix, LookOf([&](int key) { return RowValue(s, lr, mr, key); }))
                            .first;
            }
            return found->second;
        };
        int row = 0;
        int from = 0;
        auto addRun = [&](int to) {
            if (to <= from) {
                return;
            }
            const TextLook& look = lookOf(row);
            if (!t->runs.empty() && t->runs.back().look == look) {
                t->runs.back().length += to - from;
            } else {
                t->runs.push_back({from, to - from, look});
            }
            from = to;
        };
        for (const auto& [pos, ix] : marks.chars) {
            addRun(std::min(pos, length));
            row = ix;
        }
        addRun(length);
        if (t->runs.empty()) {
            t->runs.push_back({0, length, base});
        }

        // Paragraphs end at each line feed and take the row of the last
        // paragraph marker at or before their first character.
        const TextParagraph baseParagraph = ParagraphOf([&](int key) { return Value(s, key); });
        std::map<int, TextParagraph> paraOfRow{{0, baseParagraph}};
        auto paraOf = [&](int ix) -> const TextParagraph& {
            auto found = paraOfRow.find(ix);
            if (found == paraOfRow.end()) {
                const pugi::xml_node lr = SectionRow(s.local, "Paragraph", ix);
                const pugi::xml_node mr = s.master ? SectionRow(s.master, "Paragraph", ix)
                                                   : pugi::xml_node();
                found =
                    paraOfRow
                        .emplace(ix, ParagraphOf([&](int key) { return RowValue(s, lr, mr, key); }))
                        .first;
            }
            return found->second;
        };
        std::size_t nextMark = 0;
        int paraRow = 0;
        for (int start = 0; start <= length;) {
            int end = static_cast<int>(text.indexOf(QLatin1Char('\n'), start));
            if (end < 0) {
                end = length;
            }
            while (nextMark < marks.paras.size() && marks.paras[nextMark].first <= start) {
                paraRow = marks.paras[nextMark++].second;
            }
            TextParagraph p = paraOf(paraRow);
            p.start = start;
            p.length = end - start;
            t->paragraphs.push_back(std::move(p));
            // Markers inside the paragraph format the ones after it.
            while (nextMark < marks.paras.size() && marks.paras[nextMark].first <= end) {
                paraRow = marks.paras[nextMark++].second;
            }
            start = end + 1;
        }
        const TextParagraph& first = t->paragraphs.front();
        t->simple = t->runs.size() == 1 && first.bullet.isEmpty() && first.indentFirst == 0 &&
                    first.indentLeft == 0 && first.indentRight == 0 && first.spaceBefore == 0 &&
                    first.spaceAfter == 0 && first.lineSpacing == 0 &&
                    std::all_of(t->paragraphs.begin(), t->paragraphs.end(),
                                [&](const TextParagraph& p) { return p == first; });
        if (t->simple) {
            text.replace(QChar(0x2028), QLatin1Char('\n'));
        }
        t->text = std::move(text);

        const double tw = Num(s, kTxtWidth, w);
        const double th = Num(s, kTxtHeight, h);
        QTransform block;
        block.translate(Num(s, kTxtPinX, w / 2), Num(s, kTxtPinY, h / 2));
        block.rotateRadians(Num(s, kTxtAngle, 0));
        block.translate(-Num(s, kTxtLocPinX, tw / 2), -Num(s, kTxtLocPinY, th / 2));
        // Text units, y down, inside the block; the block's lengths are in
        // drawing units, the text's on paper.
        const double unitsPerDrawingUnit = 72 * kTextUnitsPerPoint * m_setup.scale;
        const QTransform unitsToBlock(1.0 / unitsPerDrawingUnit, 0, 0, -1.0 / unitsPerDrawingUnit,
                                      0, th);
        t->toPage = unitsToBlock * block * toPage;
        constexpr double unitsPerInch = 72 * kTextUnitsPerPoint;
        const double l = Num(s, kLeftMargin, 0.055) * unitsPerInch;
        const double r = Num(s, kRightMargin, 0.055) * unitsPerInch;
        const double tp = Num(s, kTopMargin, 0.055) * unitsPerInch;
        const double bt = Num(s, kBottomMargin, 0.055) * unitsPerInch;
        const double bw = std::abs(tw) * unitsPerDrawingUnit;
        const double bh = std::abs(th) * unitsPerDrawingUnit;
        t->rect = QRectF(l, tp, std::max(1.0, bw - l - r), std::max(1.0, bh - tp - bt));
        t->heightIn = t->runs.front().look.size / 72;
        // Text that does not fit its block runs out of it (above and below
        // when centred) instead of being cut at its edges.
        int flags = Qt::TextWordWrap | Qt::TextDontClip;
        switch (static_cast<int>(Num(s, kVerticalAlign, 1))) {
            case 0:
                flags |= Qt::AlignTop;
                break;
            case 2:
                flags |= Qt::AlignBottom;
                break;
            default:
                flags |= Qt::AlignVCenter;
                break;
        }
        t->flags = flags;
        RenderItem item;
        item.topIndex = top;
        item.bounds = t->toPage.mapRect(QRectF(0, 0, bw, bh) | TextExtent(*t));
        item.text = std::move(t);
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
    PageSetup m_setup;
    // Drawing units to paper inches: the root of every shape's transform.
    QTransform m_toPaper = QTransform::fromScale(m_setup.scale, m_setup.scale);
    RenderPage m_page;
    pugi::xml_node m_doc;
    pugi::xml_node m_pagePart;
    QColor m_themedFill;
    QColor m_themedLine;
    std::unordered_map<int, pugi::xml_node> m_styles;
    std::unordered_map<const void*, CellSet> m_cells;
    std::map<std::pair<const void*, int>, pugi::xml_node> m_masterShapes;
    std::unordered_map<std::string, std::shared_ptr<const QImage>> m_images;
    std::unordered_map<std::string, std::pair<QString, QFont::StyleHint>> m_faces;
};

}  // namespace

QColor ParseColor(const char* value, pugi::xml_node documentRoot) {
    if (value == nullptr) {
        return {};
    }
    if (value[0] == '#') {
        QColor c(QString::fromLatin1(value));
        return c.isValid() ? c : QColor();
    }
    char* end = nullptr;
    const long idx = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || idx < 0) {
        return {};
    }
    if (idx < static_cast<long>(kPalette.size())) {
        return QColor::fromRgb(kPalette[static_cast<std::size_t>(idx)]);
    }
    for (pugi::xml_node e : documentRoot.child("Colors").children("ColorEntry")) {
        if (e.attribute("IX").as_int(-1) == idx) {
            return ParseColor(e.attribute("RGB").value(), pugi::xml_node());
        }
    }
    return {};
}

namespace {

// The drawing's parts for builders on several threads: one call at a time.
// The calls are few beside the work on each shape.
class SharedParts final : public IDrawingParts {
  public:
    explicit SharedParts(IDrawingParts& parts) : m_parts(parts) {}
    pugi::xml_node DocumentRoot() override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_parts.DocumentRoot();
    }
    pugi::xml_node MasterContents(int masterId) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_parts.MasterContents(masterId);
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

}  // namespace

RenderPage BuildRenderPage(IDrawingParts& parts, pugi::xml_node pageContents,
                           const PageSetup& setup, int threadCount) {
    std::vector<pugi::xml_node> shapes;
    for (pugi::xml_node shape : pageContents.child("Shapes").children("Shape")) {
        shapes.push_back(shape);
    }
    const std::size_t threads =
        threadCount > 0
            ? std::min<std::size_t>(static_cast<std::size_t>(threadCount), shapes.size())
            : std::min<std::size_t>(
                  {shapes.size() / kShapesPerThread, 8,
                   static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()))});
    if (threads <= 1) {
        SceneBuilder builder(parts, setup);
        return builder.Build(pageContents, shapes, 0, shapes.size());
    }
    // Runs of top-level shapes built side by side, then joined in order.
    SharedParts shared(parts);
    std::vector<RenderPage> pieces(threads);
    const std::size_t step = (shapes.size() + threads - 1) / threads;
    auto build = [&](std::size_t t) {
        SceneBuilder builder(shared, setup);
        pieces[t] = builder.Build(pageContents, shapes, std::min(shapes.size(), t * step),
                                  std::min(shapes.size(), (t + 1) * step));
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        workers.emplace_back(build, t);
    }
    build(0);
    for (std::thread& w : workers) {
        w.join();
    }
    RenderPage page = std::move(pieces[0]);
    std::size_t items = 0;
    for (const RenderPage& piece : pieces) {
        items += piece.items.size();
    }
    page.items.reserve(items);
    page.tops.reserve(shapes.size());
    for (std::size_t t = 1; t < threads; ++t) {
        const int offset = static_cast<int>(page.tops.size());
        for (RenderItem& item : pieces[t].items) {
            item.topIndex += item.topIndex >= 0 ? offset : 0;
            page.items.push_back(std::move(item));
        }
        for (RenderTopShape& top : pieces[t].tops) {
            page.tops.push_back(std::move(top));
        }
        page.shapeCount += pieces[t].shapeCount;
    }
    return page;
}

}  // namespace render

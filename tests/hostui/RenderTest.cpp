// The renderer: geometry rows, the scene of a page (transforms, masters,
// styles, visibility), the corpus drawn without error, and a coarse
// comparison with LibreOffice's picture of the same pages.

#include "QtGuiTestApp.h"
#include "host/render/DrawingParts.h"
#include "host/render/PageExport.h"
#include "host/render/PagePainter.h"
#include "host/render/RenderCommand.h"
#include "host/render/ShapeFields.h"
#include "host/render/ShapeGeometry.h"

#include "base/RuntimeError.h"
#include "host/core/Drawing.h"

#include "CoarseImage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <zip.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

const QString kData = QStringLiteral(JOTLET_TEST_DATA "/hostui");
const QString kDrawings = QStringLiteral(JOTLET_TEST_DATA "/vsdx");

QString CorpusFile(const char* name) {
    return kDrawings + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".vsdx");
}

// A drawing opened in the model, as the window and `jotlet render` open it,
// with the renderer's view of it.
struct OpenedDrawing {
    explicit OpenedDrawing(const QString& path, host::PackageLimits limits = {})
        : drawing(host::Drawing::Open(path.toStdString(), {}, limits)), parts(*drawing) {}
    // The scene of the page on tab `tab` (0-based).
    render::RenderPage Tab(std::size_t tab) {
        return parts.BuildPage(*drawing->TabOrder().at(tab));
    }
    std::unique_ptr<host::Drawing> drawing;
    render::DrawingParts parts;
};

render::GeometryRow Row(const char* type, double x, double y, double a = 0, double b = 0,
                        double c = 0, double d = 0) {
    render::GeometryRow r;
    r.type = type;
    r.x = x;
    r.y = y;
    r.a = a;
    r.b = b;
    r.c = c;
    r.d = d;
    return r;
}

// Distance from a point to the path's outline, flattened finely.
double DistanceToPath(const QPainterPath& path, QPointF p) {
    double best = 1e9;
    for (const QPolygonF& poly : path.toSubpathPolygons(QTransform::fromScale(1000, 1000))) {
        for (const QPointF& q : poly) {
            best = std::min(best, std::hypot(q.x() / 1000 - p.x(), q.y() / 1000 - p.y()));
        }
    }
    return best;
}

TEST(ShapeGeometry, RelativeRowsScaleWithTheShapeAndCloseForFilling) {
    render::GeometrySection s;
    s.rows = {Row("RelMoveTo", 0, 0), Row("RelLineTo", 1, 0), Row("RelLineTo", 1, 1),
              Row("RelLineTo", 0, 1), Row("RelLineTo", 0, 0)};
    const render::SectionPaths p = render::BuildSectionPaths(s, 2, 3);
    EXPECT_EQ(p.fill.boundingRect(), QRectF(0, 0, 2, 3));
    EXPECT_TRUE(p.fill.contains(QPointF(1, 1.5)));
}

TEST(ShapeGeometry, OpenPathsStrokeButDoNotFill) {
    render::GeometrySection s;
    s.rows = {Row("MoveTo", 0, 0), Row("LineTo", 1, 0), Row("LineTo", 1, 1)};
    const render::SectionPaths p = render::BuildSectionPaths(s, 1, 1);
    EXPECT_FALSE(p.line.isEmpty());
    EXPECT_TRUE(p.fill.isEmpty());
}

TEST(ShapeGeometry, NoFillNoLineAndAMissingMoveTo) {
    render::GeometrySection s;
    s.noFill = true;
    s.rows = {Row("LineTo", 0, 0), Row("LineTo", 1, 0), Row("LineTo", 1, 1), Row("LineTo", 0, 0)};
    render::SectionPaths p = render::BuildSectionPaths(s, 1, 1);
    EXPECT_TRUE(p.fill.isEmpty());
    EXPECT_EQ(p.line.boundingRect(), QRectF(0, 0, 1, 1));  // starts at its first point
    s.noFill = false;
    s.noLine = true;
    p = render::BuildSectionPaths(s, 1, 1);
    EXPECT_TRUE(p.line.isEmpty());
    EXPECT_FALSE(p.fill.isEmpty());
}

TEST(ShapeGeometry, ArcToBulgesByItsBowOnTheSideOfItsSign) {
    for (double bow : {0.5, -0.5}) {
        QPainterPath path;
        path.moveTo(0, 0);
        render::AppendBowArc(path, QPointF(2, 0), bow);
        EXPECT_EQ(path.currentPosition(), QPointF(2, 0));
        // Counter-clockwise from (0,0) to (2,0) passes below the chord.
        const QPointF mid(1, -bow);
        EXPECT_LT(DistanceToPath(path, mid), 0.01) << bow;
        EXPECT_GT(DistanceToPath(path, QPointF(1, bow)), 0.9) << bow;
    }
}

TEST(ShapeGeometry, EllipticalArcRunsThroughItsControlPoint) {
    QPainterPath path;
    path.moveTo(2, 0);
    // A quarter of an ellipse 2 wide and 1 high, major axis along x.
    render::AppendEllipticalArc(path, QPointF(0, 1), QPointF(2 * std::cos(0.7), std::sin(0.7)), 0,
                                2);
    EXPECT_LT(DistanceToPath(path, QPointF(2 * std::cos(0.3), std::sin(0.3))), 0.01);
    EXPECT_EQ(path.currentPosition(), QPointF(0, 1));
    // Collinear points give a line, not a division by zero.
    QPainterPath line;
    line.moveTo(0, 0);
    render::AppendEllipticalArc(line, QPointF(2, 0), QPointF(1, 0), 0, 1);
    EXPECT_EQ(line.elementCount(), 2);
}

TEST(ShapeGeometry, EllipsePolylineAndNurbsRows) {
    render::GeometrySection e;
    e.rows = {Row("Ellipse", 1, 1, 2, 1, 1, 1.5)};
    const render::SectionPaths ep = render::BuildSectionPaths(e, 2, 2);
    EXPECT_NEAR(ep.fill.boundingRect().width(), 2, 1e-6);
    EXPECT_NEAR(ep.fill.boundingRect().height(), 1, 1e-6);

    render::GeometrySection poly;
    render::GeometryRow pl = Row("PolylineTo", 4, 0);
    pl.formulaA = "POLYLINE(0, 1, 0.5, 2, 1, 0.5)";  // x relative to the width, y absolute
    poly.rows = {Row("MoveTo", 0, 0), pl};
    const render::SectionPaths pp = render::BuildSectionPaths(poly, 4, 1);
    EXPECT_LT(DistanceToPath(pp.line, QPointF(2, 2)), 1e-9);
    EXPECT_LT(DistanceToPath(pp.line, QPointF(4, 0.5)), 1e-9);

    render::GeometrySection nurbs;
    render::GeometryRow n = Row("NURBSTo", 3, 0, 1, 1, 0, 1);
    n.formulaE = "NURBS(1, 3, 1, 1, 1, 2, 0.3, 1, 2, 2, 0.6, 1)";
    nurbs.rows = {Row("MoveTo", 0, 0), n};
    const render::SectionPaths np = render::BuildSectionPaths(nurbs, 3, 2);
    EXPECT_EQ(np.line.currentPosition(), QPointF(3, 0));
    EXPECT_GT(np.line.boundingRect().height(), 0.5);  // bends towards its control points
}

TEST(ShapeGeometry, ListFormulas) {
    EXPECT_EQ(render::ParseListFormula("POLYLINE(0, 0, 1.5, -2)"),
              (std::vector<double>{0, 0, 1.5, -2}));
    EXPECT_EQ(render::ParseListFormula("NURBS(1 in, 3)"), (std::vector<double>{1, 3}));
    EXPECT_TRUE(render::ParseListFormula("Inh").empty());
    EXPECT_EQ(render::ParseListFormula("POLYLINE(1, x, 2)"), (std::vector<double>{1}));
}

TEST(RenderScene, Colors) {
    pugi::xml_document doc;
    doc.load_string(
        "<VisioDocument><Colors><ColorEntry IX='24' RGB='#123456'/></Colors></VisioDocument>");
    const pugi::xml_node root = doc.document_element();
    EXPECT_EQ(render::ParseColor("#ff8000", root), QColor(255, 128, 0));
    EXPECT_EQ(render::ParseColor("4", root), QColor(0, 0, 255));
    EXPECT_EQ(render::ParseColor("24", root), QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(render::ParseColor("25", root).isValid());
    EXPECT_FALSE(render::ParseColor("Themed", root).isValid());
    EXPECT_FALSE(render::ParseColor(nullptr, root).isValid());
}

// A drawing written from XML text (the document, masters and one page of
// shapes) and opened in the model, as the window opens a file.
class MemoryParts {
  public:
    explicit MemoryParts(const char* documentXml) : m_document(documentXml) {}
    void AddMaster(int id, const char* xml) { m_masters[id] = xml; }
    // Any other part: a picture, a relationships part.
    void AddPart(const std::string& name, std::string bytes) {
        m_otherParts.emplace_back(name, std::move(bytes));
    }

    // The page of a new drawing whose one page holds `shapesXml`; the one
    // opened before is closed.
    const host::Page& Open(const std::string& shapesXml) {
        m_parts.reset();
        m_drawing.reset();
        const std::string path = m_dir.filePath(QStringLiteral("memory.vsdx")).toStdString();
        WriteDrawing(path, shapesXml);
        m_drawing = host::Drawing::Open(path);
        m_parts = std::make_unique<render::DrawingParts>(*m_drawing);
        return *m_drawing->TabOrder().front();
    }
    render::DrawingParts& Parts() { return *m_parts; }

  private:
    void WriteDrawing(const std::string& path, const std::string& shapesXml) const {
        const std::string rel = "http://schemas.microsoft.com/visio/2010/relationships/";
        auto rels = [&](const std::vector<std::pair<std::string, std::string>>& targets) {
            std::string xml =
                "<Relationships "
                "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>";
            for (const auto& [id, typeAndTarget] : targets) {
                const std::size_t space = typeAndTarget.find(' ');
                xml += "<Relationship Id='" + id + "' Type='" + rel +
                       typeAndTarget.substr(0, space) + "' Target='" +
                       typeAndTarget.substr(space + 1) + "'/>";
            }
            return xml + "</Relationships>";
        };
        const std::string ns =
            " xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
            "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'";
        std::vector<std::pair<std::string, std::string>> entries = {
            {"[Content_Types].xml",
             "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
             "<Default Extension='xml' ContentType='application/xml'/></Types>"},
            {"_rels/.rels", rels({{"rId1", "document visio/document.xml"}})},
            {"visio/document.xml", m_document},
            {"visio/_rels/document.xml.rels",
             rels({{"rId1", "pages pages/pages.xml"}, {"rId2", "masters masters/masters.xml"}})},
            {"visio/pages/pages.xml", "<Pages" + ns +
                                          "><Page ID='0' Name='Page-1'><Rel r:id='rId1'/>"
                                          "</Page></Pages>"},
            {"visio/pages/_rels/pages.xml.rels", rels({{"rId1", "page page1.xml"}})},
            {"visio/pages/page1.xml",
             "<PageContents" + ns + "><Shapes>" + shapesXml + "</Shapes></PageContents>"},
        };
        std::string masters = "<Masters" + ns + ">";
        std::vector<std::pair<std::string, std::string>> masterRels;
        for (const auto& [id, xml] : m_masters) {
            const std::string n = std::to_string(id);
            masters += "<Master ID='" + n + "'><Rel r:id='rId" + n + "'/></Master>";
            masterRels.emplace_back("rId" + n, "master master" + n + ".xml");
            entries.emplace_back("visio/masters/master" + n + ".xml", xml);
        }
        entries.emplace_back("visio/masters/masters.xml", masters + "</Masters>");
        entries.emplace_back("visio/masters/_rels/masters.xml.rels", rels(masterRels));
        entries.insert(entries.end(), m_otherParts.begin(), m_otherParts.end());
        int err = 0;
        zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(zip, nullptr);
        for (const auto& [name, bytes] : entries) {
            zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
            ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0) << name;
        }
        ASSERT_EQ(zip_close(zip), 0);
    }

    std::string m_document;
    std::map<int, std::string> m_masters;
    std::vector<std::pair<std::string, std::string>> m_otherParts;
    QTemporaryDir m_dir;
    std::unique_ptr<host::Drawing> m_drawing;
    std::unique_ptr<render::DrawingParts> m_parts;
};

const char* const kRect =
    "<Section N='Geometry' IX='0'><Row T='RelMoveTo' IX='1'><Cell N='X' V='0'/><Cell N='Y' "
    "V='0'/></Row>"
    "<Row T='RelLineTo' IX='2'><Cell N='X' V='1'/><Cell N='Y' V='0'/></Row>"
    "<Row T='RelLineTo' IX='3'><Cell N='X' V='1'/><Cell N='Y' V='1'/></Row>"
    "<Row T='RelLineTo' IX='4'><Cell N='X' V='0'/><Cell N='Y' V='1'/></Row>"
    "<Row T='RelLineTo' IX='5'><Cell N='X' V='0'/><Cell N='Y' V='0'/></Row></Section>";

render::PageSetup SetupOfSize(QSizeF size) {
    render::PageSetup setup;
    setup.size = size;
    return setup;
}

render::RenderPage Build(MemoryParts& parts, const std::string& shapesXml) {
    const host::Page& page = parts.Open(shapesXml);
    return render::BuildRenderPage(parts.Parts(), page, SetupOfSize(QSizeF(10, 10)));
}

TEST(RenderScene, PinLocPinAngleAndFlipsPlaceTheShape) {
    MemoryParts parts("<VisioDocument/>");
    const std::string common =
        "<Cell N='Width' V='2'/><Cell N='Height' V='1'/><Cell N='LocPinX' V='0'/>"
        "<Cell N='LocPinY' V='0'/>";
    const struct {
        const char* cells;
        QRectF expected;
    } cases[] = {
        {"<Cell N='PinX' V='3'/><Cell N='PinY' V='4'/>", QRectF(3, 4, 2, 1)},
        {"<Cell N='PinX' V='3'/><Cell N='PinY' V='4'/><Cell N='Angle' V='1.5707963267949'/>",
         QRectF(2, 4, 1, 2)},
        {"<Cell N='PinX' V='3'/><Cell N='PinY' V='4'/><Cell N='FlipX' V='1'/>", QRectF(1, 4, 2, 1)},
        {"<Cell N='PinX' V='3'/><Cell N='PinY' V='4'/><Cell N='FlipY' V='1'/>", QRectF(3, 3, 2, 1)},
    };
    for (const auto& c : cases) {
        const render::RenderPage page =
            Build(parts, std::string("<Shape ID='1'>") + common + c.cells + kRect + "</Shape>");
        ASSERT_EQ(page.items.size(), 1u) << c.cells;
        const QRectF b = page.items[0].fill.boundingRect();
        EXPECT_NEAR(b.left(), c.expected.left(), 1e-6) << c.cells;
        EXPECT_NEAR(b.top(), c.expected.top(), 1e-6) << c.cells;
        EXPECT_NEAR(b.width(), c.expected.width(), 1e-6) << c.cells;
        EXPECT_NEAR(b.height(), c.expected.height(), 1e-6) << c.cells;
    }
}

TEST(RenderScene, GroupsNestTheirTransformsAndSelectAsOne) {
    MemoryParts parts("<VisioDocument/>");
    const render::RenderPage page = Build(parts,
                                          "<Shape ID='1' Type='Group' Name='G'><Cell N='PinX' "
                                          "V='5'/><Cell N='PinY' V='5'/><Cell N='Width' V='2'/>"
                                          "<Cell N='Height' V='2'/><Shapes><Shape ID='2'><Cell "
                                          "N='PinX' V='0.5'/><Cell N='PinY' V='0.5'/>"
                                          "<Cell N='Width' V='1'/><Cell N='Height' V='1'/>" +
                                              std::string(kRect) + "</Shape></Shapes></Shape>");
    ASSERT_EQ(page.tops.size(), 1u);
    EXPECT_EQ(page.tops[0].name, "G");
    EXPECT_EQ(page.shapeCount, 2);
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].topIndex, 0);
    // The group's box runs from (4,4); the child sits in its lower-left inch.
    EXPECT_EQ(page.items[0].fill.boundingRect(), QRectF(4, 4, 1, 1));
}

TEST(RenderScene, MastersAndStylesSupplyWhatTheShapeLacks) {
    MemoryParts parts(
        "<VisioDocument><StyleSheets><StyleSheet ID='3'><Cell N='LineColor' V='#00ff00'/>"
        "<Cell N='LineWeight' V='0.05'/></StyleSheet></StyleSheets></VisioDocument>");
    parts.AddMaster(
        7, (std::string("<MasterContents><Shapes><Shape ID='5' LineStyle='3' FillStyle='3'>"
                        "<Cell N='Width' V='1'/><Cell N='Height' V='1'/>"
                        "<Cell N='FillForegnd' V='#ff0000'/>") +
            kRect + "<Text>From master</Text></Shape></Shapes></MasterContents>")
               .c_str());
    const render::RenderPage page =
        Build(parts,
              "<Shape ID='1' Master='7'><Cell N='PinX' V='2'/><Cell N='PinY' V='2'/>"
              "<Section N='Geometry' IX='0'><Row IX='3'><Cell N='Y' V='2'/></Row>"
              "</Section></Shape>");
    ASSERT_EQ(page.items.size(), 2u);  // geometry, then text
    const render::RenderItem& g = page.items[0];
    EXPECT_EQ(g.fillColor, QColor(255, 0, 0));
    EXPECT_EQ(g.pen.color(), QColor(0, 255, 0));
    EXPECT_DOUBLE_EQ(g.pen.widthF(), 0.05);
    // The local row overrides one cell of the master's row: the top right corner rises.
    EXPECT_NEAR(g.line.boundingRect().height(), 2, 1e-6);
    ASSERT_TRUE(page.items[1].text);
    EXPECT_EQ(page.items[1].text->text, QStringLiteral("From master"));
}

// A sub-shape of a group instance inherits from the master's sub-shape its
// MasterShape names (through the group's Master), cell by cell: one cell of
// a row its own, the row's other cells, its size, its text and its line
// style the master shape's.
TEST(RenderScene, SubShapesInheritFromTheMasterShapeTheyName) {
    MemoryParts parts(
        "<VisioDocument><StyleSheets><StyleSheet ID='3'><Cell N='LineColor' V='#00ff00'/>"
        "<Cell N='LineWeight' V='0.05'/></StyleSheet></StyleSheets></VisioDocument>");
    parts.AddMaster(
        7, (std::string("<MasterContents><Shapes><Shape ID='5' Type='Group'>"
                        "<Cell N='Width' V='4'/><Cell N='Height' V='4'/>"
                        "<Cell N='FillForegnd' V='#0000ff'/><Text>Group</Text><Shapes>"
                        "<Shape ID='6' LineStyle='3'><Cell N='PinX' V='0.5'/>"
                        "<Cell N='PinY' V='0.5'/><Cell N='Width' V='1'/><Cell N='Height' V='1'/>"
                        "<Cell N='FillForegnd' V='#ff0000'/><Section N='Character'><Row IX='0'>"
                        "<Cell N='Color' V='#ff00ff'/><Cell N='Size' V='0.1'/></Row></Section>") +
            kRect + "<Text>Sub</Text></Shape></Shapes></Shape></Shapes></MasterContents>")
               .c_str());
    const render::RenderPage page =
        Build(parts,
              "<Shape ID='1' Master='7'><Cell N='PinX' V='2'/><Cell N='PinY' V='2'/><Text/>"
              "<Shapes><Shape ID='2' MasterShape='6'><Cell N='FillForegnd' V='#ffff00'/>"
              "<Section N='Character'><Row IX='0'><Cell N='Size' V='0.25'/></Row></Section>"
              "</Shape></Shapes></Shape>");
    ASSERT_EQ(page.items.size(), 2u);  // the sub-shape's geometry and text
    const render::RenderItem& g = page.items[0];
    EXPECT_EQ(g.fillColor, QColor(255, 255, 0));
    EXPECT_EQ(g.pen.color(), QColor(0, 255, 0));
    EXPECT_DOUBLE_EQ(g.pen.widthF(), 0.05);
    EXPECT_EQ(g.fill.boundingRect(), QRectF(0, 0, 1, 1));
    ASSERT_TRUE(page.items[1].text);
    const render::RenderText& text = *page.items[1].text;
    EXPECT_EQ(text.text, QStringLiteral("Sub"));
    ASSERT_EQ(text.runs.size(), 1u);
    EXPECT_DOUBLE_EQ(text.runs[0].look.size, 18);
    EXPECT_EQ(text.runs[0].look.color, QColor(255, 0, 255));
    ASSERT_EQ(page.tops.size(), 1u);
    ASSERT_EQ(page.tops[0].subShapes.size(), 1u);
    EXPECT_EQ(page.tops[0].subShapes[0].id, 2);
}

TEST(RenderScene, HiddenAndDeletedPiecesDrawNothing) {
    MemoryParts parts("<VisioDocument/>");
    const std::string size = "<Cell N='Width' V='1'/><Cell N='Height' V='1'/>";
    const render::RenderPage page =
        Build(parts, "<Shape ID='1'>" + size +
                         "<Section N='Geometry' IX='0'><Cell N='NoShow' V='1'/><Row T='MoveTo' "
                         "IX='1'><Cell N='X' V='0'/>"
                         "<Cell N='Y' V='0'/></Row><Row T='LineTo' IX='2'><Cell N='X' V='1'/><Cell "
                         "N='Y' V='1'/></Row>"
                         "</Section></Shape>"
                         "<Shape ID='2'>" +
                         size + "<Cell N='LinePattern' V='0'/><Cell N='FillPattern' V='0'/>" +
                         kRect + "</Shape>" + "<Shape ID='3'>" + size +
                         "<Cell N='HideText' V='1'/><Text>hidden</Text></Shape>");
    EXPECT_EQ(page.tops.size(), 3u);
    EXPECT_TRUE(page.items.empty());
}

// A page built in runs of shapes on several threads is the scene one builder
// makes: the same pieces in the same order, belonging to the same shapes.
TEST(RenderScene, APageBuiltOnSeveralThreadsIsTheSameScene) {
    MemoryParts parts("<VisioDocument/>");
    parts.AddMaster(1, (std::string("<MasterContents><Shapes><Shape ID='5'><Cell N='Width' "
                                    "V='0.5'/><Cell N='Height' V='0.5'/>"
                                    "<Cell N='FillForegnd' V='#00ff00'/>") +
                        kRect + "<Text>M</Text></Shape></Shapes></MasterContents>")
                           .c_str());
    std::string shapes;
    for (int i = 0; i < 3000; ++i) {
        const std::string pin = "<Cell N='PinX' V='" + std::to_string(1 + i % 50 * 0.2) +
                                "'/><Cell N='PinY' V='" + std::to_string(1 + i / 50 * 0.2) + "'/>";
        shapes += i % 3 == 0
                      ? "<Shape ID='" + std::to_string(i + 1) + "' Master='1'>" + pin + "</Shape>"
                      : "<Shape ID='" + std::to_string(i + 1) +
                            "'><Cell N='Width' V='0.1'/><Cell N='Height' V='0.1'/>" + pin + kRect +
                            "</Shape>";
    }
    const host::Page& page = parts.Open(shapes);
    const render::PageSetup setup = SetupOfSize(QSizeF(12, 14));
    const render::RenderPage one = render::BuildRenderPage(parts.Parts(), page, setup, 1);
    const render::RenderPage four = render::BuildRenderPage(parts.Parts(), page, setup, 4);
    ASSERT_EQ(one.tops.size(), 3000u);
    ASSERT_EQ(four.tops.size(), one.tops.size());
    ASSERT_EQ(four.items.size(), one.items.size());
    EXPECT_EQ(four.shapeCount, one.shapeCount);
    for (std::size_t i = 0; i < one.tops.size(); ++i) {
        ASSERT_EQ(four.tops[i].id, one.tops[i].id) << i;
        ASSERT_EQ(four.tops[i].bounds, one.tops[i].bounds) << i;
    }
    for (std::size_t i = 0; i < one.items.size(); ++i) {
        ASSERT_EQ(four.items[i].topIndex, one.items[i].topIndex) << i;
        ASSERT_EQ(four.items[i].bounds, one.items[i].bounds) << i;
        ASSERT_EQ(four.items[i].fillColor, one.items[i].fillColor) << i;
        ASSERT_EQ(four.items[i].text != nullptr, one.items[i].text != nullptr) << i;
    }
}

TEST(RenderScene, ArrowHeadsSitAtTheOpenEndsInTheLineColour) {
    MemoryParts parts("<VisioDocument/>");
    const render::RenderPage page = Build(
        parts,
        "<Shape ID='1'><Cell N='Width' V='2'/><Cell N='Height' V='0'/><Cell N='LocPinX' V='0'/>"
        "<Cell N='LocPinY' V='0'/><Cell N='PinX' V='1'/><Cell N='PinY' V='1'/><Cell N='BeginX' "
        "V='1'/>"
        "<Cell N='EndX' V='3'/><Cell N='LineColor' V='#0000ff'/><Cell N='EndArrow' V='4'/>"
        "<Section N='Geometry' IX='0'><Row T='MoveTo' IX='1'><Cell N='X' V='0'/><Cell N='Y' "
        "V='0'/></Row>"
        "<Row T='LineTo' IX='2'><Cell N='X' V='2'/><Cell N='Y' V='0'/></Row></Section></Shape>");
    ASSERT_EQ(page.items.size(), 2u);
    const render::RenderItem& head = page.items[1];
    EXPECT_EQ(head.fillColor, QColor(0, 0, 255));
    EXPECT_NEAR(head.fill.boundingRect().right(), 3, 1e-6);  // the tip is the line's end
    EXPECT_GT(head.fill.boundingRect().left(), 2.5);
    EXPECT_TRUE(page.tops[0].oneDimensional);
}

TEST(RenderCorpus, EveryDrawingOpensAndDrawsItsPages) {
    const QDir dir(kDrawings);
    const QStringList files = dir.entryList({QStringLiteral("*.vsdx")}, QDir::Files);
    ASSERT_GE(files.size(), 20);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        std::unique_ptr<OpenedDrawing> opened;
        ASSERT_NO_THROW(opened = std::make_unique<OpenedDrawing>(dir.filePath(file)));
        const std::vector<host::Page*> tabs = opened->drawing->TabOrder();
        ASSERT_FALSE(tabs.empty());
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const render::RenderPage page = opened->Tab(i);
            const QImage image = render::RenderPageImage(page, 24);
            ASSERT_FALSE(image.isNull());
            if (!page.items.empty() && i == 0) {
                // Something other than the white page was drawn.
                bool ink = false;
                for (int y = 0; y < image.height() && !ink; ++y) {
                    for (int x = 0; x < image.width() && !ink; ++x) {
                        ink = image.pixel(x, y) != qRgb(255, 255, 255);
                    }
                }
                EXPECT_TRUE(ink);
            }
        }
    }
}

TEST(RenderCorpus, ThemedFillsTakeTheThemesVariationColours) {
    OpenedDrawing opened(CorpusFile("libvisio__color-boxes"));
    const render::RenderPage page = opened.Tab(0);
    std::set<QRgb> fills;
    for (const render::RenderItem& item : page.items) {
        if (!item.fill.isEmpty()) {
            fills.insert(item.fillColor.rgb());
        }
    }
    // QuickStyleFillColor 200 to 206 on the seven boxes; the peer draws these too.
    const std::set<QRgb> expected = {qRgb(0x5B, 0x9B, 0xD5), qRgb(0x75, 0x9F, 0xCC),
                                     qRgb(0x41, 0x71, 0x9C), qRgb(0xBD, 0xD0, 0xE9),
                                     qRgb(0xED, 0x7D, 0x31), qRgb(0x70, 0xAD, 0x47),
                                     qRgb(0xFE, 0xC0, 0x00)};
    EXPECT_EQ(fills, expected);
}

// Regression: boxes drawn through the fast path landed outside every band but the first.
// The first and last rows with ink (dark pixels); {-1, -1} when none.
std::pair<int, int> InkRows(const QImage& image) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

TEST(RenderScene, TextRunsOutOfItsBlockAsItsVerticalAlignmentSays) {
    // Eight lines of a quarter inch in a block a tenth of an inch high, rows
    // 198 to 202 of a 400-row picture painted in bands of 25 rows.
    MemoryParts parts("<VisioDocument/>");
    const int blockTop = 198;
    const int blockBottom = 202;
    struct Case {
        int verticalAlign;
        const char* name;
    };
    for (const Case& c : {Case{0, "top"}, Case{1, "middle"}, Case{2, "bottom"}}) {
        SCOPED_TRACE(c.name);
        const std::string shape =
            "<Shape ID='1' Type='Shape'><Cell N='PinX' V='5'/><Cell N='PinY' V='5'/>"
            "<Cell N='Width' V='3'/><Cell N='Height' V='0.1'/>"
            "<Cell N='VerticalAlign' V='" +
            std::to_string(c.verticalAlign) +
            "'/><Section N='Character'><Row IX='0'><Cell N='Size' V='0.25'/></Row></Section>"
            "<Text>one\ntwo\nthree\nfour\nfive\nsix\nseven\neight</Text></Shape>";
        const render::RenderPage page = Build(parts, shape);
        const QTransform t = render::PageToDevice(page.size, 40, QPointF(0, 0));
        QImage one(400, 400, QImage::Format_ARGB32_Premultiplied);
        one.fill(Qt::white);
        QImage banded = one;
        {
            QPainter p(&one);
            render::PaintPage(p, page, t);
        }
        render::PaintPageInto(banded, page, t, {}, 16);
        const auto [top, bottom] = InkRows(one);
        ASSERT_GE(top, 0) << "no text drawn";
        EXPECT_GT(bottom - top, 8 * 8) << "every line is drawn, none cut away";
        EXPECT_EQ(InkRows(banded), InkRows(one)) << "bands away from the block draw its text too";
        switch (c.verticalAlign) {
            case 0:
                EXPECT_GE(top, blockTop - 2);
                EXPECT_GT(bottom, blockBottom + 60);
                break;
            case 2:
                EXPECT_LE(bottom, blockBottom + 2);
                EXPECT_LT(top, blockTop - 60);
                break;
            default:
                EXPECT_LT(top, blockTop - 30);
                EXPECT_GT(bottom, blockBottom + 30);
                EXPECT_NEAR(blockTop - top, bottom - blockBottom, 8) << "centred on the block";
                break;
        }
    }
}

// A drawing ends at its page's edge: text and shapes that run past it are
// cut there, whatever the painter's device shows around the page.
TEST(RenderScene, WhatRunsPastThePageIsCutAtItsEdge) {
    MemoryParts parts("<VisioDocument/>");
    // A box across the page's right edge, its text running past it too.
    const render::RenderPage page =
        Build(parts, std::string("<Shape ID='1'><Cell N='PinX' V='9.5'/><Cell N='PinY' V='5'/>"
                                 "<Cell N='Width' V='3'/><Cell N='Height' V='1'/>"
                                 "<Cell N='FillForegnd' V='#ff0000'/>") +
                         kRect +
                         "<Section N='Character'><Row IX='0'><Cell N='Size' V='0.6'/></Row>"
                         "</Section><Text>WWWWWWWWWWWW</Text></Shape>");
    ASSERT_EQ(page.size, QSizeF(10, 10));
    const double perInch = 20;
    const QPointF origin(20, 20);
    const QTransform t = render::PageToDevice(page.size, perInch, origin);
    QImage image(300, 260, QImage::Format_ARGB32_Premultiplied);
    const QRgb grey = qRgb(128, 128, 128);
    image.fill(grey);
    {
        QPainter p(&image);
        render::PaintPage(p, page, t);
    }
    const int right = static_cast<int>(origin.x() + page.size.width() * perInch);
    int inkInside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (x >= right) {
                outside += c != grey;
            } else if (x > right - 60 && qRed(c) > 200 && qGreen(c) < 80) {
                ++inkInside;
            }
        }
    }
    EXPECT_GT(inkInside, 100) << "the box is drawn up to the edge";
    EXPECT_EQ(outside, 0) << "nothing shows past the page";
}

TEST(RenderCorpus, ParallelBandsPaintWhatOnePainterPaints) {
    OpenedDrawing opened(CorpusFile("aspose__Working-with-Pages__Drawing1"));
    const render::RenderPage page = opened.Tab(0);
    const QTransform t = render::PageToDevice(page.size, 40, QPointF(5, 7));
    QImage one(400, 480, QImage::Format_ARGB32_Premultiplied);
    one.fill(Qt::gray);
    QImage banded = one;
    {
        QPainter p(&one);
        render::PaintPage(p, page, t);
    }
    render::PaintPageInto(banded, page, t, {}, 4);
    int differing = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            differing += one.pixel(x, y) != banded.pixel(x, y);
        }
    }
    // Antialiased edges on band borders may differ by rounding; shapes may not.
    EXPECT_LT(differing, one.width() * 2);
}

// A page draws over the background page behind it, whose pieces select
// nothing; a chain of background pages that loops back stops where it repeats.
TEST(DrawingParts, APageDrawsOverItsBackgroundPage) {
    OpenedDrawing opened(CorpusFile("aspose__Working-with-Pages__Drawing1"));
    host::Page* front = nullptr;
    for (host::Page* p : opened.drawing->TabOrder()) {
        if (front == nullptr && p->BackPageId() >= 0) {
            front = p;
        }
    }
    ASSERT_NE(front, nullptr);
    host::Page* back = opened.drawing->FindPage(front->BackPageId());
    ASSERT_NE(back, nullptr);
    const render::RenderPage behind = opened.parts.BuildPage(*back);
    const render::RenderPage scene = opened.parts.BuildPage(*front);
    ASSERT_FALSE(behind.items.empty());
    ASSERT_GT(scene.items.size(), behind.items.size());
    for (std::size_t i = 0; i < scene.items.size(); ++i) {
        if (i < behind.items.size()) {
            EXPECT_EQ(scene.items[i].topIndex, -1) << i;
            EXPECT_EQ(scene.items[i].bounds, behind.items[i].bounds) << i;
        } else {
            EXPECT_GE(scene.items[i].topIndex, 0) << i;
        }
    }
    EXPECT_EQ(scene.tops.size(), front->Shapes().size());

    // Each page now lies behind the other.
    pugi::xml_node backXml = back->PageXml();
    (backXml.attribute("BackPage") ? backXml.attribute("BackPage")
                                   : backXml.append_attribute("BackPage"))
        .set_value(front->Id());
    EXPECT_EQ(opened.parts.BuildPage(*front).items.size(), scene.items.size());
    const render::RenderPage swapped = opened.parts.BuildPage(*back);
    EXPECT_EQ(swapped.items.size(), scene.items.size());
    EXPECT_EQ(swapped.tops.size(), behind.tops.size());
}

// The text of the scene's text pieces, in drawing order.
std::vector<QString> TextsOf(const render::RenderPage& page) {
    std::vector<QString> out;
    for (const render::RenderItem& item : page.items) {
        if (item.text) {
            out.push_back(item.text->text);
        }
    }
    return out;
}

// A Field row: its value (stored V, formula F, unit U) and format picture.
std::string FieldRow(int ix, const std::string& value, const std::string& format,
                     const std::string& type = "0") {
    return "<Row IX='" + std::to_string(ix) + "'><Cell N='Value' " + value +
           "/><Cell N='Format' V='" + format + "' U='STR'/><Cell N='Type' V='" + type + "'/></Row>";
}

// A shape's text shows each field's value for that shape: the master's text
// with the instance's own values (its own Field rows, the shape data its
// inherited rows name), formatted as each Format cell says; the text the
// file caches inside the marker where no value is known.
TEST(RenderScene, FieldsShowTheirValuesForTheShapeThatShowsThem) {
    MemoryParts parts("<VisioDocument/>");
    const std::string fields =
        "<Section N='Field'>" + FieldRow(0, "V='Placeholder' U='STR' F='Prop.Disk'", "esc(0)") +
        FieldRow(1, "V='1' F='Prop.Shelf'", "0.00") +
        FieldRow(2, "V='2024-03-05T14:07:00' U='DATE' F='Prop.Due'", "{{d MMM}}") +
        FieldRow(3, "V='7' F='User.Count'", "#") + "</Section>";
    parts.AddMaster(
        1, ("<MasterContents><Shapes><Shape ID='5'><Cell N='Width' V='4'/>"
            "<Cell N='Height' V='1'/><Section N='Property'><Row N='Disk'><Cell N='Value' "
            "V='Placeholder' U='STR'/></Row><Row N='Shelf'><Cell N='Value' V='1'/></Row>"
            "<Row N='Due'><Cell N='Value' V='2024-03-05T14:07:00' U='DATE'/></Row></Section>"
            "<Section N='User'><Row N='Count'><Cell N='Value' V='7'/></Row></Section>" +
            fields +
            "<Text>Disk <fld IX='0'>Placeholder</fld> shelf <fld IX='1'>1.00</fld> due "
            "<fld IX='2'>5 Mar</fld> n=<fld IX='3'>7</fld> gone <fld IX='9'>cached</fld>"
            "</Text></Shape></Shapes></MasterContents>")
               .c_str());
    struct Case {
        const char* name;
        const char* shape;  // the instance's own cells and sections
        const char* text;
    };
    const Case cases[] = {
        {"the master's values", "", "Disk Placeholder shelf 1.00 due 5 Mar n=7 gone cached"},
        {"the instance's shape data",
         "<Section N='Property'><Row N='Disk'><Cell N='Value' V='144GB FC' U='STR'/></Row>"
         "<Row N='Shelf'><Cell N='Value' V='3.456'/></Row><Row N='Due'><Cell N='Value' "
         "V='45000.5' U='DATE'/></Row></Section><Section N='User'><Row N='Count'>"
         "<Cell N='Value' V='12'/></Row></Section>",
         "Disk 144GB FC shelf 3.46 due 15 Mar n=12 gone cached"},
        {"the instance's own rows and a format of its own",
         "<Section N='Field'><Row IX='0'><Cell N='Value' V='Own text' U='STR' F='Inh'/></Row>"
         "<Row IX='2'><Cell N='Format' V='MM/dd/yyyy h:mm AM/PM' U='STR'/></Row>"
         "<Row IX='3'><Cell N='Value' V='0'/></Row></Section>",
         "Disk Own text shelf 1.00 due 03/05/2024 2:07 PM n= gone cached"},
        {"a value the instance lacks",
         "<Section N='Property'><Row N='Disk' Del='1'/></Section>"
         "<Section N='Field'><Row IX='1'><Cell N='Value' F='Prop.Missing'/></Row></Section>",
         "Disk Placeholder shelf  due 5 Mar n=7 gone cached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const render::RenderPage page =
            Build(parts, std::string("<Shape ID='1' Master='1'><Cell N='PinX' V='3'/>"
                                     "<Cell N='PinY' V='3'/>") +
                             c.shape + "</Shape>");
        EXPECT_EQ(TextsOf(page), std::vector<QString>{QString::fromUtf8(c.text)});
    }
}

TEST(ShapeFields, FormatsFollowTheirPictures) {
    using Kind = render::FieldValue::Kind;
    auto number = [](double n, const char* unit = "") {
        render::FieldValue v;
        v.kind = Kind::Number;
        v.number = n;
        v.unit = QString::fromLatin1(unit);
        return v;
    };
    render::FieldValue text;
    text.kind = Kind::Text;
    text.text = QStringLiteral("abc");
    render::FieldValue date = number(45292.75);  // 2024-01-01 18:00
    date.kind = Kind::Date;
    const struct {
        render::FieldValue value;
        const char* picture;
        const char* shown;
    } cases[] = {
        {number(3), "esc(0)", "3"},
        {number(2.5, "IN"), "esc(1)", "2.5 in."},
        {number(2.346), "esc(6)", "2.35"},
        {number(1234567.891), "#,##0.00", "1,234,567.89"},
        {number(0.5), "0%", "50%"},
        {number(-4.26, "IN"), "0.0 u", "-4.3 in."},
        {number(2.5, "MM"), "0.0 u", "2.5 mm"},
        {number(7), "#", "7"},
        {number(0.25), "#.##", ".25"},
        {text, "@", "abc"},
        {text, "[@]", "[abc]"},
        {number(12), "No. @", "No. 12"},
        {text, "0.00", "abc"},
        {date, "esc(20)", "1/1/2024"},
        {date, "esc(21)", "Monday, January 1, 2024"},
        {date, "{{d}}", "1"},
        {date, "Due {{MMM d}}, week 1", "Due Jan 1, week 1"},
        {date, "{{dd.MM.yy HH:mm}}", "01.01.24 18:00"},
        {date, "MM/dd/yyyy", "01/01/2024"},
        {date, "h:mm am/pm", "6:00 pm"},
        {date, "", "1/1/2024 6:00:00 PM"},
        {render::FieldValue{}, "0.00", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render::FormatFieldValue(c.value, QString::fromLatin1(c.picture)),
                  QString::fromUtf8(c.shown))
            << c.picture;
    }
}

// Page numbers, names and counts are the page's that shows them, for a
// shape of a background page too: each page in front of it numbers itself.
TEST(DrawingParts, FieldsOfABackgroundPageNameThePageInFront) {
    OpenedDrawing opened(CorpusFile("aspose__Working-with-Pages__Drawing1"));
    std::vector<host::Page*> fronts;
    for (host::Page* p : opened.drawing->TabOrder()) {
        if (p->BackPageId() >= 0) {
            fronts.push_back(p);
        }
    }
    ASSERT_EQ(fronts.size(), 2u);
    host::Page* back = opened.drawing->FindPage(fronts[0]->BackPageId());
    ASSERT_NE(back, nullptr);
    pugi::xml_document footer;
    ASSERT_TRUE(footer.load_string(
        ("<Shape ID='900' Type='Shape'><Cell N='PinX' V='4'/><Cell N='PinY' V='0.5'/>"
         "<Cell N='Width' V='3'/><Cell N='Height' V='0.3'/><Section N='Field'>" +
         FieldRow(0, "V='1' F='PAGENUMBER()'", "esc(0)") +
         FieldRow(1, "V='1' F='PAGECOUNT()'", "esc(0)") +
         FieldRow(2, "V='VBackground' U='STR' F='PAGENAME()'", "esc(0)") +
         "</Section><Text>Page <fld IX='0'>1</fld> of <fld IX='1'>1</fld>: <fld "
         "IX='2'>VBackground</fld></Text></Shape>")
            .c_str()));
    back->Contents().child("Shapes").append_copy(footer.document_element());
    for (std::size_t i = 0; i < fronts.size(); ++i) {
        const std::vector<QString> texts = TextsOf(opened.parts.BuildPage(*fronts[i]));
        const QString expected = QStringLiteral("Page %1 of 2: %2")
                                     .arg(static_cast<int>(i) + 1)
                                     .arg(QString::fromStdString(fronts[i]->Name()));
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
            << expected.toStdString();
    }
}

QByteArray PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Adds, on the drawing's first page, a picture shape for each relationship
// id; `png` is the part the first of them points to, the others point nowhere.
void AddPictures(host::Drawing& drawing, const QByteArray& png,
                 const std::vector<std::string>& relIds) {
    host::Package& package = drawing.Parts();
    host::Page& page = *drawing.TabOrder().front();
    package.SetPartBytes("visio/media/picture.png", png.toStdString());
    const std::string rels = host::Package::RelsPartOf(page.PartName());
    ASSERT_FALSE(package.HasPart(rels));
    package.SetPartBytes(
        rels,
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>"
        "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
        "<Relationship Id='" +
            relIds.front() +
            "' Type='http://schemas.openxmlformats.org/officeDocument/2006/relationships/image' "
            "Target='../media/picture.png'/></Relationships>");
    pugi::xml_node shapes = page.Contents().child("Shapes");
    int id = 9000;
    for (const std::string& relId : relIds) {
        const std::string xml =
            "<Shape ID='" + std::to_string(++id) +
            "' Type='Foreign'><Cell N='PinX' V='2'/><Cell N='PinY' V='2'/>"
            "<Cell N='Width' V='2'/><Cell N='Height' V='1'/><ForeignData ForeignType='Bitmap'>"
            "<Rel r:id='" +
            relId + "'/></ForeignData></Shape>";
        pugi::xml_document shape;
        ASSERT_TRUE(shape.load_string(xml.c_str()));
        shapes.append_copy(shape.document_element());
    }
    package.MarkChanged(page.PartName());
}

struct Pictures {
    std::vector<std::shared_ptr<const QImage>> images;
    int placeholders = 0;
};
Pictures PicturesOf(const render::RenderPage& page) {
    Pictures out;
    for (const render::RenderItem& item : page.items) {
        if (item.image != nullptr) {
            out.images.push_back(item.image);
        }
        out.placeholders += item.picturePlaceholder ? 1 : 0;
    }
    return out;
}

// Pictures come through the package's relationships, are decoded once and
// shared by every later build; a relationship that leads nowhere draws the
// placeholder box.
TEST(DrawingParts, PicturesAreDecodedOnceAndSharedByLaterBuilds) {
    OpenedDrawing opened(CorpusFile("pyvsdx__test1"));
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    AddPictures(*opened.drawing, PngOf(red), {"rIdPicture", "rIdNowhere"});
    const Pictures first = PicturesOf(opened.Tab(0));
    ASSERT_EQ(first.images.size(), 1u);
    EXPECT_EQ(first.images[0]->size(), QSize(4, 2));
    EXPECT_EQ(first.images[0]->pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(first.placeholders, 1);
    const Pictures again = PicturesOf(opened.Tab(0));
    ASSERT_EQ(again.images.size(), 1u);
    EXPECT_EQ(again.images[0].get(), first.images[0].get());
}

// A picture in a master's group that an instance draws from the master
// comes through the master's relationships, not the page's.
TEST(DrawingParts, APictureOfAMastersSubShapeComesThroughTheMaster) {
    QImage red(4, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    MemoryParts parts("<VisioDocument/>");
    parts.AddMaster(7,
                    "<MasterContents><Shapes><Shape ID='5' Type='Group'><Cell N='Width' V='2'/>"
                    "<Cell N='Height' V='2'/><Shapes><Shape ID='6' Type='Foreign'>"
                    "<Cell N='PinX' V='1'/><Cell N='PinY' V='1'/><Cell N='Width' V='1'/>"
                    "<Cell N='Height' V='1'/><ForeignData ForeignType='Bitmap'>"
                    "<Rel r:id='rIdPicture'/></ForeignData></Shape></Shapes></Shape></Shapes>"
                    "</MasterContents>");
    parts.AddPart("visio/masters/_rels/master7.xml.rels",
                  "<Relationships "
                  "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
                  "<Relationship Id='rIdPicture' Type='http://schemas.openxmlformats.org/"
                  "officeDocument/2006/relationships/image' Target='../media/picture.png'/>"
                  "</Relationships>");
    parts.AddPart("visio/media/picture.png", PngOf(red).toStdString());
    const render::RenderPage page = Build(
        parts, "<Shape ID='1' Master='7'><Cell N='PinX' V='3'/><Cell N='PinY' V='3'/></Shape>");
    const Pictures pictures = PicturesOf(page);
    ASSERT_EQ(pictures.images.size(), 1u);
    EXPECT_EQ(pictures.images[0]->size(), QSize(4, 2));
    EXPECT_EQ(pictures.placeholders, 0);
}

// The renderer reads through the package, so its size limits hold: a picture
// that inflates past them draws as the placeholder and the page still draws.
TEST(DrawingParts, APictureOverThePackagesLimitsDrawsAsAPlaceholder) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("picture.vsdx"));
    QImage noise(400, 400, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    }
    const QByteArray png = PngOf(noise);
    ASSERT_GT(png.size(), 300000);
    {
        OpenedDrawing opened(CorpusFile("pyvsdx__test1"));
        AddPictures(*opened.drawing, png, {"rIdPicture"});
        opened.drawing->Save(path.toStdString());
        ASSERT_EQ(PicturesOf(opened.Tab(0)).images.size(), 1u);
    }
    host::PackageLimits limits;
    limits.maxEntryBytes = 200000;  // above every XML part of this drawing
    OpenedDrawing limited(path, limits);
    const render::RenderPage page = limited.Tab(0);
    const Pictures pictures = PicturesOf(page);
    EXPECT_TRUE(pictures.images.empty());
    EXPECT_EQ(pictures.placeholders, 1);
    EXPECT_GT(page.items.size(), 1u);
}

TEST(RenderCommand, WritesPngPdfAndSvgAndRefusesWhatItCannot) {
    QTemporaryDir tmp;
    OpenedDrawing opened(CorpusFile("libvisio__color-boxes"));
    const host::Page& page = *opened.drawing->TabOrder().front();
    for (const char* ext : {"png", "pdf", "svg"}) {
        const QString out = tmp.filePath(QStringLiteral("page.") + QLatin1String(ext));
        render::RenderDrawingPage(*opened.drawing, page, out);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ext;
        const QByteArray head = f.read(8);
        EXPECT_TRUE(head.startsWith(std::string(ext) == "png"   ? "\x89PNG"
                                    : std::string(ext) == "pdf" ? "%PDF"
                                                                : "<?xml"))
            << ext;
    }
    const struct {
        QString out;
        const char* says;
    } failures[] = {
        {tmp.filePath(QStringLiteral("x.bmp")), ".png, .pdf or .svg"},
        {tmp.filePath(QStringLiteral("missing/x.png")), "Cannot write"},
    };
    for (const auto& f : failures) {
        try {
            render::RenderDrawingPage(*opened.drawing, page, f.out);
            ADD_FAILURE() << f.says;
        } catch (const base::RuntimeError& e) {
            EXPECT_NE(e.Description().find(f.says), std::string::npos) << e.Description();
        }
        EXPECT_FALSE(QFile::exists(f.out)) << f.says;
    }
}

// The drawing lies where LibreOffice draws it; where both paint a colour the
// colours agree. Drawings whose fills come from their theme are compared by
// place only, as the peer does not apply theme colours.
TEST(RenderCorpus, MatchesLibreOfficeCoarsely) {
    const struct {
        const char* name;
        bool colours;
    } cases[] = {
        {"aspose__Working-with-Pages__Drawing1", true},
        {"aspose__ShapeGradientFillData__ShapewithGradientFill", false},
        {"aspose__Working-with-Text__FindReplaceText", false},
        {"pyvsdx__test8_simple_connector", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage peer(kData + QStringLiteral("/libreoffice/") + QLatin1String(c.name) +
                          QStringLiteral(".png"));
        ASSERT_FALSE(peer.isNull());
        OpenedDrawing opened(CorpusFile(c.name));
        const QImage ours = render::RenderPageImage(opened.Tab(0), 48);
        const coarse::Comparison cmp = coarse::Compare(ours, peer);
        EXPECT_GE(cmp.inkOverlap, 0.75);
        if (!c.colours) {
            continue;
        }
        EXPECT_GE(cmp.inkAgreement, 0.6);
        EXPECT_GE(cmp.colourAgreement, 0.75);
    }
}

}  // namespace

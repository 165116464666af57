// The drawn reports of jotlet export: the HTML report (pages' pictures with
// markers linked both ways with the notes) and the PDF handout.

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/Package.h"
#include "host/core/Page.h"
#include "host/core/ShapeNode.h"

#include "RunJotlet.h"
#include "TestDrawing.h"

namespace {

using clitest::Jotlet;
using clitest::Quote;
using clitest::Result;
using clitest::Slurp;

const char* const kDrawing = "aspose__Working-with-Pages__Drawing1.vsdx";

// A note with the formatting a report keeps: emphasis, a list, a table.
const std::string kRichNote =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Valve {\\b seven} is {\\i shut}\\par"
    "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720 first step\\par"
    "\\pard\\trowd\\cellx2000\\cellx4000\\intbl cell one\\cell cell two\\cell\\row\\pard after the "
    "table\\par}";

struct NoteSpec {
    std::string page;
    int shape;
    int note;
    std::string text;  // --text, or an RTF file's content when rtf is set
    bool rtf = false;
};

// Notes on shapes of both foreground pages, one of them a picture.
std::vector<NoteSpec> Notes() {
    return {
        {"Flow 1", 1, 1, kRichNote, true},
        {"Flow 1", 12, 2, "pressure <check> & log", false},
        {"Flow 1", 20, 3, Slurp(std::string(JOTLET_TEST_DATA) + "/rtf/rtfjs/simplepng.rtf"), true},
        {"Flow 2", 38, 1, "second page, lower left", false},
        {"Flow 2", 47, 3, "second page, lower right", false},
    };
}

std::string DrawingWithNotes(const QTemporaryDir& dir) {
    const std::string file = testcommon::CopyTestDrawing(dir, kDrawing);
    int n = 0;
    for (const NoteSpec& s : Notes()) {
        std::vector<std::string> args = {
            "set", file, std::to_string(s.shape), std::to_string(s.note), "--page", s.page};
        if (s.rtf) {
            const std::string rtf =
                dir.path().toStdString() + "/note" + std::to_string(++n) + ".rtf";
            std::ofstream(rtf, std::ios::binary) << s.text;
            args.insert(args.end(), {"--rtf-file", rtf});
        } else {
            args.insert(args.end(), {"--text", s.text});
        }
        const Result r = Jotlet(dir, args);
        EXPECT_EQ(r.code, 0) << r.err;
    }
    return file;
}

double Cell(const host::ShapeNode& shape, const char* name) {
    const auto cell = shape.FindCell(name);
    return cell ? std::atof(cell->Value().c_str()) : 0;
}

// Whether a shape's box, in fractions of the page from its top-left corner,
// holds the point (x, y); the shapes these tests mark, and the groups they
// are in, are not rotated or flipped.
bool BoxHolds(const host::Page& page, const host::ShapeNode& shape, double x, double y) {
    double left = 0, bottom = 0;
    for (const host::ShapeNode* s = &shape; s != nullptr; s = s->Parent()) {
        EXPECT_EQ(Cell(*s, "Angle"), 0) << s->Name();
        EXPECT_EQ(Cell(*s, "FlipX") + Cell(*s, "FlipY"), 0) << s->Name();
        // A sub-shape's pin is in its group's coordinates, from the group's corner.
        left += Cell(*s, "PinX") - Cell(*s, "LocPinX");
        bottom += Cell(*s, "PinY") - Cell(*s, "LocPinY");
    }
    const double pageX = x * page.Width();
    const double pageY = (1 - y) * page.Height();
    const double slack = 1e-3;
    return pageX >= left - slack && pageX <= left + Cell(shape, "Width") + slack &&
           pageY >= bottom - slack && pageY <= bottom + Cell(shape, "Height") + slack;
}

// The markers of an HTML report: page ID and shape ID to the marker's point.
std::map<std::pair<int, int>, std::pair<double, double>> Markers(const std::string& html) {
    const std::regex marker(
        "<a class=\"marker\" id=\"marker-(\\d+)-(\\d+)\"[^>]*"
        "style=\"left:([0-9.]+)%;top:([0-9.]+)%\">");
    std::map<std::pair<int, int>, std::pair<double, double>> out;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), marker);
         it != std::sregex_iterator(); ++it) {
        out[{std::stoi((*it)[1]), std::stoi((*it)[2])}] = {std::stod((*it)[3]) / 100,
                                                           std::stod((*it)[4]) / 100};
    }
    return out;
}

// The text reports of a page with more shapes than are made at once on the
// threads keep the shapes in drawing order, each with its notes that hold
// text, and skip the shapes without.
TEST(Report, TextReportsOfALargePageKeepTheDrawingOrder) {
    QTemporaryDir dir;
    const std::string file = testcommon::CopyTestDrawing(dir, "pyvsdx__test1.vsdx");
    constexpr int kShapes = 2600;
    std::string page =
        "<?xml version='1.0' encoding='utf-8' ?>\r\n<PageContents "
        "xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
        "xml:space='preserve'><Shapes>";
    std::string md = "\n## Page-1\n";
    std::string csv;
    for (int id = 1; id <= kShapes; ++id) {
        const std::string n = std::to_string(id);
        page += "<Shape ID='" + n + "' Name='Box." + n + "' Type='Shape'><Section N='User'>";
        const bool notes = id % 7 != 3;  // some shapes have empty notes only
        for (int note = 1; note <= 3; ++note) {
            const std::string text = notes && note != 2 ? "note " + n + "." + std::to_string(note) +
                                                              " a|b, \"q\"&#xA;# next"
                                                        : "";
            page += "<Row N='JotNote" + std::to_string(note) + "'><Cell N='Value' V='" + text +
                    "' U='STR'/></Row>";
        }
        page += "</Section></Shape>";
        if (notes) {
            md += "\n### Box." + n + " (ID " + n + ")\n";
            for (const int note : {1, 3}) {
                const std::string which = n + "." + std::to_string(note);
                md += "\n**Note " + std::to_string(note) + "**\n\nnote " + which +
                      " a\\|b, \"q\"  \n\\# next\n";
                csv += "Page-1," + n + ",Box." + n + "," + std::to_string(note) + ",\"note " +
                       which + " a|b, \"\"q\"\"\n# next\"\r\n";
            }
        }
    }
    page += "</Shapes></PageContents>";
    {
        auto package = host::Package::Open(file);
        package->SetPartBytes("visio/pages/page1.xml", page);
        package->Save(file);
    }
    const Result toMd = Jotlet(dir, {"export", file, "--format", "md", "--page", "1"});
    ASSERT_EQ(toMd.code, 0) << toMd.err;
    const std::size_t body = toMd.out.find('\n');
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(toMd.out.substr(0, body), "# Notes of pyvsdx\\_\\_test1.vsdx");
    EXPECT_TRUE(toMd.out.substr(body + 1) == md) << toMd.out.substr(0, 2000);
    const Result toCsv = Jotlet(dir, {"export", file, "--format", "csv", "--page", "1"});
    ASSERT_EQ(toCsv.code, 0) << toCsv.err;
    EXPECT_TRUE(toCsv.out == "page,shape id,shape name,note,text\r\n" + csv)
        << toCsv.out.substr(0, 2000);
}

}  // namespace

// The report is valid HTML5; there is one marker per shape with notes, inside
// its shape's box; each marker links to its shape's notes and they link back.
TEST(Report, HtmlMarkersPointAtTheirNotesAndTheReportValidates) {
    QTemporaryDir dir;
    const std::string file = DrawingWithNotes(dir);
    const std::string path = dir.path().toStdString() + "/report.html";
    const Result r = Jotlet(dir, {"export", file, "--format", "html", "--output", path});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string html = Slurp(path);

    const std::string tidyOut = dir.path().toStdString() + "/tidy.txt";
    const int status =
        std::system(("tidy -q -e " + Quote(path) + " >" + Quote(tidyOut) + " 2>&1").c_str());
    EXPECT_EQ(status, 0) << Slurp(tidyOut);

    auto app = host::HostApplication::Create();
    auto doc = app->Open(file);
    std::map<std::string, const host::Page*> pageById;
    for (host::Page* p : doc->Model().TabOrder()) {
        pageById[std::to_string(p->Id())] = p;
    }
    const std::regex marker(
        "<a class=\"marker\" id=\"marker-(\\d+)-(\\d+)\" href=\"#note-(\\d+)-(\\d+)\"[^>]*"
        "style=\"left:([0-9.]+)%;top:([0-9.]+)%\">(\\d+)</a>");
    std::set<std::pair<std::string, int>> marked;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), marker);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string pageId = m[1], shapeId = m[2];
        SCOPED_TRACE("marker on page " + pageId + " at shape " + shapeId);
        EXPECT_EQ(m[3].str() + "-" + m[4].str(), pageId + "-" + shapeId);
        ASSERT_TRUE(pageById.count(pageId));
        const host::Page& page = *pageById[pageId];
        const host::ShapeNode* shape = page.FindShape(std::stoi(shapeId));
        ASSERT_NE(shape, nullptr);
        EXPECT_TRUE(BoxHolds(page, *shape, std::stod(m[5]) / 100, std::stod(m[6]) / 100));
        // The note section the marker points at: the shape's, linking back.
        const std::string section = "<section class=\"shape\" id=\"note-" + pageId + "-" + shapeId +
                                    "\">\n<h3><a href=\"#marker-" + pageId + "-" + shapeId + "\"";
        const std::size_t at = html.find(section);
        ASSERT_NE(at, std::string::npos);
        const std::string heading = html.substr(at, html.find("</h3>", at) - at);
        EXPECT_NE(
            heading.find(">" + m[7].str() + "</a> " + shape->Name() + " (ID " + shapeId + ")"),
            std::string::npos)
            << heading;
        marked.insert({page.Name(), std::stoi(shapeId)});
    }
    std::set<std::pair<std::string, int>> expected;
    for (const NoteSpec& s : Notes()) {
        expected.insert({s.page, s.shape});
    }
    EXPECT_EQ(marked, expected);

    // Every page has its picture and section; the notes keep their formatting.
    for (const auto& [id, page] : pageById) {
        EXPECT_NE(html.find("<section id=\"page-" + id + "\">\n<h2>" + page->Name() +
                            "</h2>\n<div class=\"picture\"><img alt="),
                  std::string::npos)
            << page->Name();
    }
    for (const char* kept :
         {"<strong>seven</strong>", "<em>shut</em>", "<li>first step</li>", "<td>cell one</td>",
          "<img alt=\"picture\" src=\"data:image/png;base64,",
          "pressure &lt;check&gt; &amp; log"}) {
        EXPECT_NE(html.find(kept), std::string::npos) << kept;
    }
}

// A shape inside a group gets its marker at its own box, not at the group's.
TEST(Report, AShapeInAGroupHasItsMarkerOnItsOwnBox) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-Shapes__Drawing1.vsdx");
    // On the third page, shape 2 is inside the group 13.
    for (const auto& [shape, note] : {std::pair{"13", "1"}, std::pair{"2", "3"}}) {
        const Result r = Jotlet(dir, {"set", file, shape, note, "--page", "3", "--text", "n"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    const Result r = Jotlet(dir, {"export", file, "--format", "html"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto markers = Markers(r.out);
    ASSERT_EQ(markers.size(), 2u);

    auto app = host::HostApplication::Create();
    auto doc = app->Open(file);
    const host::Page& page = *doc->Model().TabOrder().at(2);
    const host::ShapeNode* member = page.FindShape(2);
    const host::ShapeNode* group = page.FindShape(13);
    ASSERT_TRUE(member && group);
    ASSERT_EQ(member->Parent(), group);
    const auto at2 = markers.at({page.Id(), 2});
    const auto at13 = markers.at({page.Id(), 13});
    EXPECT_TRUE(BoxHolds(page, *member, at2.first, at2.second));
    EXPECT_TRUE(BoxHolds(page, *group, at13.first, at13.second));
    EXPECT_NE(at2, at13);
}

// The handout holds every note's text.
TEST(Report, PdfHandoutHoldsEveryNote) {
    QTemporaryDir dir;
    const std::string file = DrawingWithNotes(dir);
    const std::string pdf = dir.path().toStdString() + "/handout.pdf";
    const Result r = Jotlet(dir, {"export", file, "--format", "pdf", "--output", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = dir.path().toStdString() + "/handout.txt";
    ASSERT_EQ(std::system(("pdftotext -enc UTF-8 " + Quote(pdf) + " " + Quote(text)).c_str()), 0);
    const std::string content = Slurp(text);
    for (const char* words : {"Valve seven is shut", "first step", "cell one", "after the table",
                              "pressure <check> & log", "second page, lower left",
                              "second page, lower right", "Process.12 (ID 12)", "Note 3"}) {
        EXPECT_NE(content.find(words), std::string::npos) << words << " not in\n" << content;
    }
}

// The commands that draw write nothing to standard error when they succeed,
// under the offscreen platform and with no display at all: the toolkit's
// notices are not the command's messages.
TEST(Report, DrawingCommandsPrintNoToolkitNotices) {
    QTemporaryDir dir;
    const std::string out = dir.path().toStdString() + "/out";
    const std::vector<std::string> environments = {
        "env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen ",
        "env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ",
    };
    const std::vector<std::vector<std::string>> commands = {
        {"render", "--out", out + ".png"},
        {"render", "--out", out + ".svg"},
        {"export", "--format", "html", "--output", out + ".html"},
        {"export", "--format", "pdf", "--output", out + ".pdf"},
    };
    for (const char* name : {kDrawing, "pyvsdx__vsdx__media__media.vsdx"}) {
        const std::string file = testcommon::TestDrawingPath(name);
        for (const std::string& env : environments) {
            for (std::vector<std::string> args : commands) {
                SCOPED_TRACE(env + args[0] + " " + args[2] + " " + name);
                args.insert(args.begin() + 1, file);
                const Result r = clitest::RunWith(dir, env, args);
                EXPECT_EQ(r.code, 0);
                EXPECT_EQ(r.err, "");
            }
        }
    }
}

// A report is written beside its file and renamed over it when complete: one
// that fails part-way (here: the file size limit is reached) leaves the
// earlier file as it was and no new file, and nothing else behind; a report
// that replaces a file keeps the file's mode.
TEST(Report, AReportThatFailsPartWayLeavesNoHalfReport) {
    QTemporaryDir dir;
    const std::string file = DrawingWithNotes(dir);
    const QString folder = dir.path() + "/reports";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string earlier = folder.toStdString() + "/earlier";
    const std::string fresh = folder.toStdString() + "/fresh";
    std::ofstream(earlier) << "the earlier report\n";
    ASSERT_EQ(::chmod(earlier.c_str(), 0640), 0);
    // A write past the limit then fails with EFBIG instead of stopping the program.
    const std::string limited = "trap '' XFSZ; ulimit -f 16; ";
    for (const char* format : {"html", "pdf"}) {
        SCOPED_TRACE(format);
        for (const std::string& target : {earlier, fresh}) {
            const Result r = clitest::RunWith(
                dir, limited, {"export", file, "--format", format, "--output", target});
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find(target + ": cannot write the report: File too large"),
                      std::string::npos)
                << r.err;
        }
        EXPECT_EQ(Slurp(earlier), "the earlier report\n");
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"earlier"});
    }
    for (const char* format : {"html", "md"}) {
        const Result r = Jotlet(dir, {"export", file, "--format", format, "--output", earlier});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    EXPECT_EQ(Slurp(earlier).rfind("# Notes of ", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(earlier.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"earlier"});
}

// The reports are written as they are made, to a file or standard output,
// and both get the same bytes.
TEST(Report, TheReportOnStandardOutputIsTheReportInTheFile) {
    QTemporaryDir dir;
    const std::string file = DrawingWithNotes(dir);
    const std::string path = dir.path().toStdString() + "/report";
    for (const char* format : {"html", "md", "csv"}) {
        SCOPED_TRACE(format);
        const Result toFile = Jotlet(dir, {"export", file, "--format", format, "--output", path});
        ASSERT_EQ(toFile.code, 0) << toFile.err;
        const Result toOutput = Jotlet(dir, {"export", file, "--format", format});
        ASSERT_EQ(toOutput.code, 0) << toOutput.err;
        EXPECT_GT(toOutput.out.size(), 200u);
        EXPECT_EQ(toOutput.out, Slurp(path));
    }
}

// The first picture group ({\pict ...}) of an RTF file.
std::string PictureGroup(const std::string& rtf) {
    const std::size_t at = rtf.find("{\\pict");
    const std::size_t end = rtf.find('}', at);
    EXPECT_NE(end, std::string::npos);
    return rtf.substr(at, end - at + 1);
}

// Whether the image has an opaque pixel that is coloured, or also (with
// `dark`) near black: a drawn picture, not a placeholder in light and mid
// greys.
bool HasInk(const QImage& image, bool dark) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int spread =
                std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            if (c.alpha() > 128 && (spread > 40 || (dark && c.lightness() < 64))) {
                return true;
            }
        }
    }
    return false;
}

// A shape whose notes hold an EMF picture, a WMF picture shown wider than a
// sheet's text, and a metafile that cannot be drawn.
std::string DrawingWithMetafiles(const QTemporaryDir& dir) {
    const std::string data = std::string(JOTLET_TEST_DATA) + "/rtf/osxcart/";
    const std::string emf = PictureGroup(Slurp(data + "RtfInterpreterTest_7.rtf"));
    std::string wmf = PictureGroup(Slurp(data + "RtfInterpreterTest_6.rtf"));
    const std::string goal = "\\picwgoal765\\pichgoal390";
    EXPECT_NE(wmf.find(goal), std::string::npos);
    wmf.replace(wmf.find(goal), goal.size(), "\\picwgoal14400\\pichgoal7342");  // 10 inches
    const std::vector<std::string> notes = {
        emf, wmf, "{\\pict\\emfblip\\picwgoal2880\\pichgoal1440 0102030405060708}"};
    const std::string file = testcommon::CopyTestDrawing(dir, kDrawing);
    for (std::size_t n = 0; n < notes.size(); ++n) {
        const std::string rtf = dir.path().toStdString() + "/pict" + std::to_string(n) + ".rtf";
        std::ofstream(rtf, std::ios::binary) << "{\\rtf1\\ansi before " + notes[n] + " after\\par}";
        const Result r = Jotlet(
            dir, {"set", file, "1", std::to_string(n + 1), "--page", "Flow 1", "--rtf-file", rtf});
        EXPECT_EQ(r.code, 0) << r.err;
    }
    return file;
}

// The HTML report shows EMF and WMF pictures drawn, as PNG at their goal
// size and never wider than the text; one that cannot be drawn keeps its
// place as a labelled box of its size.
TEST(Report, HtmlReportDrawsMetafilePictures) {
    QTemporaryDir dir;
    const std::string file = DrawingWithMetafiles(dir);
    const Result r = Jotlet(dir, {"export", file, "--format", "html"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The base64 text is found by hand: a regular expression over it would
    // recurse once a character.
    const std::string start = "<img alt=\"picture\" src=\"data:image/png;base64,";
    const std::regex size("^\" width=\"(\\d+)\" height=\"(\\d+)\">");
    std::vector<std::pair<int, int>> sizes;
    for (std::size_t at = r.out.find(start); at != std::string::npos;
         at = r.out.find(start, at + 1)) {
        const std::size_t begin = at + start.size();
        const std::size_t end = r.out.find('"', begin);
        ASSERT_NE(end, std::string::npos);
        std::smatch m;
        const std::string rest = r.out.substr(end, 40);
        ASSERT_TRUE(std::regex_search(rest, m, size)) << rest;
        SCOPED_TRACE(m[1].str() + "x" + m[2].str());
        const QImage image = QImage::fromData(
            QByteArray::fromBase64(QByteArray::fromStdString(r.out.substr(begin, end - begin))));
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(HasInk(image, true));
        sizes.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
    }
    // 14400 by 7342 twips at 15 twips a pixel; the EMF's own goal size.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[1], std::make_pair(960, 489));
    EXPECT_NE(r.out.find(".note img{max-width:100%;height:auto}"), std::string::npos);
    EXPECT_NE(r.out.find("<span class=\"missing\" style=\"width:192px;height:96px\">picture not "
                         "shown</span>"),
              std::string::npos);
    EXPECT_NE(
        r.out.find(".note .missing{display:inline-block;box-sizing:border-box;max-width:100%"),
        std::string::npos);
}

// The PDF handout draws the metafile pictures, and the one wider than a
// sheet's text is made to fit within the margins.
TEST(Report, PdfHandoutDrawsMetafilePicturesWithinTheMargins) {
    QTemporaryDir dir;
    const std::string file = DrawingWithMetafiles(dir);
    const std::string pdf = dir.path().toStdString() + "/handout.pdf";
    const Result r = Jotlet(dir, {"export", file, "--format", "pdf", "--output", pdf});
    ASSERT_EQ(r.code, 0) << r.err;
    // The first page's notes are on the second sheet.
    const std::string png = dir.path().toStdString() + "/sheet";
    ASSERT_EQ(
        std::system(
            ("pdftoppm -r 40 -f 2 -l 2 -singlefile -png " + Quote(pdf) + " " + Quote(png)).c_str()),
        0);
    const QImage sheet(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(HasInk(sheet, false));  // the EMF is in colour
    // 15 mm margins on an A4 sheet; one pixel of slack for anti-aliasing.
    const double perMm = sheet.width() / 210.0;
    const int right = static_cast<int>(std::ceil((210 - 15) * perMm)) + 1;
    int inked = -1;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = sheet.width() - 1; x > inked; --x) {
            if (sheet.pixelColor(x, y).lightness() < 240) {
                inked = x;
            }
        }
    }
    EXPECT_GT(inked, sheet.width() / 2);  // the wide picture reaches far right
    EXPECT_LE(inked, right);
}

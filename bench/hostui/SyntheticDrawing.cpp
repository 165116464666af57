/*
 * Builds a small but complete .vsdx package in memory and zips it to disk. The shape count fixes
 * the grid, the grid fixes the page size, and both feed the page XML, which is by far the largest
 * part. Boxes alternate between carrying their own geometry and pointing at one shared master, so
 * a reader has to go through both routes. The remaining parts are short fixed texts that tie page,
 * master and style sheet together by relationship IDs and part names. All the texts stay in one
 * list until the archive is closed, because the zip library reads them only then.
 */
#include "SyntheticDrawing.h"

#include <zip.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostui::bench {
namespace {

// Goes into the root element of the document, pages, page and master parts. The r prefix is what
// makes the r:id attributes in the page and master lists valid.
const char* const kNs =
    "xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
    "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'";

// Four decimals are enough for the grid's steps of 0.05 and keep the text the same from run to
// run.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// The value is inserted unescaped between single quotes, so it must not contain an apostrophe, an
// ampersand or a less-than sign.
std::string Cell(const char* n, const std::string& v) {
    return std::string("<Cell N='") + n + "' V='" + v + "'/>";
}

// The Rel rows give points as fractions of the shape's width and height, so this text suits a box
// of any size. The path runs (0,0), (1,0), (1,1), (0,1) and back to (0,0), which closes it for
// filling.
std::string RectGeometry() {
    return "<Section N='Geometry' IX='0'>"
           "<Row T='RelMoveTo' IX='1'><Cell N='X' V='0'/><Cell N='Y' V='0'/></Row>"
           "<Row T='RelLineTo' IX='2'><Cell N='X' V='1'/><Cell N='Y' V='0'/></Row>"
           "<Row T='RelLineTo' IX='3'><Cell N='X' V='1'/><Cell N='Y' V='1'/></Row>"
           "<Row T='RelLineTo' IX='4'><Cell N='X' V='0'/><Cell N='Y' V='1'/></Row>"
           "<Row T='RelLineTo' IX='5'><Cell N='X' V='0'/><Cell N='Y' V='0'/></Row></Section>";
}

}  // namespace

void WriteSyntheticDrawing(const std::string& path, int shapeCount) {
    // The factor 1.3 makes the grid somewhat wider than tall. For 10 shapes sqrt(13) = 3.6 gives 4
    // columns, and (10 + 3) / 4 gives 3 rows. At least one column is kept so that a count of 0
    // does not divide by zero below.
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(shapeCount * 1.3))));
    const int rows = (shapeCount + columns - 1) / columns;
    const double pitch = 1.0;
    // Box centres run from 1 to the number of columns, so the extra 1 leaves the same distance
    // from the outer centres to every page edge. Four columns and 3 rows give a page of 5 by 4.
    const double pageW = columns * pitch + 1;
    const double pageH = rows * pitch + 1;
    const char* colors[] = {"#5b9bd5", "#ed7d31", "#a5a5a5", "#ffc000", "#70ad47", "#4472c4"};

    std::string page;
    // A rough size per shape that spares most regrowth of the string; it is no limit. The cast
    // comes before the multiplication so that large counts are not multiplied as int.
    page.reserve(static_cast<std::size_t>(shapeCount) * 900);
    page += "<?xml version='1.0' encoding='utf-8' ?><PageContents ";
    page += kNs;
    page += " xml:space='preserve'><Shapes>";
    int id = 1;
    for (int i = 0; i < shapeCount; ++i, ++id) {
        const double x = 1 + (i % columns) * pitch;
        // Page coordinates count upwards from the bottom edge, so the first row gets the largest
        // y. With 4 columns and a page height of 4, shape i = 9 lands in column 1, row 2, at x =
        // 2, y = 1.
        const double y = pageH - 1 - (i / columns) * pitch;
        // Even indexes carry their own geometry, odd ones use the master. As the colour index i %
        // 6 has the same parity as i, the two kinds never share a fill colour.
        const bool fromMaster = i % 2 == 1;
        page += "<Shape ID='" + std::to_string(id) + "' Name='Box." + std::to_string(id) +
                "' Type='Shape'";
        // Master 1 is the ID given in masters.xml, and style 0 is the only style sheet in
        // document.xml; these numbers must change together.
        page += fromMaster ? " Master='1'>" : " LineStyle='0' FillStyle='0' TextStyle='0'>";
        page += Cell("PinX", Num(x)) + Cell("PinY", Num(y));
        if (!fromMaster) {
            // The local pin is half the width and height, so PinX and PinY are the box's centre. A
            // width of 0.7 at a pitch of 1 leaves a gap of 0.3 between boxes.
            page += Cell("Width", "0.7") + Cell("Height", "0.5") + Cell("LocPinX", "0.35") +
                    Cell("LocPinY", "0.25");
            page += Cell("LineWeight", "0.01") + Cell("LineColor", "#1f3864");
            page += Cell("FillForegnd", colors[i % 6]) + Cell("FillPattern", "1");
            page +=
                "<Section N='Character'><Row IX='0'><Cell N='Size' V='0.1111'/><Cell N='Color' "
                "V='#000000'/></Row></Section>";
            page += RectGeometry();
        } else {
            // Only position and fill are set here; size, line and geometry come from the master,
            // so a reader must resolve the inheritance to draw the shape.
            page += Cell("FillForegnd", colors[i % 6]);
            // U='STR' marks the value as a string. Only the master-based shapes get this row, so
            // code that writes the note meets shapes with and without it.
            page += "<Section N='User'><Row N='JotNote1'><Cell N='Value' V='Note " +
                    std::to_string(id) + "' U='STR'/></Row></Section>";
        }
        page += "<Text>Shape " + std::to_string(id) + "</Text></Shape>";
    }
    // Connectors between neighbours.
    for (int i = 0; i + 1 < shapeCount; i += 10) {
        // Half a box width right of the centre is the box's right edge. For i = 0, x1 is 1.35 and
        // x2 is 1.65, the left edge of the next box in the row.
        const double x1 = 1 + (i % columns) * pitch + 0.35;
        const double y1 = pageH - 1 - (i / columns) * pitch;
        const double x2 = x1 + pitch - 0.7;
        // IDs carry on where the boxes stopped, from shapeCount + 1, so they stay unique on the
        // page.
        page += "<Shape ID='" + std::to_string(id++) + "' Name='Connector' Type='Shape'>";
        // A horizontal line as a shape: its width is the line's length, its height is 0 and its
        // pin is the midpoint. These cells must agree with the begin and end points that follow.
        page += Cell("PinX", Num((x1 + x2) / 2)) + Cell("PinY", Num(y1)) +
                Cell("Width", Num(x2 - x1)) + Cell("Height", "0") +
                Cell("LocPinX", Num((x2 - x1) / 2)) + Cell("LocPinY", "0");
        page += Cell("BeginX", Num(x1)) + Cell("BeginY", Num(y1)) + Cell("EndX", Num(x2)) +
                Cell("EndY", Num(y1));
        page += Cell("LineColor", "#000000") + Cell("LineWeight", "0.01");
        // Unlike the boxes' Rel rows, MoveTo and LineTo take local lengths, so the end point is
        // the width itself, 0.3, and not 1.
        page +=
            "<Section N='Geometry' IX='0'><Cell N='NoFill' V='1'/>"
            "<Row T='MoveTo' IX='1'><Cell N='X' V='0'/><Cell N='Y' V='0'/></Row>"
            "<Row T='LineTo' IX='2'><Cell N='X' V='" +
            Num(x2 - x1) + "'/><Cell N='Y' V='0'/></Row></Section></Shape>";
    }
    page += "</Shapes></PageContents>";

    // An ellipse centred at (0.35, 0.25), with (0.7, 0.25) and (0.35, 0.5) as the ends of its
    // axes, so it just fills the 0.7 by 0.5 box. It sets a fill pattern but no fill colour, which
    // each instance supplies.
    std::string master =
        std::string("<?xml version='1.0' encoding='utf-8' ?><MasterContents ") + kNs +
        " xml:space='preserve'><Shapes><Shape ID='5' Type='Shape' LineStyle='0' FillStyle='0' "
        "TextStyle='0'>" +
        Cell("Width", "0.7") + Cell("Height", "0.5") + Cell("LocPinX", "0.35") +
        Cell("LocPinY", "0.25") + Cell("LineWeight", "0.02") + Cell("LineColor", "#7f3f00") +
        Cell("FillPattern", "1") +
        "<Section N='Character'><Row IX='0'><Cell N='Size' V='0.1111'/></Row></Section>"
        "<Section N='Geometry' IX='0'><Row T='Ellipse' IX='1'><Cell N='X' V='0.35'/><Cell N='Y' "
        "V='0.25'/>"
        "<Cell N='A' V='0.7'/><Cell N='B' V='0.25'/><Cell N='C' V='0.35'/><Cell N='D' "
        "V='0.5'/></Row></Section>"
        "</Shape></Shapes></MasterContents>";

    // Readers find parts by following relationships: the root leads to document.xml, that to the
    // page and master lists, and those to page1.xml and master1.xml. An rId counts only within the
    // .rels part beside its owner, so rId1 means something different in each. Renaming a part
    // means changing its entry here, its content type override and every Target that points to it.
    std::vector<std::pair<std::string, std::string>> parts = {
        {"[Content_Types].xml",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?><Types "
         "xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
         "<Default Extension='rels' "
         "ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
         "<Default Extension='xml' ContentType='application/xml'/>"
         "<Override PartName='/visio/document.xml' "
         "ContentType='application/vnd.ms-visio.drawing.main+xml'/>"
         "<Override PartName='/visio/pages/pages.xml' "
         "ContentType='application/vnd.ms-visio.pages+xml'/>"
         "<Override PartName='/visio/pages/page1.xml' "
         "ContentType='application/vnd.ms-visio.page+xml'/>"
         "<Override PartName='/visio/masters/masters.xml' "
         "ContentType='application/vnd.ms-visio.masters+xml'/>"
         "<Override PartName='/visio/masters/master1.xml' "
         "ContentType='application/vnd.ms-visio.master+xml'/>"
         "</Types>"},
        {"_rels/.rels",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?><Relationships "
         "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
         "<Relationship Id='rId1' "
         "Type='http://schemas.microsoft.com/visio/2010/relationships/document' "
         "Target='visio/document.xml'/></Relationships>"},
        {"visio/document.xml",
         std::string("<?xml version='1.0' encoding='utf-8' ?><VisioDocument ") + kNs +
             " xml:space='preserve'><StyleSheets><StyleSheet ID='0' NameU='No Style' Name='No "
             "Style'>" +
             Cell("LineWeight", "0.01") + Cell("LineColor", "0") + Cell("LinePattern", "1") +
             Cell("FillForegnd", "1") + Cell("FillPattern", "1") +
             "</StyleSheet></StyleSheets></VisioDocument>"},
        {"visio/_rels/document.xml.rels",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?><Relationships "
         "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
         "<Relationship Id='rId1' "
         "Type='http://schemas.microsoft.com/visio/2010/relationships/pages' "
         "Target='pages/pages.xml'/>"
         "<Relationship Id='rId2' "
         "Type='http://schemas.microsoft.com/visio/2010/relationships/masters' "
         "Target='masters/masters.xml'/></Relationships>"},
        {"visio/pages/pages.xml",
         std::string("<?xml version='1.0' encoding='utf-8' ?><Pages ") + kNs +
             "><Page ID='0' NameU='Page-1' Name='Page-1'><PageSheet>" +
             Cell("PageWidth", Num(pageW)) + Cell("PageHeight", Num(pageH)) +
             "</PageSheet><Rel r:id='rId1'/></Page></Pages>"},
        {"visio/pages/_rels/pages.xml.rels",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?><Relationships "
         "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
         "<Relationship Id='rId1' "
         "Type='http://schemas.microsoft.com/visio/2010/relationships/page' "
         "Target='page1.xml'/></Relationships>"},
        {"visio/pages/page1.xml", page},
        {"visio/pages/_rels/page1.xml.rels",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?><Relationships "
         "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
         "<Relationship Id='rId1' "
         "Type='http://schemas.microsoft.com/visio/2010/relationships/master' "
         "Target='../masters/master1.xml'/></Relationships>"},
        {"visio/masters/masters.xml",
         std::string("<?xml version='1.0' encoding='utf-8' ?><Masters ") + kNs +
             "><Master ID='1' NameU='Box' Name='Box'><Rel r:id='rId1'/></Master></Masters>"},
        {"visio/masters/_rels/masters.xml.rels",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?><Relationships "
         "xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
         "<Relationship Id='rId1' "
         "Type='http://schemas.microsoft.com/visio/2010/relationships/master' "
         "Target='master1.xml'/></Relationships>"},
        {"visio/masters/master1.xml", master},
    };
    // Clears away an earlier file, so a failed run does not leave an old drawing that looks like
    // the new one. A missing file is no error, hence the ignored result.
    std::remove(path.c_str());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (z == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    for (const auto& [name, body] : parts) {
        // The last argument, 0, leaves the buffer with the caller: the source only points into
        // parts, which must neither change nor go away before zip_close.
        zip_source_t* src = zip_source_buffer(z, body.data(), body.size(), 0);
        if (src == nullptr ||
            zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // The archive owns the source only once adding has succeeded, so a failure leaves it
            // to be freed here; a null source is accepted. Discarding then drops the archive
            // without writing it.
            zip_source_free(src);
            zip_discard(z);
            throw std::runtime_error("cannot write " + path);
        }
    }
    // Compression and writing happen here, so a full disk or an unwritable folder shows up at this
    // call. A failed close leaves the archive open, and it still has to be discarded.
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace hostui::bench

/*
 * Generates a synthetic Visio drawing: the XML parts of the package are built in memory as pairs
 * of name and text, then written as one zip archive with libzip. Each page is a grid of small
 * boxes, and each box carries three notes of random words. The random state starts from a fixed
 * seed and is handed by reference from note to note and page to page, so the same arguments give
 * the same XML in every run. A single page can also be had as plain text, without the package
 * around it.
 */
#include "LargeDrawing.h"

#include <zip.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace benchhost {

namespace {

// Besides plain words, the list has one in double quotes and two with UTF-8 letters of two bytes,
// so the notes are not pure ASCII. One word is split into two literals because a hex escape takes
// in every hex digit after it: written together, the final e would become part of \x9F.
const char* const kWords[] = {"pump",
                              "valve",
                              "check",
                              "before",
                              "the",
                              "start",
                              "of",
                              "each",
                              "shift",
                              "owner",
                              "team",
                              "review",
                              "pressure",
                              "drops",
                              "when",
                              "filter",
                              "is",
                              "blocked",
                              "replace",
                              "every",
                              "month",
                              "see",
                              "manual",
                              "section",
                              "contact",
                              "night",
                              "crew",
                              "\"urgent\"",
                              "log",
                              "reading",
                              "in",
                              "sheet",
                              "caf\xC3\xA9",
                              "stra\xC3\x9F"
                              "e",
                              "and",
                              "or",
                              "not",
                              "after",
                              "ok",
                              "line"};

// Joins random words until the text has at least `bytes` bytes, with a line break after every
// twelfth word and a space after the others. The length is tested before a word is added, so the
// result can run over by up to 8 bytes: for 2048 it has 2048 to 2056. The caller's seed is
// advanced once for each word.
std::string Salad(std::uint64_t& seed, int bytes) {
    std::string out;
    out.reserve(static_cast<std::size_t>(bytes) + 16);
    int words = 0;
    while (static_cast<int>(out.size()) < bytes) {
        // One step of a linear congruential generator; the unsigned product wraps modulo 2^64,
        // which is well defined.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Picks by the upper 31 bits, since the low bits of such a generator repeat after short
        // periods.
        out += kWords[(seed >> 33) % (sizeof(kWords) / sizeof(kWords[0]))];
        out += (++words % 12 == 0) ? "\n" : " ";
    }
    return out;
}

// Escapes for a single-quoted attribute.
std::string Attr(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 32);
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            // An XML parser turns a bare line break inside an attribute into a space; as a
            // character reference it stays a line break.
            case '\n':
                out += "&#xA;";
                break;
            // Double quotes may stay as they are inside single quotes. The bytes of a UTF-8 letter
            // are all above the ASCII range, so they match no case and pass through unchanged.
            default:
                out += c;
        }
    }
    return out;
}

// Attributes for a root element. The text has no space before it and no bracket after it, so each
// user supplies both.
const char* kNs =
    "xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
    "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships' "
    "xml:space='preserve'";
// A plain pointer, so it has to become a std::string before a literal can be added to it with +.
const char* kDecl = "<?xml version='1.0' encoding='utf-8' ?>\r\n";

// Builds one page part with `count` shapes, numbered from firstId. Both callers pass 1, so the IDs
// and names start again on every page, while the seed goes on and gives each page different notes.
std::string PageXml(int firstId, int count, std::uint64_t& seed, int noteBytes) {
    std::string x = kDecl;
    x += "<PageContents ";
    x += kNs;
    x += "><Shapes>";
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        // Places the boxes 0.2 apart in 40 columns and 50 rows, which fits the 8.5 by 11 page: the
        // last column is at 8.3 and the last row at 10.3. Shape 41 is in column 1, row 1, at (0.7,
        // 0.7). From shape 2000 on the grid starts over, so further boxes lie exactly on earlier
        // ones.
        const double px = 0.5 + (i % 40) * 0.2;
        const double py = 0.5 + (i / 40 % 50) * 0.2;
        x += "<Shape ID='" + std::to_string(id) + "' NameU='Box." + std::to_string(id) +
             "' Name='Box." + std::to_string(id) + "' Type='Shape'>";
        x += "<Cell N='PinX' V='" + std::to_string(px) + "'/><Cell N='PinY' V='" +
             std::to_string(py) +
             "'/><Cell N='Width' V='0.15'/><Cell N='Height' V='0.15'/>"
             "<Cell N='LocPinX' V='0.075' F='Width*0.5'/><Cell N='LocPinY' V='0.075' "
             "F='Height*0.5'/><Cell N='LineWeight' V='0.01'/><Cell N='FillForegnd' V='#e0f0ff'/>";
        x += "<Section N='User'>";
        // These rows are the cells User.JotNote1 to User.JotNote3. noteBytes is the length before
        // escaping, so the attribute itself comes out longer.
        for (int n = 1; n <= 3; ++n) {
            x += "<Row N='JotNote" + std::to_string(n) + "'><Cell N='Value' V='" +
                 Attr(Salad(seed, noteBytes)) +
                 "' U='STR'/><Cell N='Prompt' V='' F='No Formula'/></Row>";
        }
        x += "</Section>";
        // A closed rectangle: one MoveTo and four LineTo rows, the last one back at the start.
        // Each V holds the result of the F beside it, as 0.15 for Width*1, so a different Width
        // above has to be carried into these values too.
        x += "<Section N='Geometry' IX='0'><Cell N='NoFill' V='0'/><Cell N='NoLine' V='0'/>"
             "<Row T='MoveTo' IX='1'><Cell N='X' V='0' F='Width*0'/><Cell N='Y' V='0' "
             "F='Height*0'/></Row>"
             "<Row T='LineTo' IX='2'><Cell N='X' V='0.15' F='Width*1'/><Cell N='Y' V='0' "
             "F='Height*0'/></Row>"
             "<Row T='LineTo' IX='3'><Cell N='X' V='0.15' F='Width*1'/><Cell N='Y' V='0.15' "
             "F='Height*1'/></Row>"
             "<Row T='LineTo' IX='4'><Cell N='X' V='0' F='Width*0'/><Cell N='Y' V='0.15' "
             "F='Height*1'/></Row>"
             "<Row T='LineTo' IX='5'><Cell N='X' V='0' F='Geometry1.X1'/><Cell N='Y' V='0' "
             "F='Geometry1.Y1'/></Row>"
             "</Section>";
        x += "<Text>" + std::to_string(id) + "</Text></Shape>";
    }
    x += "</Shapes></PageContents>";
    return x;
}

}  // namespace

// Starts from the same seed as WriteLargeDrawing, so the text equals that drawing's first page for
// the same shape count and note size: 5,000 shapes here match page 1 of 20,000 shapes on 4 pages.
std::string LargePageXml(int shapes, int noteBytes) {
    std::uint64_t seed = 42;
    return PageXml(1, shapes, seed, noteBytes);
}

// Writes the whole package to `path`, replacing an archive already there. Throws
// std::runtime_error if the archive cannot be created or written.
void WriteLargeDrawing(const std::string& path, int shapes, int pages, int noteBytes) {
    std::vector<std::pair<std::string, std::string>> parts;
    std::string types =
        std::string(kDecl) +
        "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
        "<Default Extension='rels' "
        "ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
        "<Default Extension='xml' ContentType='application/xml'/>"
        "<Override PartName='/visio/document.xml' "
        "ContentType='application/vnd.ms-visio.drawing.main+xml'/>"
        "<Override PartName='/visio/pages/pages.xml' "
        "ContentType='application/vnd.ms-visio.pages+xml'/>";
    // A page's file name has to agree in three places: this content type, the relationship in
    // pages.xml.rels and the name of the part itself.
    for (int p = 1; p <= pages; ++p) {
        types += "<Override PartName='/visio/pages/page" + std::to_string(p) +
                 ".xml' ContentType='application/vnd.ms-visio.page+xml'/>";
    }
    types += "</Types>";
    parts.emplace_back("[Content_Types].xml", types);
    parts.emplace_back(
        "_rels/.rels",
        std::string(kDecl) +
            "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
            "<Relationship Id='rId1' "
            "Type='http://schemas.microsoft.com/visio/2010/relationships/document' "
            "Target='visio/document.xml'/></Relationships>");
    parts.emplace_back(
        "visio/document.xml",
        std::string(kDecl) + "<VisioDocument " + kNs +
            "><DocumentSettings/><Colors/><FaceNames/><StyleSheets><StyleSheet ID='0' NameU='No "
            "Style' "
            "Name='No Style'><Cell N='LineWeight' V='0.01'/><Cell N='LineColor' V='0'/>"
            "<Cell N='FillForegnd' V='1'/></StyleSheet></StyleSheets></VisioDocument>");
    parts.emplace_back(
        "visio/_rels/document.xml.rels",
        std::string(kDecl) +
            "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
            "<Relationship Id='rId1' "
            "Type='http://schemas.microsoft.com/visio/2010/relationships/pages' "
            "Target='pages/pages.xml'/></Relationships>");
    std::string pagesXml = std::string(kDecl) + "<Pages " + kNs + ">";
    std::string pagesRels =
        std::string(kDecl) +
        "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>";
    // The page ID counts from 0, the rest from 1: the first page has ID 0, the name Page-1, the
    // relationship rId1 and the file page1.xml. The rId here and in the relationships must be the
    // same, as it is the link from the page entry to its file.
    for (int p = 1; p <= pages; ++p) {
        const std::string n = std::to_string(p);
        pagesXml +=
            "<Page ID='" + std::to_string(p - 1) + "' NameU='Page-" + n + "' Name='Page-" + n +
            "'><PageSheet><Cell N='PageWidth' V='8.5'/><Cell N='PageHeight' V='11'/></PageSheet>"
            "<Rel r:id='rId" +
            n + "'/></Page>";
        pagesRels +=
            "<Relationship Id='rId" + n +
            "' Type='http://schemas.microsoft.com/visio/2010/relationships/page' Target='page" + n +
            ".xml'/>";
    }
    pagesXml += "</Pages>";
    pagesRels += "</Relationships>";
    parts.emplace_back("visio/pages/pages.xml", pagesXml);
    parts.emplace_back("visio/pages/_rels/pages.xml.rels", pagesRels);
    std::uint64_t seed = 42;
    int done = 0;
    for (int p = 1; p <= pages; ++p) {
        // The first pages take one more shape each until the remainder is used up: 10 shapes on 4
        // pages become 3, 3, 2 and 2.
        const int count = shapes / pages + (p <= shapes % pages ? 1 : 0);
        parts.emplace_back("visio/pages/page" + std::to_string(p) + ".xml",
                           PageXml(1, count, seed, noteBytes));
        done += count;
    }

    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        throw std::runtime_error("cannot create " + path);
    }
    // The binding must be a reference. The zip source keeps a pointer to the bytes without copying
    // or freeing them, so they have to live in `parts` until zip_close has read them; a copy made
    // in the loop would be gone by then.
    for (const auto& [name, bytes] : parts) {
        zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        const zip_int64_t i = zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 6);
    }
    // The parts are read, compressed and written to disk only here, so a full disk or an
    // unwritable folder shows up at this call.
    if (zip_close(za) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace benchhost

#pragma once

// What the reader hands on besides text: character and paragraph formats,
// font and colour table entries, pictures.

#include <cstdint>
#include <string>
#include <string_view>

namespace rtf {

// Character formatting in RTF units: font by its \f number, size in half
// points, colours as indexes into the colour table (0 = automatic / none).
struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    std::int8_t verticalAlign = 0;  // 1 superscript, -1 subscript
    int font = -1;                  // -1: the document's default font
    int halfPoints = 24;
    int color = 0;
    int highlight = 0;

    bool operator==(const CharFormat&) const = default;
};

enum class Alignment : std::uint8_t { Left, Right, Center, Justify };

enum class ListStyle : std::uint8_t {
    None,
    Bullet,
    Decimal,
    LowerAlpha,
    UpperAlpha,
    LowerRoman,
    UpperRoman
};

// Paragraph formatting; lengths in twips.
struct ParaFormat {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int tableDepth = 0;  // 0 outside tables, 1 in a table, 2+ in nested tables
    // List membership: listKey is the \ls number of the list, or -1 for the
    // older \pn lists, which continue while paragraphs keep their style;
    // listStyle None means no list.
    ListStyle listStyle = ListStyle::None;
    int listKey = 0;
    int listLevel = 0;
    // \pnstart of an older \pn list: the number of its first paragraph; a
    // list that starts past 1 goes on with the list of its kind before it.
    int listStart = 0;
    // The \pn list's text before and after the number (RtfParser::ListAffixes),
    // 0 for a list that gives none.
    int listAffixes = 0;
};

// The class of a font table entry (\fnil, \froman, ...), which tells a
// reader without the font what to draw instead.
enum class FontFamily : std::uint8_t { Nil, Roman, Swiss, Modern, Script, Decor, Tech, Bidi };

struct FontEntry {
    std::string name;  // UTF-8
    int charset = 0;
    int codePage = 0;  // 0: the document's code page
    FontFamily family = FontFamily::Nil;
};

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool automatic = true;  // an empty entry: the default text colour
};

enum class PictureKind : std::uint8_t { Unknown, Png, Jpeg, Dib, Wbitmap, Wmf, Emf, MacPict };

// One \pict group. data holds the decoded bytes (hex or \bin); original is
// the whole "{\pict ...}" group as it stands in the input.
struct Picture {
    PictureKind kind = PictureKind::Unknown;
    std::string data;
    std::string_view original;
    int width = 0;      // \picw: pixels for bitmaps, 0.01 mm for metafiles
    int height = 0;     // \pich
    int goalWidth = 0;  // \picwgoal, twips
    int goalHeight = 0;
    int scaleX = 100;  // percent
    int scaleY = 100;
    int bitsPerPixel = 1;  // \wbmbitspixel
    int planes = 1;        // \wbmplanes
    int widthBytes = 0;    // \wbmwidthbytes
};

}  // namespace rtf

/*
 * Builds the drawable text of a shape: characters, formatted runs and paragraphs, and the
 * transform and rectangle that put them on the page. Read drives it: AppendText flattens the Text
 * element into a string plus marker positions, and Runs, Paragraphs and Place then fill one shared
 * RenderText in turn. Place takes the first run's size, so Runs has to come before it, and the
 * extent can be measured only once Place has set the rectangle and flags. LookOf and ParagraphOf
 * receive cell lookup as a callable, so the same code formats from the shape's own cells or from
 * one row. Faces, once resolved, stay cached in the reader.
 */
#include "host/render/ShapeText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace render {

// The characters of a <Text> element and where its character (cp) and
// paragraph (pp) markers fall; fields (fld) show their values for the shape.
struct ShapeTextReader::Marks {
    // Positions below are QString indexes into this text, so an edit that removes characters from
    // the middle must move them too.
    QString text;
    // Positions never decrease, because AppendText records them while the text only grows; Runs
    // and Paragraphs walk them once, front to back, and depend on that.
    std::vector<std::pair<int, int>> chars;  // (position, Character row IX)
    std::vector<std::pair<int, int>> paras;  // (position, Paragraph row IX)
};

namespace {

// The text of a field marker as the file holds it, without its markers.
QString CachedText(pugi::xml_node node) {
    // Recurses in document order, so characters inside nested elements are kept and the elements
    // themselves vanish; comments and other node kinds add nothing.
    QString text;
    for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            text += QString::fromUtf8(c.value());
        } else if (c.type() == pugi::node_element) {
            text += CachedText(c);
        }
    }
    return text;
}

// `field(ix, cached)`: the text field `ix` shows.
template <typename FieldText>
void AppendText(pugi::xml_node node, QString& text, std::vector<std::pair<int, int>>& chars,
                std::vector<std::pair<int, int>>& paras, const FieldText& field) {
    // Appends to the caller's three containers instead of returning its own, so positions found in
    // nested elements already count from the start of the whole text. For the characters ab, a cp
    // marker with IX 1, then cd, the text becomes abcd and chars gains (2, 1).
    for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            text += QString::fromUtf8(c.value());
        } else if (c.type() == pugi::node_element) {
            const char* tag = c.name();
            // Taken before anything is appended for this child: a marker points at the first
            // character after it.
            const int pos = static_cast<int>(text.size());
            if (std::strcmp(tag, "cp") == 0) {
                chars.emplace_back(pos, c.attribute("IX").as_int(0));
            } else if (std::strcmp(tag, "pp") == 0) {
                paras.emplace_back(pos, c.attribute("IX").as_int(0));
            } else if (std::strcmp(tag, "fld") == 0) {
                // A field's content goes through CachedText and not through this function, so cp
                // or pp markers inside a field are not recorded.
                text += field(c.attribute("IX").as_int(0), CachedText(c));
            } else {
                // Other elements are transparent: their characters and markers count as if they
                // stood directly in the text.
                AppendText(c, text, chars, paras, field);
            }
        }
    }
}

// The class of a face from its PANOSE numbers, else from its name.
QFont::StyleHint StyleHintOf(const char* panose, const QString& family) {
    QFont::StyleHint hint = QFont::AnyStyle;
    int digits[10] = {};
    int n = 0;
    // Reads up to ten whitespace-separated numbers and stops at the first item that is not one; n
    // tells how many entries of digits are real, and the tests below check it before using them.
    for (const char* p = panose; *p != '\0' && n < 10;) {
        char* next = nullptr;
        const long d = std::strtol(p, &next, 10);
        if (next == p) {
            break;
        }
        digits[n++] = static_cast<int>(d);
        p = next;
    }
    // The fourth number is tested first, so a fixed-pitch face becomes TypeWriter whatever its
    // serif style. For 2 11 6 4 the fourth number is 4 and the second is 11, which gives
    // SansSerif.
    if (n >= 4 && digits[0] == 2) {
        hint = digits[3] == 9                       ? QFont::TypeWriter
               : digits[1] >= 11 && digits[1] <= 15 ? QFont::SansSerif
               : digits[1] >= 2 && digits[1] <= 10  ? QFont::Serif
                                                    : QFont::AnyStyle;
    } else if (n >= 1 && digits[0] == 3) {
        hint = QFont::Cursive;
    }
    // Reached without PANOSE numbers and also when they did not settle the class, so a face with
    // partly filled numbers still gets a guess from its name.
    if (hint == QFont::AnyStyle) {
        const QString lower = family.toLower();
        static const char* const kSerif[] = {"serif",   "times", "roman",    "garamond", "georgia",
                                             "cambria", "book",  "palatino", "caslon"};
        static const char* const kMono[] = {"mono", "courier", "consolas", "typewriter"};
        for (const char* w : kMono) {
            hint = lower.contains(QLatin1String(w)) ? QFont::TypeWriter : hint;
        }
        // Runs after the fixed-pitch words and only while the hint is open. The check for "sans"
        // is needed because "sans serif" contains "serif"; such a name stays AnyStyle.
        for (const char* w : kSerif) {
            if (hint == QFont::AnyStyle && lower.contains(QLatin1String(w)) &&
                !lower.contains(QLatin1String("sans"))) {
                hint = QFont::Serif;
            }
        }
    }
    return hint;
}

// The format of a paragraph row from its cells; lengths in text units.
template <typename ValueOf>
TextParagraph ParagraphOf(ValueOf value) {
    TextParagraph p;
    // The fallback of 1 lands in the default branch, as does an unknown number, so the text is
    // centred.
    switch (static_cast<int>(CellNumber(value(kParaHorzAlign), 1))) {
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
    // Clamping to 100 inches either way keeps absurd cell values from blowing up the layout
    // arithmetic.
    auto length = [&](CellKey key) {
        return std::clamp(CellNumber(value(key), 0), -100.0, 100.0) * units;
    };
    // Only the first-line indent may be negative, which lets a first line hang out to the left;
    // the other lengths are floored at 0.
    p.indentFirst = length(kParaIndFirst);
    p.indentLeft = std::max(0.0, length(kParaIndLeft));
    p.indentRight = std::max(0.0, length(kParaIndRight));
    p.spaceBefore = std::max(0.0, length(kParaSpBefore));
    p.spaceAfter = std::max(0.0, length(kParaSpAfter));
    const double spLine = std::clamp(CellNumber(value(kParaSpLine), 0), -100.0, 100.0);
    // The sign separates two kinds of value: a negative one is kept unscaled, so -1.2 stays -1.2,
    // while a positive one is a length, so 0.25 becomes 18 * kTextUnitsPerPoint.
    p.lineSpacing = spLine < 0 ? spLine : spLine * units;
    const int bullet = static_cast<int>(CellNumber(value(kParaBullet), 0));
    const char* bulletStr = value(kParaBulletStr);
    static const char16_t kBullets[] = {u'\u2022', u'\u25CB', u'\u25A0', u'\u25A1',
                                        u'\u25C6', u'\u27A2', u'\u2713'};
    // The bullet number switches bullets on, so a custom string alone shows nothing. Without a
    // string, number 1 picks the first character of the table and numbers from 7 up pick the last.
    if (bullet > 0) {
        p.bullet = bulletStr != nullptr && *bulletStr != '\0'
                       ? QString::fromUtf8(bulletStr)
                       : QString(QChar(kBullets[std::min(bullet, 7) - 1]));
    }
    return p;
}

}  // namespace

// The reader holds node handles and not a copy of the document, so the document must outlive it.
ShapeTextReader::ShapeTextReader(pugi::xml_node documentRoot, QString themeFont, double scale,
                                 ShownPage page)
    : m_doc(documentRoot),
      m_themeFont(std::move(themeFont)),
      m_scale(scale),
      m_fields(documentRoot, std::move(page)) {}

// A face of the document: a name, the ID of an entry of its face names, or
// "Themed" for the theme's face.
ShapeTextReader::Face ShapeTextReader::FaceOf(const char* value) {
    const std::string key = value != nullptr ? value : "";
    // The raw cell value is the key, so each distinct value searches the face names once; values
    // that match no entry are cached as well.
    auto it = m_faces.find(key);
    if (it != m_faces.end()) {
        return it->second;
    }
    QString family;
    pugi::xml_node entry;
    char* end = nullptr;
    const long id = std::strtol(key.c_str(), &end, 10);
    // The whole value must be a number: "4" is an ID, "4x" is a name. The empty check matters
    // because strtol also stops at the terminator of an empty string.
    const bool numeric = !key.empty() && end != nullptr && *end == '\0';
    if (key == "Themed") {
        family = m_themeFont;
    } else if (!key.empty() && !numeric) {
        family = QString::fromStdString(key);
    }
    // A numeric value takes its family from the matching entry; a name or the theme's face already
    // has one and needs the entry only for its PANOSE numbers. An ID without an entry leaves the
    // family empty.
    for (pugi::xml_node f : m_doc.child("FaceNames").children("FaceName")) {
        const char* name =
            f.attribute("NameU") ? f.attribute("NameU").value() : f.attribute("Name").value();
        if ((numeric && f.attribute("ID").as_int(-1) == id) ||
            (!numeric && !family.isEmpty() && family == QString::fromUtf8(name))) {
            entry = f;
            if (numeric) {
                family = QString::fromUtf8(name);
            }
            break;
        }
    }
    // Accepts either spelling of the attribute. With no entry found both read as an empty string,
    // and StyleHintOf falls back to the name.
    const char* panose = entry.attribute("Panose") ? entry.attribute("Panose").value()
                                                   : entry.attribute("Panos").value();
    return m_faces.emplace(key, Face(family, StyleHintOf(panose, family))).first->second;
}

// The character format of a row from its cells.
template <typename ValueOf>
TextLook ShapeTextReader::LookOf(ValueOf value) {
    TextLook look;
    const Face face = FaceOf(value(kCharFont));
    look.family = face.first;
    look.styleHint = face.second;
    // The cell is in inches and the look in points: the fallback 1/6 gives 12.
    look.size = std::clamp(CellNumber(value(kCharSize), 1.0 / 6) * 72, 0.5, 2000.0);
    // Style is a bit set, so 5 means bold and underlined. A double underline is drawn from its own
    // cell but ends up as the same underline flag.
    const int style = static_cast<int>(CellNumber(value(kCharStyle), 0));
    look.bold = (style & 1) != 0;
    look.italic = (style & 2) != 0;
    look.underline = (style & 4) != 0 || CellNumber(value(kCharDblUnderline), 0) != 0;
    look.smallCaps = (style & 8) != 0;
    look.strikeOut = CellNumber(value(kCharStrikethru), 0) != 0;
    look.position = static_cast<int>(CellNumber(value(kCharPos), 0));
    look.letterCase = static_cast<int>(CellNumber(value(kCharCase), 0));
    QColor c = ParseColor(value(kCharColor), m_doc);
    // Substitutes black before the alpha is set, so transparency also applies to a missing or
    // unreadable colour; a transparency of 0.25 gives an alpha of 0.75.
    look.color = c.isValid() ? c : QColor(Qt::black);
    const double trans = std::clamp(CellNumber(value(kCharColorTrans), 0), 0.0, 1.0);
    look.color.setAlphaF(static_cast<float>(1.0 - trans));
    return look;
}

// Character runs: row 0 until the first marker, then each marker's row.
void ShapeTextReader::Runs(CellResolver& cells, const Sheet& s, const Marks& marks, RenderText& t) {
    const int length = static_cast<int>(t.text.size());
    const TextLook base = LookOf([&](CellKey key) { return cells.Value(s, key); });
    // Row 0 is seeded with the shape's own cell values, so a marker naming row 0 returns to the
    // base look. The references lookOf hands out stay valid because inserting into a std::map does
    // not move its elements.
    std::map<int, TextLook> lookOfRow{{0, base}};
    auto lookOf = [&](int ix) -> const TextLook& {
        auto found = lookOfRow.find(ix);
        if (found == lookOfRow.end()) {
            const SheetRow row = CellResolver::Row(s, "Character", ix);
            found =
                lookOfRow
                    .emplace(ix, LookOf([&](CellKey key) { return cells.RowValue(s, row, key); }))
                    .first;
        }
        return found->second;
    };
    int row = 0;
    int from = 0;
    // Closes the run from `from` up to `to` with the row in force so far. Equal neighbours are
    // merged, which lets text with redundant markers still count as a single run in Read.
    auto addRun = [&](int to) {
        if (to <= from) {
            return;
        }
        const TextLook& look = lookOf(row);
        if (!t.runs.empty() && t.runs.back().look == look) {
            t.runs.back().length += to - from;
        } else {
            t.runs.push_back({from, to - from, look});
        }
        from = to;
    };
    for (const auto& [pos, ix] : marks.chars) {
        // The run must be closed before the row changes. The position is capped because markers
        // may stand behind the line ends Read chopped off. With abcd and a marker (2, 1), the runs
        // are {0, 2} for row 0 and {2, 2} for row 1.
        addRun(std::min(pos, length));
        row = ix;
    }
    addRun(length);
    // Keeps runs non-empty, which Place relies on when it reads the first one.
    if (t.runs.empty()) {
        t.runs.push_back({0, length, base});
    }
}

// Paragraphs end at each line feed and take the row of the last paragraph
// marker at or before their first character.
void ShapeTextReader::Paragraphs(CellResolver& cells, const Sheet& s, const Marks& marks,
                                 RenderText& t) {
    const QString& text = t.text;
    const int length = static_cast<int>(text.size());
    const TextParagraph base = ParagraphOf([&](CellKey key) { return cells.Value(s, key); });
    std::map<int, TextParagraph> paraOfRow{{0, base}};
    auto paraOf = [&](int ix) -> const TextParagraph& {
        auto found = paraOfRow.find(ix);
        if (found == paraOfRow.end()) {
            const SheetRow row = CellResolver::Row(s, "Paragraph", ix);
            found =
                paraOfRow
                    .emplace(ix,
                             ParagraphOf([&](CellKey key) { return cells.RowValue(s, row, key); }))
                    .first;
        }
        return found->second;
    };
    std::size_t nextMark = 0;
    int paraRow = 0;
    // Using <= gives even an empty text one paragraph, and the step to end + 1 ends the loop after
    // the last. For ab, a line feed, cd, the paragraphs are (0, 2) and (3, 2); the line feed
    // belongs to neither.
    for (int start = 0; start <= length;) {
        int end = static_cast<int>(text.indexOf(QLatin1Char('\n'), start));
        if (end < 0) {
            end = length;
        }
        // When several markers stand at the paragraph's start, the last one wins.
        while (nextMark < marks.paras.size() && marks.paras[nextMark].first <= start) {
            paraRow = marks.paras[nextMark++].second;
        }
        // A copy, so that start and length do not end up in the cached row format.
        TextParagraph p = paraOf(paraRow);
        p.start = start;
        p.length = end - start;
        t.paragraphs.push_back(std::move(p));
        // Markers inside the paragraph format the ones after it.
        while (nextMark < marks.paras.size() && marks.paras[nextMark].first <= end) {
            paraRow = marks.paras[nextMark++].second;
        }
        start = end + 1;
    }
}

// The text block: its transform to the page, its rectangle inside the
// margins, its vertical alignment. Returns the block in text units.
QRectF ShapeTextReader::Place(CellResolver& cells, const Sheet& s, double w, double h,
                              const QTransform& toPage, RenderText& t) const {
    // The block defaults to the shape's own size, and its pins to the two centres, so with no text
    // transform cells it coincides with the shape's box.
    const double tw = cells.Num(s, kTxtWidth, w);
    const double th = cells.Num(s, kTxtHeight, h);
    QTransform block;
    // QTransform applies the last call first: the block's local pin moves to the origin, the block
    // turns about it, and the pin then goes to its place in the shape. Reordering these calls
    // changes the centre of rotation.
    block.translate(cells.Num(s, kTxtPinX, w / 2), cells.Num(s, kTxtPinY, h / 2));
    block.rotateRadians(cells.Num(s, kTxtAngle, 0));
    block.translate(-cells.Num(s, kTxtLocPinX, tw / 2), -cells.Num(s, kTxtLocPinY, th / 2));
    // Text units, y down, inside the block; the block's lengths are in
    // drawing units, the text's on paper.
    const double unitsPerDrawingUnit = 72 * kTextUnitsPerPoint * m_scale;
    // Flips y as it scales: the text origin at the top left lands at height th of the y-up block.
    const QTransform unitsToBlock(1.0 / unitsPerDrawingUnit, 0, 0, -1.0 / unitsPerDrawingUnit, 0,
                                  th);
    t.toPage = unitsToBlock * block * toPage;
    // Margins are paper lengths, so m_scale stays out of them. A block 2 units wide at scale 0.5
    // is 72 points wide, and the default margins of 3.96 points each leave 64.08.
    constexpr double unitsPerInch = 72 * kTextUnitsPerPoint;
    const double l = cells.Num(s, kLeftMargin, 0.055) * unitsPerInch;
    const double r = cells.Num(s, kRightMargin, 0.055) * unitsPerInch;
    const double tp = cells.Num(s, kTopMargin, 0.055) * unitsPerInch;
    const double bt = cells.Num(s, kBottomMargin, 0.055) * unitsPerInch;
    const double bw = std::abs(tw) * unitsPerDrawingUnit;
    const double bh = std::abs(th) * unitsPerDrawingUnit;
    // At least one text unit remains each way, even when the margins are larger than the block.
    t.rect = QRectF(l, tp, std::max(1.0, bw - l - r), std::max(1.0, bh - tp - bt));
    t.heightIn = t.runs.front().look.size / 72;
    // Text that does not fit its block runs out of it (above and below
    // when centred) instead of being cut at its edges.
    int flags = Qt::TextWordWrap | Qt::TextDontClip;
    switch (static_cast<int>(cells.Num(s, kVerticalAlign, 1))) {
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
    t.flags = flags;
    // The full block without margins, which Read needs for the bounds.
    return QRectF(0, 0, bw, bh);
}

RenderItem ShapeTextReader::Read(CellResolver& cells, const Sheet& s, double w, double h,
                                 const QTransform& toPage) {
    RenderItem item;
    const pugi::xml_node textNode = CellResolver::Element(s, "Text");
    if (!textNode || cells.Num(s, kHideText, 0) != 0) {
        return item;
    }
    Marks marks;
    AppendText(textNode, marks.text, marks.chars, marks.paras,
               [&](int ix, const QString& cached) { return m_fields.Text(s, ix, cached); });
    QString& text = marks.text;
    // Trailing breaks would otherwise add empty paragraphs and push centred or bottom-aligned text
    // upwards.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
        text.chop(1);
    }
    if (text.trimmed().isEmpty()) {
        return item;
    }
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
    auto t = std::make_shared<RenderText>();
    // marks.text is moved from here on; the calls below use only the marker positions and t->text.
    t->text = std::move(text);
    Runs(cells, s, marks, *t);
    Paragraphs(cells, s, marks, *t);
    const TextParagraph& first = t->paragraphs.front();
    // Simple text has one look and one plain paragraph format throughout, with no bullet, indent
    // or spacing.
    t->simple = t->runs.size() == 1 && first.bullet.isEmpty() && first.indentFirst == 0 &&
                first.indentLeft == 0 && first.indentRight == 0 && first.spaceBefore == 0 &&
                first.spaceAfter == 0 && first.lineSpacing == 0 &&
                std::all_of(t->paragraphs.begin(), t->paragraphs.end(),
                            [&](const TextParagraph& p) { return p == first; });
    if (t->simple) {
        // Swaps one character for one, so run and paragraph positions still hold. It comes after
        // Paragraphs, so these line breaks do not start paragraphs of their own.
        t->text.replace(QChar(0x2028), QLatin1Char('\n'));
    }
    const QRectF box = Place(cells, s, w, h, toPage, *t);
    // Joins the block with the measured text because text may run out of its block; bounds from
    // the block alone would be too small. This has to precede the move of t below.
    item.bounds = t->toPage.mapRect(box | TextExtent(*t));
    item.text = std::move(t);
    return item;
}

}  // namespace render

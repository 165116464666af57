#pragma once

// The text of a shape as the scene keeps it: its characters, the character
// format of each run, the format of each paragraph, and how it is laid out
// and drawn. Text is kept in text units (kTextUnitsPerPoint to the point,
// y down) so that fonts are laid out at a size where rounding of glyph
// advances does not move line breaks.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <QTransform>

#include <memory>
#include <vector>

namespace render {

constexpr double kTextUnitsPerPoint = 8;

// The character format of a run of text.
struct TextLook {
    QString family;                                // empty: the default sans face
    QFont::StyleHint styleHint = QFont::AnyStyle;  // the face's class, for fallbacks
    double size = 12;                              // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool smallCaps = false;
    int position = 0;    // 0 normal, 1 superscript, 2 subscript
    int letterCase = 0;  // 0 as typed, 1 all capitals, 2 initial capitals
    QColor color = Qt::black;
    bool operator==(const TextLook& o) const;
    bool operator!=(const TextLook& o) const { return !(*this == o); }
};

// The font of a look at its size in text units.
QFont FontOf(const TextLook& look);

struct TextRun {
    int start = 0;  // in RenderText::text
    int length = 0;
    TextLook look;
};

// A paragraph: its characters in RenderText::text (without the paragraph end)
// and its format. Lengths are in text units.
struct TextParagraph {
    int start = 0;
    int length = 0;
    Qt::Alignment align = Qt::AlignHCenter;
    double indentFirst = 0;  // of the first line, relative to indentLeft
    double indentLeft = 0;
    double indentRight = 0;
    double spaceBefore = 0;
    double spaceAfter = 0;
    // 0: single spacing; above 0: at least this distance between baselines;
    // below 0: a multiple (-1.5 is one and a half lines).
    double lineSpacing = 0;
    QString bullet;  // drawn before the first line; empty for none
    bool operator==(const TextParagraph& o) const;
};

struct RenderText {
    QString text;         // paragraphs end in '\n'; U+2028 breaks a line inside one
    QTransform toPage;    // text units (y down) to page
    QRectF rect;          // the block inside its margins, in text units
    int flags = 0;        // vertical alignment | Qt::TextWordWrap | Qt::TextDontClip
    double heightIn = 0;  // height of the first run's font in paper inches, for the level of detail
    std::vector<TextRun> runs;  // covering `text` in order; at least one
    std::vector<TextParagraph> paragraphs;
    // One run and one paragraph format without indents, spacing or bullets:
    // drawn by QPainter::drawText with runs[0]'s look and paragraphs[0]'s alignment.
    bool simple = true;
};

// Where the text's ink lies in text units: the block itself, grown by what
// overflows it.
QRectF TextExtent(const RenderText& text);

// Draws texts with the painter's transform set to text units. Keeps the font
// of the last look it set: a page's labels mostly share one.
class TextPainter {
  public:
    void Draw(QPainter& painter, const RenderText& text);

  private:
    TextLook m_look;
    bool m_fontSet = false;
};

}  // namespace render

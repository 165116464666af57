// The faces the package brings or recommends cover the emoji and symbols
// that notes and shape text hold: the toolkit's font fallback finds a glyph
// for each, where it would otherwise draw an empty box.

#include <gtest/gtest.h>

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <string>

#include "QtGuiTestApp.h"

namespace {

// The glyphs `text` is drawn with in `family`, font fallback included, and
// whether each is one the font has (glyph 0 is a font's "missing" box).
bool EveryGlyphFound(const QString& family, const QString& text, std::string& faces) {
    QFont font(family);
    font.setPixelSize(24);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool found = true;
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        faces += run.rawFont().familyName().toStdString() + ";";
        for (const quint32 index : run.glyphIndexes()) {
            ++glyphs;
            found = found && index != 0;
        }
    }
    return found && glyphs > 0;
}

TEST(FontCoverage, EmojiAndSymbolsHaveGlyphs) {
    // Emoji that the text faces lack (a face with a monocle, a globe, a
    // rocket) and symbols (a snowman, a check mark, a chess knight).
    for (const char32_t symbol :
         {U'\U0001F9D0', U'\U0001F30D', U'\U0001F680', U'\u2603', U'\u2714', U'\u265E'}) {
        const QString text = QString::fromUcs4(&symbol, 1);
        for (const char* family : {"Liberation Sans", "DejaVu Sans", "Carlito"}) {
            std::string faces;
            EXPECT_TRUE(EveryGlyphFound(QString::fromLatin1(family), text, faces))
                << "U+" << std::hex << static_cast<unsigned>(symbol) << " in " << family
                << " drawn with " << faces;
        }
    }
}

// A character no face has is reported as missing: the check above can fail.
TEST(FontCoverage, AMissingGlyphIsSeen) {
    const char32_t unassigned = U'\U0010FFFD';
    std::string faces;
    EXPECT_FALSE(EveryGlyphFound(QStringLiteral("Liberation Sans"),
                                 QString::fromUcs4(&unassigned, 1), faces))
        << faces;
}

}  // namespace

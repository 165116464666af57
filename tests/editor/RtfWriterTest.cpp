#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <string>

#include "QtTestApp.h"
#include "rtf/qt/RtfFormat.h"
#include "rtf/qt/RtfWriter.h"

namespace {

// A document with a known default font, so that the font table is fixed.
std::unique_ptr<QTextDocument> NewDocument() {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    return doc;
}

std::string Write(const QTextDocument& doc) {
    return rtf::WriteRtfFromDocument(doc);
}

// The body after the header line "\viewkind4\uc1".
std::string Body(const std::string& rtf) {
    const std::string marker = "\\viewkind4\\uc1";
    const auto at = rtf.find(marker);
    return at == std::string::npos ? std::string() : rtf.substr(at + marker.size());
}

TEST(RtfWriter, WritesRichEditHeaderTablesAndParagraphs) {
    auto doc = NewDocument();
    doc->setPlainText(QStringLiteral("Hello\nWorld"));
    EXPECT_EQ(Write(*doc),
              "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
              "Arial;}}\n"
              "\\viewkind4\\uc1\\pard\\f0\\fs20 Hello\\par\nWorld\\par\n}");
}

TEST(RtfWriter, EmptyDocumentIsOneEmptyParagraph) {
    auto doc = NewDocument();
    EXPECT_EQ(Body(Write(*doc)), "\\pard\\f0\\fs20\\par\n}");
}

struct EscapeCase {
    const char* name;
    QString text;
    std::string body;
};

class RtfWriterEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(RtfWriterEscapes, EscapesText) {
    auto doc = NewDocument();
    QTextCursor(doc.get()).insertText(GetParam().text);
    EXPECT_EQ(Body(Write(*doc)), "\\pard\\f0\\fs20" + GetParam().body + "\\par\n}");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfWriterEscapes,
    ::testing::Values(
        EscapeCase{"ascii", QStringLiteral("plain text"), " plain text"},
        EscapeCase{"specials", QStringLiteral("a\\b{c}d"), " a\\\\b\\{c\\}d"},
        EscapeCase{"special_first", QStringLiteral("{x"), "\\{x"},
        EscapeCase{"latin1", QString::fromUtf8("caf\xc3\xa9"), " caf\\'e9"},
        EscapeCase{"cp1252_high", QString::fromUtf8("\xe2\x82\xac\xe2\x80\x9c"), "\\'80\\'93"},
        EscapeCase{"greek", QString::fromUtf8("\xce\xa9z"), "\\u937?z"},
        EscapeCase{"above_32767", QString::fromUtf8("\xef\xbc\xa1"), "\\u-223?"},
        EscapeCase{"emoji_pair", QString::fromUtf8("\xf0\x9f\x98\x80"), "\\u-10179?\\u-8704?"},
        EscapeCase{"c1_control_not_cp1252", QString(QChar(0x81)), "\\u129?"},
        EscapeCase{"tab", QStringLiteral("a\tb"), " a\\tab b"},
        EscapeCase{"line_break", QString::fromUtf16(u"a\u2028b"), " a\\line b"},
        EscapeCase{"digit_after_word", QStringLiteral("\t1"), "\\tab 1"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RtfWriter, WritesCharacterFormatsAsChanges) {
    auto doc = NewDocument();
    QTextCursor c(doc.get());
    c.insertText(QStringLiteral("a"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText(QStringLiteral("b"), bold);
    QTextCharFormat rich;
    rich.setFontItalic(true);
    rich.setFontUnderline(true);
    rich.setFontStrikeOut(true);
    rich.setForeground(QColor(255, 0, 0));
    rich.setBackground(QColor(0, 0, 255));
    rich.setFontFamilies({QStringLiteral("Courier New")});
    rich.setFontPointSize(14.5);
    c.insertText(QStringLiteral("c"), rich);
    QTextCharFormat symbol;
    symbol.setFontFamilies({QStringLiteral("Symbol")});
    c.insertText(QStringLiteral("d"), symbol);

    const std::string rtf = Write(*doc);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fcharset0 "
                       "Courier New;}{\\f2\\ftech\\fcharset2 Symbol;}}"),
              std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"),
              std::string::npos)
        << rtf;
    EXPECT_EQ(Body(rtf),
              "\\pard\\f0\\fs20 a\\b b\\cf1\\highlight2\\b0\\i\\ul\\strike\\f1\\fs29 "
              "c\\cf0\\highlight0\\i0\\ulnone\\strike0\\f2\\fs20 d\\par\n}");
}

TEST(RtfWriter, WritesFontNamesInTheirOwnCharacterSet) {
    auto doc = NewDocument();
    QTextCursor c(doc.get());
    c.insertText(QStringLiteral("a"));
    QTextCharFormat song;
    song.setFontFamilies({QString::fromUtf8("\xe5\xae\x8b\xe4\xbd\x93")});
    // In a font with a character set of its own, \'e9 would not be an e-acute.
    c.insertText(QString::fromUtf8("\xc3\xa9x"), song);
    const std::string rtf = Write(*doc);
    EXPECT_NE(rtf.find("{\\f1\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"), std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\f1\\u233?x"), std::string::npos) << rtf;
}

// Bytes in the Symbol font are its glyphs: its text other than ASCII goes as
// \uN, so that "®" is not read back as the arrow its byte shows there, while
// another symbol font keeps its bytes.
TEST(RtfWriter, WritesSymbolFontTextAsUnicode) {
    auto doc = NewDocument();
    QTextCursor c(doc.get());
    QTextCharFormat symbol;
    symbol.setFontFamilies({QStringLiteral("Symbol")});
    c.insertText(QString::fromUtf8("\u03b1\u00ae1"), symbol);
    QTextCharFormat wingdings;
    wingdings.setFontFamilies({QStringLiteral("Wingdings")});
    c.insertText(QString::fromUtf8("\u00e8"), wingdings);
    const std::string rtf = Write(*doc);
    EXPECT_NE(rtf.find("\\u945?\\u174?1"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\'e8"), std::string::npos) << rtf;
}

// A generic family ("Sans Serif", the editor's default) is no font anywhere
// else: the table names the family the text is drawn with, and its class.
TEST(RtfWriter, NamesTheFamilyTheTextIsDrawnWith) {
    struct Case {
        const char* family;
        QFont::StyleHint hint;
        const char* kind;
    };
    for (const Case& c :
         {Case{"Sans Serif", QFont::AnyStyle, "\\fswiss"},
          Case{"Serif", QFont::AnyStyle, "\\froman"},
          Case{"Monospace", QFont::AnyStyle, "\\fmodern"}, Case{"", QFont::Serif, "\\froman"}}) {
        QTextDocument doc;
        QFont font{QString::fromLatin1(c.family)};
        font.setStyleHint(c.hint);
        doc.setDefaultFont(font);
        doc.setPlainText(QStringLiteral("typed"));
        const std::string rtf = Write(doc);
        const std::string drawn = QFontInfo(font).family().toStdString();
        ASSERT_FALSE(drawn.empty());
        EXPECT_NE(rtf.find(std::string("{\\f0") + c.kind + "\\fcharset0 " + drawn + ";}"),
                  std::string::npos)
            << c.family << ": " << rtf;
        EXPECT_EQ(rtf.find("Sans Serif;"), std::string::npos) << rtf;
    }
    // A family of the note's own keeps its name, and the class it was read
    // with.
    QTextDocument doc;
    QTextCharFormat calibri;
    calibri.setFontFamilies({QStringLiteral("Calibri")});
    QTextCharFormat book;
    book.setFontFamilies({QStringLiteral("Unknown Book")});
    book.setFontStyleHint(QFont::Serif);
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("a"), calibri);
    c.insertText(QStringLiteral("b"), book);
    const std::string rtf = Write(doc);
    EXPECT_NE(rtf.find("{\\f0\\fswiss\\fcharset0 Calibri;}{\\f1\\froman\\fcharset0 Unknown Book;}"),
              std::string::npos)
        << rtf;
}

TEST(RtfWriter, WritesParagraphAlignmentAndIndents) {
    auto doc = NewDocument();
    QTextCursor c(doc.get());
    const struct {
        Qt::Alignment align;
        const char* word;
    } rows[] = {{Qt::AlignLeft, ""},
                {Qt::AlignHCenter, "\\qc"},
                {Qt::AlignRight, "\\qr"},
                {Qt::AlignJustify, "\\qj"}};
    std::string expected;
    bool first = true;
    for (const auto& row : rows) {
        if (!first) {
            c.insertBlock();
        }
        QTextBlockFormat f;
        f.setAlignment(row.align);
        c.setBlockFormat(f);
        c.insertText(QStringLiteral("x"));
        expected += std::string("\\pard") + row.word + (first ? "\\f0\\fs20" : "") + " x\\par\n";
        first = false;
    }
    c.insertBlock();
    QTextBlockFormat indented;
    indented.setLeftMargin(48);
    indented.setRightMargin(24);
    indented.setTextIndent(-24);
    c.setBlockFormat(indented);
    c.insertText(QStringLiteral("y"));
    c.insertBlock();  // same format: no new \pard
    c.insertText(QStringLiteral("z"));
    expected += "\\pard\\fi-360\\li720\\ri360 y\\par\nz\\par\n";
    EXPECT_EQ(Body(Write(*doc)), expected + "}");
}

TEST(RtfWriter, WritesListsAsRichEditDoes) {
    auto doc = NewDocument();
    QTextCursor c(doc.get());
    c.insertText(QStringLiteral("A"));
    c.createList(QTextListFormat::ListDisc);
    c.insertBlock();
    c.insertText(QStringLiteral("B"));
    c.insertBlock();
    QTextBlockFormat plain;
    c.setBlockFormat(plain);
    c.insertText(QStringLiteral("C"));
    QTextListFormat numbered;
    numbered.setStyle(QTextListFormat::ListDecimal);
    numbered.setNumberSuffix(QStringLiteral(")"));
    c.createList(numbered);
    c.insertBlock();
    c.insertText(QStringLiteral("D"));

    EXPECT_EQ(
        Body(Write(*doc)),
        "\\pard\\fi-360\\li720{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"
        "{\\pntext\\f1\\'b7\\tab}\\f0\\fs20 A\\par\n"
        "{\\pntext\\f1\\'b7\\tab}B\\par\n"
        "\\pard\\fi-360\\li720{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta)}}"
        "{\\pntext\\f0 1)\\tab}C\\par\n"
        "{\\pntext\\f0 2)\\tab}D\\par\n}");
}

TEST(RtfWriter, WritesTablesRowByRow) {
    auto doc = NewDocument();
    QTextCursor c(doc.get());
    c.insertText(QStringLiteral("before"));
    QTextTableFormat format;
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 50)});
    QTextTable* table = c.insertTable(2, 2, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("a"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("b"));
    table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("c"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("d"));

    const std::string body = Body(Write(*doc));
    EXPECT_NE(body.find("\\trowd\\trgaph108\\cellx1500\\cellx2250\\pard\\intbl a\\cell b\\cell"
                        "\\row\n\\trowd\\trgaph108\\cellx1500\\cellx2250 c\\cell d\\cell\\row\n"
                        "\\pard\\par\n"),
              std::string::npos)
        << body;
}

QImage TestImage() {
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(x * 30, y * 40, 200));
        }
    }
    return image;
}

TEST(RtfWriter, WritesResourcePicturesAsPngAndKeepsOriginalGroups) {
    auto doc = NewDocument();
    const QImage image = TestImage();
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("test:1")), image);
    QTextCursor c(doc.get());
    QTextImageFormat picture;
    picture.setName(QStringLiteral("test:1"));
    picture.setWidth(14);
    picture.setHeight(10);
    c.insertImage(picture);
    QTextImageFormat kept;
    kept.setName(QStringLiteral("rtfpict:9"));
    kept.setProperty(rtf::OriginalRtfProperty, QByteArray("{\\pict\\wmetafile8\\picw1 0100}"));
    c.insertImage(kept);

    const std::string body = Body(Write(*doc));
    const std::string head = "\\pard{\\pict\\pngblip\\picw185\\pich132\\picwgoal210\\pichgoal150\n";
    ASSERT_EQ(body.rfind(head, 0), 0u) << body;
    const auto end = body.find('}', head.size());
    ASSERT_NE(end, std::string::npos);
    QByteArray hex = QByteArray::fromStdString(body.substr(head.size(), end - head.size()));
    hex.replace('\n', "");
    const QImage decoded = QImage::fromData(QByteArray::fromHex(hex), "PNG");
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), image);
    EXPECT_EQ(body.substr(end + 1), "{\\pict\\wmetafile8\\picw1 0100}\\f0\\fs20\\par\n}");
}

// A kept group with \bin data stays text, so the note fits a text cell.
TEST(RtfWriter, KeptPictureGroupsWithBinaryDataAreWrittenAsHex) {
    auto doc = NewDocument();
    QTextImageFormat kept;
    kept.setName(QStringLiteral("rtfpict:1"));
    const char group[] = "{\\pict\\pngblip\\bin3 \x89\0P\\picw2\xe9}";
    kept.setProperty(rtf::OriginalRtfProperty, QByteArray(group, sizeof(group) - 1));
    QTextCursor(doc.get()).insertImage(kept);
    EXPECT_EQ(Body(Write(*doc)), "\\pard{\\pict\\pngblip\n890050\n\\picw2\\'e9}\\f0\\fs20\\par\n}");
}

// A group cut off by a damaged document is closed, so that the text after
// the picture does not become part of it.
TEST(RtfWriter, KeptPictureGroupsAreMadeWhole) {
    const struct {
        const char* kept;
        const char* written;
    } rows[] = {{"{\\pict{\\*\\picprop{\\sp 0a0b", "{\\pict{\\*\\picprop{\\sp 0a0b}}}"},
                {"{\\pict 0a}}\\b}", "{\\pict 0a}"},
                {"{\\pict \\{0a}", "{\\pict \\{0a}"},
                {"\\pict 0a", "{\\pict 0a}"},
                {"{\\pict 0a\\", "{\\pict 0a}"},
                {"{\\pict\\b\x01in1 0a}", "{\\pict\\b\\|in1 0a}"}};
    for (const auto& row : rows) {
        auto doc = NewDocument();
        QTextImageFormat kept;
        kept.setName(QStringLiteral("rtfpict:1"));
        kept.setProperty(rtf::OriginalRtfProperty, QByteArray(row.kept));
        QTextCursor(doc.get()).insertImage(kept);
        EXPECT_EQ(Body(Write(*doc)), std::string("\\pard") + row.written + "\\f0\\fs20\\par\n}")
            << row.kept;
    }
}

TEST(RtfWriter, OutputIsDeterministic) {
    auto doc = NewDocument();
    QTextCursor c(doc.get());
    QTextCharFormat f;
    f.setForeground(QColor(1, 2, 3));
    c.insertText(QString::fromUtf8("r\xc3\xa9sum\xc3\xa9 \xe2\x98\x83"), f);
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("test:1")), TestImage());
    QTextImageFormat picture;
    picture.setName(QStringLiteral("test:1"));
    c.insertImage(picture);
    c.insertImage(picture);
    EXPECT_EQ(Write(*doc), Write(*doc));
}

}  // namespace

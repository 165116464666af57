/*
 * Feeds RTF, built inline or read from the test data folder, to rtf::ReadRtfIntoDocument and
 * checks the QTextDocument that comes out. Small helpers flatten a document into vectors of text
 * runs and picture formats, so that a test can compare plain values instead of walking blocks and
 * fragments. Several tests hold the result against a second route: RtfToPlainText for the text, or
 * WriteRtfFromDocument followed by another read. The tests share no mutable state; they build
 * their own documents and can run in any order.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "QtGuiTestApp.h"
#include "rtf/core/RtfToText.h"
#include "rtf/qt/RtfDocumentBuilder.h"
#include "rtf/qt/RtfFormat.h"
#include "rtf/qt/RtfReader.h"
#include "rtf/qt/RtfWriter.h"

namespace {

namespace fs = std::filesystem;

// JOTLET_TEST_DATA must be defined at compile time as a path to the test data; the corpus tests
// name their files relative to its "rtf" folder.
const fs::path kData = fs::path(JOTLET_TEST_DATA) / "rtf";

// Binary mode keeps CR LF pairs and raw picture bytes as they are on disk. A path that cannot be
// opened gives an empty string, not an error, and the reader accepts empty input as ok.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One run of uniformly formatted text, as the editor shows it.
struct TextRun {
    QString text;
    bool bold, italic, underline, strike;
    QColor color;
    QColor background;
    Qt::Alignment alignment;

    // Two unset colors compare equal because both are invalid QColor values, while unset and
    // explicit black differ.
    bool operator==(const TextRun& o) const {
        return text == o.text && bold == o.bold && italic == o.italic && underline == o.underline &&
               strike == o.strike && color == o.color && background == o.background &&
               alignment == o.alignment;
    }
};

// GoogleTest finds this by argument-dependent lookup and uses it to print runs that differ, so it
// has to stay in the namespace of TextRun. An unset color prints as #000000, just like black,
// although operator== tells them apart.
std::ostream& operator<<(std::ostream& os, const TextRun& r) {
    return os << '"' << r.text.toStdString() << "\" b" << r.bold << " i" << r.italic << " u"
              << r.underline << " s" << r.strike << " c" << r.color.name().toStdString() << " bg"
              << r.background.name().toStdString() << " a" << int(r.alignment);
}

// A brush that was never set still reports black as its color. Mapping NoBrush to an invalid
// QColor keeps "no color given" distinct from black text or a black background.
QColor ColorOf(const QBrush& brush) {
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

// Walks the blocks in document order, which includes the blocks inside table cells. A fragment is
// a stretch of one character format, so neighbouring text of equal format arrives as one run, and
// an empty paragraph adds no run.
std::vector<TextRun> Runs(const QTextDocument& doc) {
    std::vector<TextRun> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            // A picture is an object replacement character with an image format; Images() collects
            // those instead.
            if (c.isImageFormat())
                continue;
            runs.push_back({f.text(), c.fontWeight() >= QFont::Bold, c.fontItalic(),
                            c.fontUnderline(), c.fontStrikeOut(), ColorOf(c.foreground()),
                            ColorOf(c.background()),
                            b.blockFormat().alignment() & Qt::AlignHorizontal_Mask});
        }
    }
    return runs;
}

// Picture formats in document order. Adjacent pictures come out separately because their formats
// differ, at least in the resource name; equal formats side by side would share one fragment.
std::vector<QTextImageFormat> Images(const QTextDocument& doc) {
    std::vector<QTextImageFormat> images;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat c = it.fragment().charFormat();
            if (c.isImageFormat())
                images.push_back(c.toImageFormat());
        }
    }
    return images;
}

// Returns the first run that contains the text, case-sensitively, or null when there is none. A
// search text must therefore not occur in an earlier run: "R" skips "right" because of its case.
// The pointer refers into the caller's vector and lasts no longer than that.
const TextRun* FindRun(const std::vector<TextRun>& runs, const QString& text) {
    for (const TextRun& r : runs) {
        if (r.text.contains(text))
            return &r;
    }
    return nullptr;
}

// Wraps a body in a complete document with \f0 Arial as default and \f1 Courier New. The empty
// first entry of the color table is index 0, the automatic color, so \cf1 is red and \highlight2
// is blue. The body must balance its own braces, since the closing one is appended here.
std::string Doc(const std::string& body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
           "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}" +
           body + "}";
}

// The groups in the first paragraph limit one format each, so a format leaking out of its group
// would show up in the next letter's run. Alignment belongs to the paragraph and must appear in
// all of its runs.
TEST(RtfReader, BuildsCharacterAndParagraphFormats) {
    QTextDocument doc;
    const rtf::ReadResult r = rtf::ReadRtfIntoDocument(
        Doc("\\pard\\qc\\f1\\fs36 {\\b B}{\\i I}{\\ul U}{\\strike S}{\\cf1 R}{\\highlight2 H}\\par"
            "\\pard\\qr\\li720\\fi-360 right\\line next\\tab t\\par\\pard\\qj j{\\super 2}"),
        doc);
    EXPECT_TRUE(r.ok) << r.message;
    const std::vector<TextRun> runs = Runs(doc);
    const QColor none;
    EXPECT_EQ(*FindRun(runs, "B"),
              (TextRun{"B", true, false, false, false, none, none, Qt::AlignHCenter}));
    EXPECT_EQ(*FindRun(runs, "I"),
              (TextRun{"I", false, true, false, false, none, none, Qt::AlignHCenter}));
    EXPECT_EQ(*FindRun(runs, "U"),
              (TextRun{"U", false, false, true, false, none, none, Qt::AlignHCenter}));
    EXPECT_EQ(*FindRun(runs, "S"),
              (TextRun{"S", false, false, false, true, none, none, Qt::AlignHCenter}));
    EXPECT_EQ(FindRun(runs, "R")->color, QColor(255, 0, 0));
    EXPECT_EQ(FindRun(runs, "H")->background, QColor(0, 0, 255));
    EXPECT_EQ(FindRun(runs, "right")->alignment, Qt::AlignRight);
    EXPECT_EQ(FindRun(runs, "j")->alignment, Qt::AlignJustify);

    const QTextBlock first = doc.begin();
    const QTextCharFormat f = first.begin().fragment().charFormat();
    // \f1 and \fs36 stand before the first group and are inherited by it. \fs counts half points,
    // so 36 gives 18 pt.
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Courier New"});
    EXPECT_DOUBLE_EQ(f.fontPointSize(), 18.0);
    const QTextBlockFormat second = first.next().blockFormat();
    EXPECT_DOUBLE_EQ(second.leftMargin(), 48.0);  // 720 twips at 96 dpi
    // \fi is relative to the left margin: -360 twips are -24 px, so the first line hangs out to 24
    // px from the edge.
    EXPECT_DOUBLE_EQ(second.textIndent(), -24.0);
    EXPECT_EQ(doc.blockCount(), 3);  // the last paragraph has no \par
    // \line stays inside its paragraph as a line separator, which toPlainText() also turns into a
    // newline. That is why three blocks give four lines of text.
    EXPECT_EQ(doc.toPlainText(), "BIUSRH\nright\nnext\tt\nj2");
}

TEST(RtfReader, PlainTextOfTheDocumentAgreesWithTheFastPath) {
    // The editor's text and RtfToPlainText agree line by line for notes
    // without tables or pictures, except that the fast path gives a list
    // paragraph's marker, which the editor draws beside it (QTextDocument
    // shows no-break spaces as spaces in its plain text).
    for (const char* file :
         {"rtfpipe/Issue42.rtf", "rtfjs/paragraph-properties.rtf", "rtfjs/colors.rtf",
          "rtfpipe/List.rtf", "striprtf/bytes.rtf", "rtfpipe/rtf2xml__japanese.rtf",
          "osxcart/RtfInterpreterTest_21.rtf", "rtfjs/infer-double-width.rtf",
          "striprtf/specialchars.rtf", "rtfpipe/Issue53.rtf", "faults/pntext-bullets.rtf"}) {
        SCOPED_TRACE(file);
        const std::string rtf = ReadFile(kData / file);
        QTextDocument doc;
        rtf::ReadRtfIntoDocument(rtf, doc);
        QString fast = QString::fromStdString(rtf::RtfToPlainText(rtf));
        fast.replace(QChar(0xA0), QLatin1Char(' '));
        const QStringList fastLines = fast.split(QLatin1Char('\n'));
        // Counts lines across all blocks, not per block: a paragraph with two line separators uses
        // up three lines of the fast text.
        int line = 0;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            QString text = block.text();
            text.replace(QChar(0xA0), QLatin1Char(' '));
            const QStringList lines = text.split(QChar::LineSeparator);
            for (int i = 0; i < lines.size(); ++i, ++line) {
                // Stops the test before fastLines is indexed past its end, should the document
                // have more lines than the fast text.
                ASSERT_LT(line, fastLines.size());
                QString expected = lines[i];
                // The marker stands before the first line of a list paragraph, not before lines
                // that follow a \line. It is cut from the fast text up to the first tab, so
                // "1.\tone" is expected as "1." plus a tab plus the block's "one". This checks
                // that a marker is present, not which one.
                if (i == 0 && block.textList()) {
                    const QString marker = fastLines[line].section(QLatin1Char('\t'), 0, 0);
                    EXPECT_FALSE(marker.isEmpty()) << line;
                    expected = marker + QLatin1Char('\t') + expected;
                }
                EXPECT_EQ(fastLines[line], expected) << line;
            }
        }
        // Catches the opposite case, in which the fast text has lines left over.
        EXPECT_EQ(line, fastLines.size());
    }
}

TEST(RtfReader, RichEditListsBecomeTextLists) {
    QTextDocument doc;
    rtf::ReadRtfIntoDocument(ReadFile(kData / "rtfpipe/Issue53.rtf"), doc);
    std::vector<QTextListFormat::Style> styles;
    std::vector<int> listSizes;
    QTextList* last = nullptr;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Records a list when it differs from the one seen last, so the items of one list count
        // once and plain paragraphs in between do not start a new entry. count() gives the size of
        // the whole list.
        if (QTextList* list = b.textList(); list && list != last) {
            styles.push_back(list->format().style());
            listSizes.push_back(list->count());
            last = list;
        }
    }
    // Issue53: "A", "B", "C" as bullets, then "D" numbered.
    EXPECT_EQ(styles, (std::vector<QTextListFormat::Style>{QTextListFormat::ListDisc,
                                                           QTextListFormat::ListDecimal}));
    EXPECT_EQ(listSizes, (std::vector<int>{3, 1}));
}

// \ls1 leads through the override table to \listid7 and its \levelnfc0, which is decimal; \ls2
// leads to \listid8 and \levelnfc23, a bullet. The \listtext groups hold the markers for readers
// without list support and must not end up in the text. The "dot" paragraph has no such group and
// still has to join a list.
TEST(RtfReader, WordListsFollowTheListTable) {
    QTextDocument doc;
    rtf::ReadRtfIntoDocument(
        Doc("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;"
            "}}"
            "\\listid7}{\\list{\\listlevel\\levelnfc23}\\listid8}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}{\\listoverride\\listid8\\ls2}}"
            "\\pard\\ls1 {\\listtext 1.\\tab}one\\par{\\listtext 2.\\tab}two\\par\\pard\\ls2 "
            "dot\\par"
            "\\pard plain"),
        doc);
    const QTextBlock one = doc.begin();
    ASSERT_NE(one.textList(), nullptr);
    EXPECT_EQ(one.textList()->format().style(), QTextListFormat::ListDecimal);
    // Both paragraphs must belong to the same QTextList object; two lists of one item would each
    // start at 1.
    EXPECT_EQ(one.next().textList(), one.textList());
    const QTextBlock dot = one.next().next();
    ASSERT_NE(dot.textList(), nullptr);
    EXPECT_EQ(dot.textList()->format().style(), QTextListFormat::ListDisc);
    // \pard resets the paragraph, list membership included.
    EXPECT_EQ(dot.next().textList(), nullptr);
    EXPECT_EQ(doc.toPlainText(), "one\ntwo\ndot\nplain");
}

// The rows differ in width: three cells, then two. The table takes the wider row's three columns,
// and the place missing from the second row reads as an empty cell.
TEST(RtfReader, TablesBecomeTextTables) {
    QTextDocument doc;
    rtf::ReadRtfIntoDocument(
        Doc("before\\par\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell "
            "c\\cell"
            "\\row\\trowd\\cellx1000\\cellx2000\\pard\\intbl d\\cell {\\b e}\\par e2\\cell\\row"
            "\\pard after"),
        doc);
    QTextTable* table = nullptr;
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        table = qobject_cast<QTextTable*>(frame);
        if (table)
            break;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    // Selects from the first to the last cursor position of a cell. selectedText() marks a
    // paragraph break with U+2029 rather than a newline, which the expectation for cell (1, 1)
    // relies on.
    auto cellText = [&](int r, int c) {
        QTextCursor from = table->cellAt(r, c).firstCursorPosition();
        from.setPosition(table->cellAt(r, c).lastCursorPosition().position(),
                         QTextCursor::KeepAnchor);
        return from.selectedText();
    };
    EXPECT_EQ(cellText(0, 0), "a");
    EXPECT_EQ(cellText(0, 2), "c");
    EXPECT_EQ(cellText(1, 1), QString("e") + QChar(QChar::ParagraphSeparator) + "e2");
    EXPECT_EQ(cellText(1, 2), "");
    // "before", seven blocks in the six cells (one holds two paragraphs),
    // "after": no empty paragraph between the text and the table.
    EXPECT_EQ(doc.blockCount(), 9);
    EXPECT_EQ(doc.begin().text(), "before");
    EXPECT_EQ(doc.lastBlock().text(), "after");
}

// A note of many fonts and a table of many rows reads whole: every run in
// its own font, every row with its cells in order.
TEST(RtfReader, ManyFontsAndManyRowsAllArrive) {
    // Fonts, runs and rows all use this count. A reader that scanned the font table for every run
    // would need up to 20000 x 20000 = 400 million steps here.
    constexpr int kCount = 20000;
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int i = 0; i < kCount; ++i)
        rtf += "{\\f" + std::to_string(i) + " Font" + std::to_string(i) + ";}";
    rtf += "}\\pard ";
    for (int i = 0; i < kCount; ++i)
        rtf += "{\\f" + std::to_string(i) + " w" + std::to_string(i) + "}";
    rtf += "\\par ";
    for (int r = 0; r < kCount; ++r) {
        const std::string n = std::to_string(r);
        // Each row repeats its \trowd definition. Rows that follow one another directly have to
        // join into one table, not 20000 tables of one row.
        rtf += "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a" + n + "\\cell b" + n + "\\cell\\row ";
    }
    rtf += "\\pard after}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::ReadRtfIntoDocument(rtf, doc).ok);

    int runs = 0;
    // Neighbouring runs have different fonts, so they cannot merge and the fragment index equals
    // the number in the text. ASSERT ends the test at the first mismatch instead of reporting
    // thousands.
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it, ++runs) {
        const QTextFragment f = it.fragment();
        ASSERT_EQ(f.text(), QStringLiteral("w%1").arg(runs));
        ASSERT_EQ(f.charFormat().fontFamilies().toStringList(),
                  QStringList{QStringLiteral("Font%1").arg(runs)});
    }
    EXPECT_EQ(runs, kCount);

    QTextTable* table = nullptr;
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable*>(frame);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), kCount);
    ASSERT_EQ(table->columns(), 2);
    for (int r = 0; r < kCount; ++r) {
        for (int c = 0; c < 2; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // Selects the cell by its first and last position, so the comparison covers the full
            // content and would reveal text that slipped in from a neighbouring cell.
            QTextCursor text(&doc);
            text.setPosition(cell.firstPosition());
            text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            ASSERT_EQ(text.selectedText(),
                      QStringLiteral("%1%2").arg(QChar(c ? u'b' : u'a')).arg(r));
        }
    }
    EXPECT_EQ(doc.lastBlock().text(), "after");
}

TEST(RtfReader, NestedTablesAreFlattenedIntoTheOuterCell) {
    for (const char* file : {"pandoc/table_nested.rtf", "pandoc/table_nested_malformed_itap.rtf",
                             "rtfpipe/nested_table_report.rtf", "striprtf/nested_table.rtf"}) {
        SCOPED_TRACE(file);
        QTextDocument doc;
        rtf::ReadRtfIntoDocument(ReadFile(kData / file), doc);
        int tables = 0;
        for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
            if (auto* t = qobject_cast<QTextTable*>(frame)) {
                ++tables;
                EXPECT_TRUE(t->childFrames().isEmpty());  // no table inside a table
            }
        }
        // Without this, a document that yielded no table at all would pass the loop above.
        EXPECT_GE(tables, 1);
    }
}

// Encodes a solid red image of w x h pixels as PNG in memory. The buffer writes straight into the
// byte array, which is complete once save() returns.
QByteArray PngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(RtfReader, PicturesBecomeResourcesWithTheirGoalSizeAndOriginalGroup) {
    // \pict data is hexadecimal text unless \bin announces raw bytes, hence the conversion.
    const std::string png = PngBytes(4, 2).toHex().toStdString();
    // A 2x2 24-bit DIB: header, then two rows of 2 pixels padded to 8 bytes.
    const std::string dib =
        "28000000020000000200000001001800000000001000000000000000000000000000000000000000"
        "0000ff0000ff0000"
        "00ff0000ff000000";
    // A 16x1 one-bit device-dependent bitmap, rows of 2 bytes.
    const std::string wbitmap = "f00f";
    const std::string rtf =
        Doc("a{\\pict\\pngblip\\picw4\\pich2\\picwgoal1500\\pichgoal750\\picscalex200 " + png +
            "}"
            "{\\pict\\dibitmap0\\picw2\\pich2 " +
            dib +
            "}"
            "{\\pict\\wbitmap0\\picw16\\pich1\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 " +
            wbitmap +
            "}"
            "{\\pict\\wmetafile8\\picw2540\\pich1270 0100090000}"
            "{\\pict\\emfblip\\picwgoal300\\pichgoal150 01000000}"
            "{\\pict\\pngblip\\picwgoal150\\pichgoal150 00112233}b");
    QTextDocument doc;
    EXPECT_TRUE(rtf::ReadRtfIntoDocument(rtf, doc).ok);
    const std::vector<QTextImageFormat> images = Images(doc);
    ASSERT_EQ(images.size(), 6u);
    // Width and height are the display size stored in the character format; pixels is the size of
    // the image resource behind it. The two differ when a real picture is scaled. A placeholder is
    // drawn at the goal size, so there they agree.
    struct Expect {
        double width, height;
        bool placeholder;
        QSize pixels;
    };
    // At 96 dpi one pixel is 15 twips, so the EMF goal of 300x150 twips becomes 20x10 px. The
    // metafile's 2540x1270 units are 25.4x12.7 mm, or 96x48 px.
    const Expect expected[] = {
        {200, 50, false, {4, 2}},  // goal 1500x750 twips = 100x50 px, scaled 200% wide
        {2, 2, false, {2, 2}},     // no goal: its pixels
        {16, 1, false, {16, 1}},
        {96, 48, true, {96, 48}},  // \picw of a metafile is in 0.01 mm: 1 inch
        {20, 10, true, {20, 10}},
        {10, 10, true, {10, 10}},  // PNG data that is not a PNG
    };
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        const QTextImageFormat& f = images[i];
        // Names count the pictures from 1 in reading order, placeholders included.
        EXPECT_EQ(f.name(), QString("rtfpict:%1").arg(i + 1));
        EXPECT_DOUBLE_EQ(f.width(), expected[i].width);
        EXPECT_DOUBLE_EQ(f.height(), expected[i].height);
        EXPECT_EQ(f.property(rtf::PlaceholderProperty).toBool(), expected[i].placeholder);
        const QByteArray original = f.property(rtf::OriginalRtfProperty).toByteArray();
        EXPECT_TRUE(original.startsWith("{\\pict\\"));
        EXPECT_TRUE(original.endsWith("}"));
        // The kept group must be an exact slice of the input, from its opening to its closing
        // brace, not a rebuilt equivalent.
        EXPECT_NE(rtf.find(original.toStdString()), std::string::npos);
        const QImage image =
            doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
        EXPECT_EQ(image.size(), expected[i].pixels);
    }
    // DIB pixels are stored as blue, green, red, so the bytes 00 00 ff are red. That row comes
    // first in the data and therefore lands at the bottom, y = 1.
    const QImage dibImage =
        doc.resource(QTextDocument::ImageResource, QUrl("rtfpict:2")).value<QImage>();
    EXPECT_EQ(dibImage.pixelColor(0, 1), QColor(255, 0, 0));  // rows run bottom up
    EXPECT_EQ(dibImage.pixelColor(0, 0), QColor(0, 255, 0));
    // f00f is 1111 0000 0000 1111 in bits, highest bit leftmost, and a set bit is white: pixels 0
    // to 3 are white and 4 to 11 black.
    const QImage ddb =
        doc.resource(QTextDocument::ImageResource, QUrl("rtfpict:3")).value<QImage>();
    EXPECT_EQ(ddb.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(ddb.pixelColor(4, 0), QColor(Qt::black));
    // One object character per picture, between the texts.
    EXPECT_EQ(doc.toPlainText(),
              QString("a") + QString(6, QChar::ObjectReplacementCharacter) + "b");
}

TEST(RtfReader, DecodingKeepsToTheAllocationLimit) {
    // A small PNG can hold many megabytes of pixels: beyond the limit it is not
    // decoded (the document then shows a placeholder and keeps its RTF).
    rtf::Picture png;
    png.kind = rtf::PictureKind::Png;
    png.data = PngBytes(2048, 1024).toStdString();  // 8 MB as 32-bit pixels
    // The limit is given in megabytes: 2048 x 1024 x 4 bytes is 8 MB, which fits into 128 but not
    // into 4.
    EXPECT_FALSE(rtf::DecodePicture(png, 128).isNull());
    EXPECT_TRUE(rtf::DecodePicture(png, 4).isNull());
    rtf::Picture ddb;
    ddb.kind = rtf::PictureKind::Wbitmap;
    // These dimensions claim 16000 x 16000 x 4 = 1,024,000,000 bytes. The size must be questioned
    // before memory is set aside for it.
    ddb.width = 16000;
    ddb.height = 16000;
    ddb.bitsPerPixel = 32;
    ddb.data.assign(16, '\0');  // far less data than the size claims
    EXPECT_TRUE(rtf::DecodePicture(ddb).isNull());
}

TEST(RtfReader, CorpusPicturesLoad) {
    struct Case {
        const char* file;
        int decoded;
        int placeholders;
    };
    for (const Case& c :
         {Case{"rtfjs/simplepng.rtf", 1, 0}, Case{"rtfjs/simplepngbin.rtf", 1, 0},
          Case{"rtfjs/simplepict.rtf", 0, 3}, Case{"pandoc/image.rtf", 1, 0},
          Case{"osxcart/RtfInterpreterTest_7.rtf", 0, 1},
          Case{"rtfpipe/PictureObjectEmbed2.rtf", 0, 1}, Case{"striprtf/Example_text.rtf", 2, 0}}) {
        SCOPED_TRACE(c.file);
        QTextDocument doc;
        rtf::ReadRtfIntoDocument(ReadFile(kData / c.file), doc);
        int decoded = 0;
        int placeholders = 0;
        for (const QTextImageFormat& f : Images(doc)) {
            // Decoded pictures need their source too, not just placeholders. The format's flag
            // then decides which of the two counters goes up.
            EXPECT_FALSE(f.property(rtf::OriginalRtfProperty).toByteArray().isEmpty());
            (f.property(rtf::PlaceholderProperty).toBool() ? placeholders : decoded) += 1;
        }
        EXPECT_EQ(decoded, c.decoded);
        EXPECT_EQ(placeholders, c.placeholders);
    }
}

// In the Symbol font "a", \'b4 and "p" stand for alpha, the multiplication sign and pi, while the
// last "a" is back in Arial and stays a letter. In the second case \ftnalt makes an endnote: it is
// numbered in roman numerals apart from the footnotes, and its text follows theirs although its
// mark comes first. One space after \chftn ends the control word, the second is text.
TEST(RtfReader, SymbolFontAndNotesReadAsThePlainTextReadsThem) {
    struct Case {
        std::string rtf;
        QString text;
    };
    for (const Case& c :
         {Case{"{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}}\\f1 a\\'b4p\\f0 a}",
               QString::fromUtf8("\u03b1\u00d7\u03c0a")},
          Case{Doc("a\\chftn{\\footnote\\ftnalt\\chftn  e}b\\chftn{\\footnote\\chftn  f}"),
               QString::fromUtf8("aib1\n1 f\ni e")}}) {
        QTextDocument doc;
        EXPECT_TRUE(rtf::ReadRtfIntoDocument(c.rtf, doc).ok);
        EXPECT_EQ(doc.toPlainText(), c.text);
        EXPECT_EQ(QString::fromStdString(rtf::RtfToPlainText(c.rtf)), c.text);
    }
}

TEST(RtfReader, BadInputIsShownWithAClearMessage) {
    struct Case {
        std::string input;
        bool ok;
        QString text;
    };
    // Deeper than any document, each group changing a format.
    std::string deep = "{\\rtf1 a";
    // Together with the outer group this nests one level deeper than kMaxStates. The braces are
    // balanced again below, so it is the depth alone that makes the input fail; the "a" before it
    // is kept and the "x" inside is lost.
    for (std::size_t i = 0; i < rtf::RtfParser::kMaxStates; ++i)
        deep += i % 2 ? "{\\b0" : "{\\b";
    deep += " x";
    deep.append(rtf::RtfParser::kMaxStates, '}');
    deep += "}";
    // Input that is not RTF is shown as it stands, and damaged RTF keeps the text read up to the
    // damage. Line ends and a NUL after the last brace are no error; the explicit length 15 is
    // needed to carry that NUL into the string. A final \par adds no empty paragraph.
    for (const Case& c :
         {Case{"plain {text}", false, "plain {text}"}, Case{"", true, ""},
          Case{" \r\n", true, " \n"}, Case{"{\\rtf1 {\\b cut off", false, "cut off"},
          Case{"{\\rtf1 done}} more", false, "done"}, Case{deep, false, "a"},
          Case{"{\\rtf1 fine\\par}", true, "fine"},
          Case{std::string("{\\rtf1 fine}\r\n\0", 15), true, "fine"},
          Case{"{\\rtf1 left\\column right}", true, "left\nright"}}) {
        QTextDocument doc;
        const rtf::ReadResult r = rtf::ReadRtfIntoDocument(c.input, doc);
        // The input is cut to 40 characters because the deeply nested case would flood the output.
        EXPECT_EQ(r.ok, c.ok) << c.input.substr(0, 40);
        // A message must be present exactly when the read failed.
        EXPECT_EQ(r.message.empty(), c.ok);
        EXPECT_EQ(doc.toPlainText(), c.text);
    }
}

TEST(RtfReader, ReadingReplacesTheWholeDocument) {
    QTextDocument doc;
    // Leaves both text and a picture behind, so the next read has to clear more than characters.
    // It must not leave an undo step either, or undoing would bring back the former note.
    rtf::ReadRtfIntoDocument(Doc("first{\\pict\\pngblip 00}"), doc);
    rtf::ReadRtfIntoDocument(Doc("{\\b second}"), doc);
    EXPECT_EQ(doc.toPlainText(), "second");
    EXPECT_FALSE(doc.isUndoAvailable());
}

TEST(RtfReader, EveryCorpusFileLoadsWithBoundedSize) {
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kData)) {
        if (entry.path().extension() != ".rtf")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        const std::string rtf = ReadFile(entry.path());
        QTextDocument doc;
        rtf::ReadRtfIntoDocument(rtf, doc);
        // An empty document already counts one character, its final paragraph separator, hence the
        // + 1. Beyond that, text may not outgrow the bytes it was read from. The read result is
        // not checked, as the corpus also holds damaged files.
        EXPECT_LE(static_cast<std::size_t>(doc.characterCount()), rtf.size() + 1);
    }
    // Guards against the loop passing because it found few files or none.
    EXPECT_GE(files, 80);
}

// The RichEdit-written notes keep their formats and pictures through read,
// write and read.
TEST(RtfReader, RichEditNotesSurviveReadWriteRead) {
    for (const char* file :
         {"rtfpipe/Issue42.rtf", "rtfjs/paragraph-properties.rtf", "rtfjs/colors.rtf",
          "rtfpipe/Issue53.rtf", "rtfpipe/List.rtf", "rtfjs/simplepict.rtf", "rtfjs/simplepng.rtf",
          "rtfpipe/PictureObjectEmbed2.rtf", "rtfjs/hyperlink.rtf", "rtfpipe/RtfParserTest_4.rtf",
          "rtfjs/infer-double-width.rtf"}) {
        SCOPED_TRACE(file);
        QTextDocument first;
        ASSERT_TRUE(rtf::ReadRtfIntoDocument(ReadFile(kData / file), first).ok);
        const std::string written = rtf::WriteRtfFromDocument(first);
        QTextDocument second;
        const rtf::ReadResult r = rtf::ReadRtfIntoDocument(written, second);
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(second.toPlainText(), first.toPlainText());
        // Runs() leaves pictures out, so they are compared separately below.
        EXPECT_EQ(Runs(second), Runs(first));
        const auto before = Images(first);
        const auto after = Images(second);
        // Must hold before the loop, which indexes both vectors with the same i.
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            // RTF stores sizes as whole numbers, so a width or height may shift slightly by
            // rounding on the way; text and formats get no such tolerance.
            EXPECT_NEAR(after[i].width(), before[i].width(), 1.0);
            EXPECT_NEAR(after[i].height(), before[i].height(), 1.0);
            EXPECT_EQ(after[i].property(rtf::PlaceholderProperty).toBool(),
                      before[i].property(rtf::PlaceholderProperty).toBool());
        }
    }
}

// A picture read from RTF draws: its image is a document resource, placeholders
// show a frame of the goal size.
TEST(RtfReader, PlaceholderIsAFramedCross) {
    const QImage image = rtf::PlaceholderImage(QSizeF(41, 41));
    // An odd side gives the cross an exact centre pixel: 20 is the middle of 0 to 40. The point
    // (5, 20) lies off both diagonals and off the frame, so it shows the fill.
    ASSERT_EQ(image.size(), QSize(41, 41));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(128, 128, 128));   // frame
    EXPECT_EQ(image.pixelColor(20, 20), QColor(128, 128, 128));  // cross centre
    EXPECT_EQ(image.pixelColor(5, 20), QColor(240, 240, 240));   // fill
    // The width is capped at 1024 and the height stays 3: the sides are limited separately,
    // without keeping the aspect ratio.
    EXPECT_EQ(rtf::PlaceholderImage(QSizeF(5000, 3)).size(), QSize(1024, 3));
}

}  // namespace

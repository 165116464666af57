#include <gtest/gtest.h>

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "rtf/core/RtfToText.h"
#include "rtf/qt/RtfFormat.h"
#include "rtf/qt/RtfReader.h"
#include "rtf/qt/RtfWriter.h"

namespace {

std::string ReadData(const char* name) {
    QFile file(QStringLiteral(JOTLET_TEST_DATA "/rtf/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

std::unique_ptr<QTextDocument> Read(const std::string& rtf) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    rtf::ReadRtfIntoDocument(rtf, *doc);
    return doc;
}

// What a user sees of one character: its text and the formats the notes
// window edits, plus the picture it shows.
struct Look {
    QChar c;
    bool bold, italic, underline, strike;
    QRgb foreground, background;
    int alignment;
    QByteArray picture;
    bool operator==(const Look&) const = default;
};

std::vector<Look> LookOf(const QTextDocument& doc) {
    std::vector<Look> looks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int alignment = static_cast<int>(block.blockFormat().alignment());
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            for (QChar c : fragment.text()) {
                looks.push_back(
                    {c, f.fontWeight() >= QFont::DemiBold, f.fontItalic(),
                     f.underlineStyle() != QTextCharFormat::NoUnderline, f.fontStrikeOut(),
                     f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().rgb() : 0,
                     f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().rgb() : 0,
                     alignment,
                     f.isImageFormat() ? f.property(rtf::OriginalRtfProperty).toByteArray()
                                       : QByteArray()});
            }
        }
        looks.push_back({QChar(u'\n'), false, false, false, false, 0, 0, alignment, {}});
    }
    return looks;
}

class RtfRoundTrip : public ::testing::TestWithParam<const char*> {};

// Writing what was read and reading it again shows the same text with the
// same formats and pictures; a second write gives the same bytes.
TEST_P(RtfRoundTrip, KeepsWhatWasReadAndReachesAFixedPoint) {
    const auto original = Read(ReadData(GetParam()));
    const std::string first = rtf::WriteRtfFromDocument(*original);
    const auto again = Read(first);
    EXPECT_EQ(again->toPlainText(), original->toPlainText());
    EXPECT_TRUE(LookOf(*again) == LookOf(*original)) << first;
    EXPECT_EQ(rtf::WriteRtfFromDocument(*again), first);
}

INSTANTIATE_TEST_SUITE_P(RichEditAndOtherFiles, RtfRoundTrip,
                         ::testing::Values("rtfpipe/Issue42.rtf", "rtfpipe/Issue53.rtf",
                                           "rtfpipe/List.rtf", "rtfjs/colors.rtf",
                                           "rtfjs/paragraph-properties.rtf", "rtfjs/simplepict.rtf",
                                           "rtfjs/simplepng.rtf",
                                           "striprtf/TX_RTF32_18.0.541.501.rtf"),
                         [](const auto& row) {
                             std::string name = row.param;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// A table written after a paragraph reads back after that paragraph, with no
// empty paragraph opened between them, so a note with a table does not grow
// by one line at every load and save.
TEST(RtfRoundTrip, TableAfterAParagraphAddsNoParagraph) {
    const auto doc = Read(ReadData("rtfpipe/Issue34.rtf"));
    const std::string first = rtf::WriteRtfFromDocument(*doc);
    EXPECT_EQ(rtf::WriteRtfFromDocument(*Read(first)), first);
    const auto simple =
        Read("{\\rtf1 a\\par\\trowd\\cellx1000\\pard\\intbl x\\cell\\row\\pard b\\par}");
    EXPECT_EQ(simple->blockCount(), 3);  // "a", the cell, "b"
}

TEST(RtfRoundTrip, FontNamesOutsideCp1252Survive) {
    for (const char* utf8 : {"\xe5\xae\x8b\xe4\xbd\x93",  // Chinese
                             "\xef\xbc\xad\xef\xbc\xb3 \xe6\x98\x8e\xe6\x9c\x9d",
                             "\xd0\x90\xd1\x80\xd0\xb8\xd0\xb0\xd0\xbb"}) {  // Cyrillic
        QTextDocument doc;
        QTextCharFormat f;
        f.setFontFamilies({QString::fromUtf8(utf8)});
        QTextCursor(&doc).insertText(QString::fromUtf8("x\xc3\xa9"), f);
        const auto again = Read(rtf::WriteRtfFromDocument(doc));
        const QTextCharFormat read = again->begin().begin().fragment().charFormat();
        EXPECT_EQ(read.fontFamilies().toStringList().value(0), QString::fromUtf8(utf8));
        EXPECT_EQ(again->toPlainText(), QString::fromUtf8("x\xc3\xa9"));
    }
}

TEST(RtfRoundTrip, RichEditFormatsSurvive) {
    const auto doc = Read(ReadData("rtfjs/paragraph-properties.rtf"));
    const auto again = Read(rtf::WriteRtfFromDocument(*doc));
    const QString text = again->toPlainText();
    const auto formatAt = [&](const QString& word) {
        const int at = static_cast<int>(text.indexOf(word));
        EXPECT_GE(at, 0) << word.toStdString();
        const QTextBlock block = again->findBlock(at);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() <= at && at < f.position() + f.length()) {
                return f.charFormat();
            }
        }
        return QTextCharFormat();
    };
    EXPECT_TRUE(formatAt(QStringLiteral("simple")).fontWeight() >= QFont::DemiBold);
    EXPECT_TRUE(formatAt(QStringLiteral("five")).fontUnderline());
    EXPECT_TRUE(formatAt(QStringLiteral("paragraph ")).fontItalic());
    EXPECT_EQ(formatAt(QStringLiteral("second")).foreground().color(), QColor(0, 77, 187));
    EXPECT_EQ(again->findBlock(static_cast<int>(text.indexOf(QStringLiteral("centered"))))
                      .blockFormat()
                      .alignment() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(again->findBlock(static_cast<int>(text.indexOf(QStringLiteral("right aligned"))))
                      .blockFormat()
                      .alignment() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
}

}  // namespace

namespace {

std::vector<std::string> EveryRtfFile() {
    std::vector<std::string> files;
    const std::filesystem::path root = std::filesystem::path(JOTLET_TEST_DATA) / "rtf";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() == ".rtf")
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadRtfData(const std::string& name) {
    QFile file(QStringLiteral(JOTLET_TEST_DATA "/rtf/") + QString::fromStdString(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

class EveryFileRoundTrip : public ::testing::TestWithParam<std::string> {};

// Files whose list markers disagree with their lists: paragraphs of a list
// without a marker of their own (pandoc), a bullet given in a text font (the
// fuzz find). The writer gives every list paragraph the marker of its list,
// so for these the text is compared without the markers.
bool MarkersDisagreeWithTheLists(const std::string& file) {
    return file == "pandoc/list_legacy.rtf" || file == "fuzz/list-number-overflow.rtf";
}

// The text without a list marker ("1.", "2)", a bullet, then a tab) at the
// start of a line.
std::string WithoutListMarkers(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        for (const char* bullet : {"\u2022\t", "\u00b7\t"}) {
            if (line.rfind(bullet, 0) == 0)
                line.erase(0, std::strlen(bullet));
        }
        std::size_t digits = 0;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
            ++digits;
        if (digits > 0 && line.size() > digits + 1 &&
            (line[digits] == '.' || line[digits] == ')') && line[digits + 1] == '\t')
            line.erase(0, digits + 2);
        out += line;
        if (end < text.size())
            out += '\n';
        start = end + 1;
    }
    return out;
}

}  // namespace

// Loading a file into the editor and writing it keeps its plain text, and the
// written note is a fixed point of the next load and write.
TEST_P(EveryFileRoundTrip, KeepsThePlainTextAndReachesAFixedPoint) {
    const std::string original = ReadRtfData(GetParam());
    if (!rtf::LooksLikeRtf(original))
        GTEST_SKIP() << "not RTF";
    const auto doc = Read(original);
    const std::string first = rtf::WriteRtfFromDocument(*doc);
    if (MarkersDisagreeWithTheLists(GetParam())) {
        EXPECT_EQ(WithoutListMarkers(rtf::RtfToPlainText(first)),
                  WithoutListMarkers(rtf::RtfToPlainText(original)));
    } else {
        EXPECT_EQ(rtf::RtfToPlainText(first), rtf::RtfToPlainText(original));
    }
    const auto again = Read(first);
    EXPECT_EQ(again->toPlainText(), doc->toPlainText());
    EXPECT_EQ(rtf::WriteRtfFromDocument(*again), first);
}

INSTANTIATE_TEST_SUITE_P(Corpus, EveryFileRoundTrip, ::testing::ValuesIn(EveryRtfFile()),
                         [](const auto& row) {
                             std::string name = row.param;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

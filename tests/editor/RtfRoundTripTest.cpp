#include <gtest/gtest.h>

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <vector>

#include "QtTestApp.h"
#include "rtf/qt/RtfFormat.h"
#include "rtf/qt/RtfReader.h"
#include "rtf/qt/RtfWriter.h"

namespace {

std::string ReadData(const char* name) {
    QFile file(QStringLiteral(JOTLET_TEST_DATA "/editor/") + QLatin1String(name));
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
                         ::testing::Values("Issue42.rtf", "Issue53.rtf", "List.rtf", "colors.rtf",
                                           "paragraph-properties.rtf", "simplepict.rtf",
                                           "simplepng.rtf", "TX_RTF32_18.0.541.501.rtf"),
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
    const auto doc = Read(ReadData("Issue34.rtf"));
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
    const auto doc = Read(ReadData("paragraph-properties.rtf"));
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


/*
 * Makes a short HTML excerpt of a note: the note is loaded into a text document, its images are
 * removed, an end position is found, and the part before it is copied under a bold heading into a
 * second document, which is exported. Images go first so that they don't count towards the
 * character limit.
 */
#include "BadgePreview.h"

#include "resources/StringTable.h"
#include "rtf/core/RtfToText.h"
#include "rtf/qt/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>

#include <algorithm>
#include <vector>

namespace overview {
namespace {

// Takes the pictures out: a tooltip cannot show the note's own images.
void RemovePictures(QTextDocument& doc) {
    std::vector<std::pair<int, int>> spans;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                spans.emplace_back(fragment.position(), fragment.length());
            }
        }
    }
    QTextCursor cursor(&doc);
    // The spans are in document order, so removing from the last one back leaves the positions of
    // the remaining spans valid.
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        cursor.setPosition(span->first);
        cursor.setPosition(span->first + span->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

}  // namespace

std::string NotePreviewHtml(const std::string& note, int noteNumber) {
    QTextDocument doc;
    if (rtf::LooksLikeRtf(note)) {
        rtf::ReadRtfIntoDocument(note, doc);
    } else {
        doc.setPlainText(QString::fromStdString(note));
    }
    RemovePictures(doc);
    // The end of the last paragraph shown, within the character limit.
    QTextBlock block = doc.begin();
    int paragraphs = 1;
    while (block.next().isValid() && paragraphs < kPreviewParagraphs &&
           block.next().position() < kPreviewCharacters) {
        block = block.next();
        ++paragraphs;
    }
    // A block's length includes its paragraph separator, hence the - 1. A paragraph at 390 with
    // length 51 would end at 440 and is cut at 400.
    const int end = std::min(block.position() + block.length() - 1, kPreviewCharacters);
    // characterCount also counts the final separator: "Hello" gives 6, so an end of 5 means
    // nothing was cut.
    const bool cut = end < doc.characterCount() - 1;
    QTextCursor part(&doc);
    part.setPosition(end, QTextCursor::KeepAnchor);

    QTextDocument preview;
    QTextCursor out(&preview);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    out.insertText(
        resources::LoadResString(2952).replace(QStringLiteral("%n"), QString::number(noteNumber)),
        bold);
    // Fresh formats keep the heading's bold out of the note's text.
    out.insertBlock(QTextBlockFormat(), QTextCharFormat());
    out.insertFragment(QTextDocumentFragment(part));
    if (cut) {
        out.insertText(QStringLiteral(" \u2026"));
    }
    return preview.toHtml().toStdString();
}

}  // namespace overview

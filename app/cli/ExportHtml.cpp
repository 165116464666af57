// jotlet-draw: RTF notes as HTML for export --format html.

#include <QTextDocument>

#include <string>

#include "DrawCommands.h"
#include "NoteHtml.h"
#include "rtf/qt/RtfReader.h"

namespace cli {

namespace {

// The body of an RTF note as HTML, its formatting kept, under jotlet-draw's
// GUI application (DrawMain.cpp).
std::string RtfAsHtml(const std::string& rtfText) {
    QTextDocument doc;
    rtf::ReadRtfIntoDocument(rtfText, doc);
    return DocumentAsHtml(doc);
}

}  // namespace

std::string (*const g_rtfNoteAsHtml)(const std::string& rtf) = &RtfAsHtml;

}  // namespace cli

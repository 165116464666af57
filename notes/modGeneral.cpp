/*
 * Moves notes between a rich text editor and the note cells of shapes, and fills the shared
 * strings from the string table. A load reads one shape's note and sets it in the editor; a save
 * turns the editor's content into one formula and writes that to the selected shapes in turn. Both
 * catch what their steps throw and pass it to ReportError, so a caller learns of a failed save
 * from the result, not from an exception.
 */
#include "notes/modGeneral.h"

#include <string>

#include "hostapi/HostApi.h"
#include "platform/editor/RichTextBox.h"
#include "resources/StringTable.h"
#include "support/modErrorHandling.h"
#include "support/modGlobalConstants.h"

namespace modGeneral {

namespace {

// Turns a null pointer into a run-time error before it is dereferenced. It is called inside the
// try blocks, so the error is reported like a failing host call.
void RequireObject(const void* object) {
    if (object == nullptr) {
        throw base::RuntimeError(kObjectNotSetError,
                                 "Object variable or With block variable not set");
    }
}

// The note that a save stores, as the editor holds it.
std::string NoteText(platform::RichTextBox& editor, std::int32_t format) {
    // Emptiness is decided on the plain text before the format is looked at, so an empty editor
    // never stores RTF markup.
    const QString text = editor.Text();
    if (text.isEmpty()) {
        return std::string();
    }
    // Any format but 0 would fall through to plain text; SaveNoteToShape has already refused those
    // other than 1 when there is text.
    if (format == 0) {
        return editor.TextRTF();
    }
    // As plain text a picture is nothing: the editor's stand-in character
    // for it is not part of the note.
    QString plain = text;
    // An editor holding nothing but a picture passes the empty check above, yet comes out here as
    // the empty note.
    plain.remove(QChar::ObjectReplacementCharacter);
    return plain.toStdString();
}

}  // namespace

void LoadGlobalStrings() {
    using namespace modGlobalConstants;
    using resources::LoadResString;
    g_sAppTitle = LoadResString(101);
    g_sShapeNameFormat = LoadResString(601);
    g_sPictureFilter = LoadResString(1602);
    g_sImportFilter = LoadResString(1201);
    g_sSaveAsFilter = LoadResString(1202);
    g_sSharingViolation = LoadResString(1203);
    g_sFileReadOnly = LoadResString(1204);
    g_sNoShapesSelected = LoadResString(1112);
    g_sMultipleShapesSelected = LoadResString(1113);
    g_sImportDocumentTitle = LoadResString(1006);
    g_sSaveNoteAsTitle = LoadResString(1007);
    g_sInsertPictureTitle = LoadResString(1601);
}

void LoadNoteFromShape(hostapi::IShape* shape, platform::RichTextBox* editor, std::int16_t note) {
    try {
        RequireObject(shape);
        RequireObject(editor);
        if (const std::optional<std::string> stored = NoteCells::ReadNote(*shape, note)) {
            editor->SetTextRTF(*stored);
            if (!editor->LoadProblem().isEmpty()) {
                throw base::RuntimeError(
                    kInvalidPropertyValueError,
                    "Note " + std::to_string(note) +
                        " cannot be shown whole: " + editor->LoadProblem().toStdString());
            }
        }
    } catch (...) {
        modErrorHandling::ReportError(QStringLiteral("modGeneral"),
                                      QStringLiteral("LoadNoteFromShape"));
    }
}

bool SaveNoteToShape(hostapi::ISelection* selection, platform::RichTextBox* editor,
                     std::int16_t note, std::int32_t format) {
    try {
        RequireObject(selection);
        RequireObject(editor);
        // An empty editor gets past this with any format, because the stored text is the empty
        // string either way.
        if (format != 0 && format != 1 && !editor->Text().isEmpty()) {
            throw base::RuntimeError(kInvalidPropertyValueError,
                                     "Unknown text storage format " + std::to_string(format) +
                                         " (0 is RTF, 1 is plain text): the note was not saved");
        }
        // Built before the loop, so a failure while reading the editor leaves all shapes
        // untouched, and the text is quoted once however many shapes are selected.
        const std::string formula = NoteCells::FormulaOf(NoteText(*editor, format));
        for (const std::shared_ptr<hostapi::IShape>& shape : *selection) {
            RequireObject(shape.get());
            NoteCells::WriteNoteFormula(*shape, note, formula);
        }
        // An empty selection gets here too: nothing was written, but nothing failed.
        return true;
    } catch (...) {
        modErrorHandling::ReportError(QStringLiteral("modGeneral"),
                                      QStringLiteral("SaveNoteToShape"));
        return false;
    }
}

}  // namespace modGeneral

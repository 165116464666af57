#include "notes/modGeneral.h"

#include <array>
#include <optional>
#include <string>

#include "hostapi/HostApi.h"
#include "notes/modTarnLib32API.h"
#include "platform/editor/RichTextBox.h"
#include "resources/StringTable.h"
#include "support/modErrorHandling.h"
#include "support/modGlobalConstants.h"

namespace modGeneral {

namespace {

constexpr int kSaveNoteUndoNameId = 1901;

struct NoteCell {
    const char* rowName;
    const char* cellName;
};

constexpr std::array<NoteCell, 3> kNoteCells = {{
    {"JotNote1", "User.JotNote1"},
    {"JotNote2", "User.JotNote2"},
    {"JotNote3", "User.JotNote3"},
}};

// The cell of note 1 to 3; nothing for any other number.
std::optional<NoteCell> CellOfNote(std::int16_t note) {
    if (note < 1 || note > 3) {
        return std::nullopt;
    }
    return kNoteCells[static_cast<std::size_t>(note - 1)];
}

void RequireObject(const void* object) {
    if (object == nullptr) {
        throw base::RuntimeError(kObjectNotSetError,
                                    "Object variable or With block variable not set");
    }
}

std::string FormulaOf(const QString& text) {
    return modTarnLib32API::FormatStringForVisioOrSQLVBWrap(text, true).toStdString();
}

// The formula that a save writes; nothing for a note number other than 1 to 3.
std::string NoteFormula(platform::RichTextBox& editor, std::int32_t format) {
    const QString text = editor.Text();
    if (text.isEmpty()) {
        return FormulaOf(QString());
    }
    if (format == 0) {
        return FormulaOf(QString::fromStdString(editor.TextRTF()));
    }
    // As plain text a picture is nothing: the editor's stand-in character
    // for it is not part of the note.
    QString plain = text;
    plain.remove(QChar::ObjectReplacementCharacter);
    return FormulaOf(plain);
}

// Creates the user-defined section and the three note rows where missing.
void EnsureNoteCells(hostapi::IShape& shape) {
    if (!shape.SectionExists(hostapi::visSectionUser, 0)) {
        shape.AddSection(hostapi::visSectionUser);
    }
    for (const NoteCell& cell : kNoteCells) {
        if (!shape.CellExists(cell.cellName, 0)) {
            shape.AddNamedRow(hostapi::visSectionUser, cell.rowName, hostapi::visTagDefault);
            shape.Cells(cell.cellName)->SetFormula(FormulaOf(QString()));
        }
    }
}

// One shape's write, its own undo step. A failure closes the scope without
// committing and goes on to the caller.
void WriteNote(hostapi::IShape& shape, const std::optional<NoteCell>& cell,
               const std::string& formula, const std::string& undoName) {
    const std::shared_ptr<hostapi::IApplication> app = shape.Application();
    RequireObject(app.get());
    const std::int32_t scope = app->BeginUndoScope(undoName);
    try {
        if (cell) {
            shape.Cells(cell->cellName)->SetFormula(formula);
        }
    } catch (...) {
        try {
            app->EndUndoScope(scope, false);
        } catch (...) {
            // The write's own failure is the one to report.
        }
        throw;
    }
    app->EndUndoScope(scope, true);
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
        bool allExist = true;
        for (const NoteCell& cell : kNoteCells) {
            allExist = shape->CellExists(cell.cellName, 0) && allExist;
        }
        const std::optional<NoteCell> cell = CellOfNote(note);
        if (!allExist || !cell) {
            return;
        }
        const QString formula = QString::fromStdString(shape->Cells(cell->cellName)->Formula());
        editor->SetTextRTF(modTarnLib32API::GetStringFromVisioVBWrap(formula).toStdString());
    } catch (...) {
        modErrorHandling::ReportError(QStringLiteral("modGeneral"),
                                      QStringLiteral("LoadNoteFromShape"));
    }
}

void SaveNoteToShape(hostapi::ISelection* selection, platform::RichTextBox* editor,
                     std::int16_t note, std::int32_t format) {
    try {
        RequireObject(selection);
        RequireObject(editor);
        if (format != 0 && format != 1 && !editor->Text().isEmpty()) {
            throw base::RuntimeError(kInvalidPropertyValueError,
                                        "Unknown text storage format " + std::to_string(format) +
                                            " (0 is RTF, 1 is plain text): the note was not saved");
        }
        const std::string formula = NoteFormula(*editor, format);
        const std::string undoName =
            (resources::LoadResString(kSaveNoteUndoNameId) + QString::number(note)).toStdString();
        const std::optional<NoteCell> cell = CellOfNote(note);
        for (const std::shared_ptr<hostapi::IShape>& shape : *selection) {
            RequireObject(shape.get());
            EnsureNoteCells(*shape);
            WriteNote(*shape, cell, formula, undoName);
        }
    } catch (...) {
        modErrorHandling::ReportError(QStringLiteral("modGeneral"),
                                      QStringLiteral("SaveNoteToShape"));
    }
}

}  // namespace modGeneral

#pragma once

#include <QString>

// The shared strings: process-wide texts from the string table, filled by
// modGeneral::LoadGlobalStrings at every Display and read by several modules.
// They are empty until the first load.
namespace modGlobalConstants {

extern QString g_sAppTitle;                // 101: title of every message box, pane caption
extern QString g_sShapeNameFormat;         // 601: status text of the bound shape, "[%s]"
extern QString g_sNoShapesSelected;        // 1112
extern QString g_sMultipleShapesSelected;  // 1113
extern QString g_sImportDocumentTitle;     // 1006: import dialog title
extern QString g_sImportFilter;            // 1201: import dialog filter
extern QString g_sSaveNoteAsTitle;         // 1007: save-as dialog title
extern QString g_sSaveAsFilter;            // 1202: save-as dialog filter
extern QString g_sInsertPictureTitle;      // 1601: picture dialog title
extern QString g_sPictureFilter;           // 1602: picture dialog filter
extern QString g_sSharingViolation;        // 1203
extern QString g_sFileReadOnly;            // 1204

}  // namespace modGlobalConstants

/*
 * Gives the shared texts their single definition, so that each module reading one sees what was
 * last loaded into it.
 */
#include "support/modGlobalConstants.h"

namespace modGlobalConstants {

QString g_sAppTitle;
QString g_sShapeNameFormat;
QString g_sNoShapesSelected;
QString g_sMultipleShapesSelected;
QString g_sImportDocumentTitle;
QString g_sImportFilter;
QString g_sSaveNoteAsTitle;
QString g_sSaveAsFilter;
QString g_sInsertPictureTitle;
QString g_sPictureFilter;
QString g_sSharingViolation;
QString g_sFileReadOnly;

}  // namespace modGlobalConstants

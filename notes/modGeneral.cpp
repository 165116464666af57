#include "notes/modGeneral.h"

#include "resources/StringTable.h"
#include "support/modGlobalConstants.h"

namespace modGeneral {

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

}  // namespace modGeneral

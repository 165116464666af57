/*
 * Checks that modGeneral::LoadGlobalStrings overwrites the shared strings of modGlobalConstants:
 * the listed variables are spoiled first, one load runs, and each must then hold the non-empty
 * resource text of its id.
 */
#include <gtest/gtest.h>

#include "notes/modGeneral.h"
#include "resources/StringTable.h"
#include "support/modGlobalConstants.h"

namespace {

TEST(LoadGlobalStrings, FillsEverySharedStringAndReloads) {
    using namespace modGlobalConstants;
    const struct {
        QString* variable;
        int id;
    } table[] = {
        {&g_sAppTitle, 101},
        {&g_sShapeNameFormat, 601},
        {&g_sNoShapesSelected, 1112},
        {&g_sMultipleShapesSelected, 1113},
        {&g_sImportDocumentTitle, 1006},
        {&g_sImportFilter, 1201},
        {&g_sSaveNoteAsTitle, 1007},
        {&g_sSaveAsFilter, 1202},
        {&g_sInsertPictureTitle, 1601},
        {&g_sPictureFilter, 1602},
        {&g_sSharingViolation, 1203},
        {&g_sFileReadOnly, 1204},
    };
    // A variable the loader skips would keep this text and fail, even if an earlier load in the
    // same process had already filled it.
    for (const auto& entry : table) {
        *entry.variable = QStringLiteral("stale");
    }
    modGeneral::LoadGlobalStrings();
    for (const auto& entry : table) {
        EXPECT_EQ(*entry.variable, resources::LoadResString(entry.id)) << "id " << entry.id;
        EXPECT_FALSE(entry.variable->isEmpty()) << "id " << entry.id;
    }
    EXPECT_EQ(g_sAppTitle, QStringLiteral("Jotlet"));
    EXPECT_EQ(g_sShapeNameFormat, QStringLiteral("[%s]"));
}

}  // namespace

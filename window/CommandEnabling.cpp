/*
 * Switches groups of command-bar tools on or off. Menu items are listed in two constant tables
 * that SetGroupEnabled walks, looking up each tool by band and name, while the toolbar group is
 * whatever its band holds at the time of the call.
 */
#include "window/CommandEnabling.h"

namespace window {
namespace {

constexpr ToolRef kMenuGroup[] = {
    {abSubMenuFile, "mnuNote1"},     {abSubMenuFile, "mnuNote2"},
    {abSubMenuFile, "mnuNote3"},     {abSubMenuFile, "mnuSaveCurrentNote"},
    {abSubMenuFile, "mnuNew"},       {abSubMenuFile, "mnuOpen"},
    {abSubMenuFile, "mnuSaveAs"},    {abSubMenuFile, "mnuPrint"},
    {abSubMenuEdit, "mnuCut"},       {abSubMenuEdit, "mnuCopy"},
    {abSubMenuEdit, "mnuPaste"},     {abSubMenuEdit, "mnuDelete"},
    {abSubMenuEdit, "mnuFind"},      {abSubMenuEdit, "mnuFindNext"},
    {abSubMenuEdit, "mnuReplace"},   {abSubMenuEdit, "mnuSelectAll"},
    {abSubMenuInsert, "mnuPicture"}, {abSubMenuInsert, "mnuTimeAndDate"},
    {abSubMenuFormat, "mnuFont"},    {abSubMenuTools, "mnuSpellCheck"},
};

// These five also stand in kMenuGroup, so the later call decides their state: enabling the menu
// group and then disabling this one leaves fifteen items on, while the opposite order turns all
// twenty on.
constexpr ToolRef kTextGroup[] = {
    {abSubMenuEdit, "mnuFind"},        {abSubMenuEdit, "mnuFindNext"},
    {abSubMenuEdit, "mnuReplace"},     {abSubMenuEdit, "mnuSelectAll"},
    {abSubMenuTools, "mnuSpellCheck"},
};

void SetGroupEnabled(platform::CommandBar& bar, std::span<const ToolRef> group, bool enabled) {
    for (const ToolRef& ref : group) {
        bar.Tool(QString::fromLatin1(ref.band), QString::fromLatin1(ref.name)).SetEnabled(enabled);
    }
}

}  // namespace

std::span<const ToolRef> MenuGroup() {
    return kMenuGroup;
}

std::span<const ToolRef> TextGroup() {
    return kTextGroup;
}

void SetToolbarGroupEnabled(platform::CommandBar& bar, bool enabled) {
    // Walking the band itself means a tool added to the toolbar is covered without a table entry.
    for (const auto& tool : bar.Band(QString::fromLatin1(abStandardToolbar)).Tools()) {
        tool->SetEnabled(enabled);
    }
}

void SetMenuGroupEnabled(platform::CommandBar& bar, bool enabled) {
    SetGroupEnabled(bar, kMenuGroup, enabled);
}

void SetTextGroupEnabled(platform::CommandBar& bar, bool enabled) {
    SetGroupEnabled(bar, kTextGroup, enabled);
}

}  // namespace window

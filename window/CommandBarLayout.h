#pragma once

// The layout of the notes window's command bar `abUIControl`: its bands, the
// tools of each band in display order, and where each caption, tip and
// picture comes from; and the procedures that build and fill it.
//
// Texts are read from the string table and pictures from the bitmap
// resources at the moment they are set; nothing is cached. A bitmap that is
// missing gives an empty picture slot, a string that is missing an empty text.
//
// How the notes window uses it (its own procedures keep their names):
//   constructor:  m_abUIControl = new platform::CommandBar(this);
//                 window::BuildCommandBar(*m_abUIControl);
//                 new platform::CommandBarBinder(*m_abUIControl, *this);
//                 connect(m_abUIControl, &platform::CommandBar::ToolClick, this,
//                         [this](platform::Tool& t) { abUIControl_ToolClick(t); });
//   abUIControl_ToolClick(tool):  window::DispatchToolClick(tool, *this);
//   SetCommandBarTexts:   setWindowTitle(g_sAppTitle); window::SetCommandBarTexts(bar);
//   SetCommandBarPictures: window::SetCommandBarPictures(bar); then SetIcon(...).
//   Display, step 4:      bar.SetClientAreaSizing(FillClientArea);
//                         bar.SetClientAreaControl(editor); bar.RecalcLayout();
//   EnableToolbar/EnableMenu/SetUIForNoText: the functions of CommandEnabling.h
//                         inside the window's error trap.
//   UpdateNoteIndicators: ShowNoteIndicator for notes 1 to 3, then RecalcLayout.

#include <QString>

#include <cstdint>
#include <span>

#include "platform/commandbar/CommandBar.h"

namespace window {

// Band names.
inline constexpr char abStatusBar[] = "abStatusBar";
inline constexpr char abMenuBar[] = "abMenuBar";
inline constexpr char abStandardToolbar[] = "abStandardToolbar";
inline constexpr char abSubMenuFile[] = "abSubMenuFile";
inline constexpr char abSubMenuEdit[] = "abSubMenuEdit";
inline constexpr char abSubMenuInsert[] = "abSubMenuInsert";
inline constexpr char abSubMenuFormat[] = "abSubMenuFormat";
inline constexpr char abSubMenuTools[] = "abSubMenuTools";
inline constexpr char abSubMenuHelp[] = "abSubMenuHelp";

struct BandSpec {
    const char* name;
    const char* caption;  // fixed, never changed at run time
    platform::BandKind kind;
    platform::DockPosition dock;
};

// Which picture slots a tool's bitmap goes into.
enum class PictureSlots { None, First, All };

struct ToolSpec {
    const char* band;
    const char* name;
    platform::ToolKind kind;
    int captionId = 0;                   // string-table id of the caption, 0 for none
    const char* fixedCaption = nullptr;  // a caption that is never replaced
    int tipId = 0;                       // string-table id of the tip, 0 for none
    int pictureId = 0;                   // bitmap resource id, 0 for none
    PictureSlots pictureSlots = PictureSlots::None;
    const char* subBand = nullptr;   // the pop-up band a menu-bar title opens
    const char* shortcut = nullptr;  // shown beside a menu item, portable form
    bool initiallyVisible = true;
    bool stretch = false;  // a status pane that takes the free width
};

// A tool by band, then name.
struct ToolRef {
    const char* band;
    const char* name;
};

// The bands, in the order the bar holds them.
std::span<const BandSpec> LayoutBands();
// Every tool, band by band in display order.
std::span<const ToolSpec> LayoutTools();
// The tool of that band and name in the layout, or null.
const ToolSpec* FindToolSpec(const QString& band, const QString& name);
// The tools that receive their bitmap in SetCommandBarPictures, in its order.
std::span<const ToolRef> PictureOrder();

// Adds the bands and tools of the layout to an empty bar: names, kinds,
// pop-up links, fixed captions, shown shortcuts, initial visibility; every
// tool enabled and unchecked. Throws RuntimeError when the bar already holds
// one of the names.
void BuildCommandBar(platform::CommandBar& bar);

// Sets every caption and tip of the layout that comes from the string table:
// the menu-bar titles each followed by their pop-up's items, then the
// toolbar tips, then the status-pane tips. Toolbar and status-pane captions
// are left alone. Throws RuntimeError when a tool of the layout is missing.
void SetCommandBarTexts(platform::CommandBar& bar);

// Puts every bitmap of the layout into its slots, in PictureOrder: one fresh
// copy for each slot, slots 0, 2, 1, 3 for All. The note buttons get theirs
// from ShowNoteIndicator. Throws RuntimeError when a tool is missing.
void SetCommandBarPictures(platform::CommandBar& bar);

// BuildCommandBar, SetCommandBarTexts, then SetCommandBarPictures. The window's
// caption and icon are the window's own business.
void FillCommandBar(platform::CommandBar& bar);

// Loads bitmap `pictureId` into `tool`: slot 0 only, or a fresh copy into each
// of the slots 0, 2, 1 and 3.
void SetToolPicture(platform::Tool& tool, int pictureId, PictureSlots pictureSlots);

// The note tools of note `note` (1 to 3): "mnuNote" or "tbNote" and the digit.
// Throws RuntimeError for another number.
QString NoteMenuToolName(std::int16_t note);
QString NoteToolbarToolName(std::int16_t note);

// Shows whether note `note` (1 to 3) holds text: the menu item's caption is
// its string followed by " *" when it does, the toolbar button's four slots
// get the digit picture with or without the asterisk. Check marks are left
// alone. Throws RuntimeError for another number or a missing tool.
void ShowNoteIndicator(platform::CommandBar& bar, std::int16_t note, bool holdsText);

}  // namespace window

/*
 * Describes the menus, the toolbar and the status bar in constant tables and fills a command bar
 * from them. FillCommandBar adds the bands and tools first, then sets their texts, then their
 * pictures; the order matters because the later steps look up tools that the first has added. A
 * tool is identified by its band and its name together, and texts and pictures are given as
 * resource ids that are loaded when they are applied. After that, ShowNoteIndicator updates the
 * menu item and the toolbar button of a note according to whether it holds text.
 */
#include "window/CommandBarLayout.h"

#include <array>

#include "resources/ResourceImages.h"
#include "resources/StringTable.h"

namespace window {
namespace {

using platform::BandKind;
using platform::DockPosition;
using platform::ToolKind;

constexpr ToolKind Button = ToolKind::Button;
constexpr ToolKind Separator = ToolKind::Separator;
constexpr ToolKind Label = ToolKind::Label;
// These two say how many picture slots a tool gets: All puts the same picture in slots 0 to 3,
// First only in slot 0. SetToolPicture carries this out.
constexpr PictureSlots All = PictureSlots::All;
constexpr PictureSlots First = PictureSlots::First;

// Each row gives name, caption, kind and dock position. The pop-ups are docked nowhere; they are
// reached through the subBand of a menu-bar title in kTools. The array size is written out, so a
// new band needs a new count as well, and a count larger than the number of rows would leave rows
// with a null name.
constexpr std::array<BandSpec, 9> kBands{{
    {abStatusBar, "StatusBar", BandKind::StatusBar, DockPosition::Bottom},
    {abMenuBar, "Menu", BandKind::MenuBar, DockPosition::Top},
    {abStandardToolbar, "Standard", BandKind::Toolbar, DockPosition::Top},
    {abSubMenuFile, "File Menu", BandKind::Popup, DockPosition::None},
    {abSubMenuEdit, "Edit Menu", BandKind::Popup, DockPosition::None},
    {abSubMenuInsert, "Insert Menu", BandKind::Popup, DockPosition::None},
    {abSubMenuFormat, "Format Menu", BandKind::Popup, DockPosition::None},
    {abSubMenuTools, "Tools Menu", BandKind::Popup, DockPosition::None},
    {abSubMenuHelp, "Help Menu", BandKind::Popup, DockPosition::None},
}};

// clang-format off
constexpr ToolSpec kTools[] = {
    // Menu-bar titles.
    {.band = abMenuBar, .name = "mnuFile", .kind = Button, .captionId = 650, .subBand = abSubMenuFile},
    {.band = abMenuBar, .name = "mnuEdit", .kind = Button, .captionId = 700, .subBand = abSubMenuEdit},
    {.band = abMenuBar, .name = "mnuInsert", .kind = Button, .captionId = 800, .subBand = abSubMenuInsert},
    {.band = abMenuBar, .name = "mnuFormat", .kind = Button, .captionId = 850, .subBand = abSubMenuFormat},
    {.band = abMenuBar, .name = "mnuTools", .kind = Button, .captionId = 900, .subBand = abSubMenuTools},
    {.band = abMenuBar, .name = "mnuHelp", .kind = Button, .captionId = 950, .subBand = abSubMenuHelp},

    // File.
    {.band = abSubMenuFile, .name = "mnuNote1", .kind = Button, .captionId = 651, .shortcut = "Ctrl+1"},
    {.band = abSubMenuFile, .name = "mnuNote2", .kind = Button, .captionId = 652, .shortcut = "Ctrl+2"},
    {.band = abSubMenuFile, .name = "mnuNote3", .kind = Button, .captionId = 653, .shortcut = "Ctrl+3"},
    {.band = abSubMenuFile, .name = "mnuSaveCurrentNote", .kind = Button, .captionId = 654, .pictureId = 115, .pictureSlots = All, .shortcut = "Ctrl+S"},
    {.band = abSubMenuFile, .name = "mnuFileSeperator1", .kind = Separator},
    {.band = abSubMenuFile, .name = "mnuNew", .kind = Button, .captionId = 655},
    {.band = abSubMenuFile, .name = "mnuOpen", .kind = Button, .captionId = 656},
    {.band = abSubMenuFile, .name = "mnuSaveAs", .kind = Button, .captionId = 657, .pictureId = 115, .pictureSlots = All},
    {.band = abSubMenuFile, .name = "mnuFileSeperator2", .kind = Separator},
    {.band = abSubMenuFile, .name = "mnuPrint", .kind = Button, .captionId = 658, .pictureId = 111, .pictureSlots = All},
    // The window shows these two once it is displayed.
    {.band = abSubMenuFile, .name = "mnuFileSeperator3", .kind = Separator, .initiallyVisible = false},
    {.band = abSubMenuFile, .name = "mnuReturnToVisio", .kind = Button, .captionId = 662, .initiallyVisible = false},

    // Edit.
    {.band = abSubMenuEdit, .name = "mnuCut", .kind = Button, .captionId = 703, .pictureId = 112, .pictureSlots = All, .shortcut = "Ctrl+X"},
    {.band = abSubMenuEdit, .name = "mnuCopy", .kind = Button, .captionId = 704, .pictureId = 113, .pictureSlots = All, .shortcut = "Ctrl+C"},
    {.band = abSubMenuEdit, .name = "mnuPaste", .kind = Button, .captionId = 705, .pictureId = 114, .pictureSlots = All, .shortcut = "Ctrl+V"},
    {.band = abSubMenuEdit, .name = "mnuDelete", .kind = Button, .captionId = 706, .pictureId = 123, .pictureSlots = All, .shortcut = "Del"},
    {.band = abSubMenuEdit, .name = "mnuEditSeperator1", .kind = Separator},
    {.band = abSubMenuEdit, .name = "mnuFind", .kind = Button, .captionId = 707, .pictureId = 117, .pictureSlots = All, .shortcut = "Ctrl+F"},
    {.band = abSubMenuEdit, .name = "mnuFindNext", .kind = Button, .captionId = 708, .shortcut = "F3"},
    {.band = abSubMenuEdit, .name = "mnuReplace", .kind = Button, .captionId = 709},
    {.band = abSubMenuEdit, .name = "mnuEditSeperator2", .kind = Separator},
    {.band = abSubMenuEdit, .name = "mnuSelectAll", .kind = Button, .captionId = 711, .shortcut = "Ctrl+A"},

    // Insert, Format, Tools.
    {.band = abSubMenuInsert, .name = "mnuPicture", .kind = Button, .captionId = 801, .pictureId = 127, .pictureSlots = All},
    {.band = abSubMenuInsert, .name = "mnuTimeAndDate", .kind = Button, .captionId = 802, .pictureId = 129, .pictureSlots = All},
    {.band = abSubMenuFormat, .name = "mnuFont", .kind = Button, .captionId = 851, .pictureId = 125, .pictureSlots = All},
    {.band = abSubMenuTools, .name = "mnuSpellCheck", .kind = Button, .captionId = 901, .pictureId = 128, .pictureSlots = All, .shortcut = "F7"},
    {.band = abSubMenuTools, .name = "mnuNotesOverview", .kind = Button, .captionId = 3210},
    {.band = abSubMenuTools, .name = "mnuToolsSeperator1", .kind = Separator},
    {.band = abSubMenuTools, .name = "mnuOptions", .kind = Button, .captionId = 904, .pictureId = 126, .pictureSlots = All},

    // Help: its Contents item shares its name with the Help title.
    {.band = abSubMenuHelp, .name = "mnuHelp", .kind = Button, .captionId = 951, .pictureId = 148, .pictureSlots = First, .shortcut = "F1"},
    {.band = abSubMenuHelp, .name = "mnuHelpSeperator1", .kind = Separator},
    {.band = abSubMenuHelp, .name = "mnuAbout", .kind = Button, .captionId = 954, .pictureId = 151, .pictureSlots = First},

    // Toolbar: pictures and tips only; the note buttons' pictures show the
    // note indicators.
    {.band = abStandardToolbar, .name = "tbNote1", .kind = Button, .tipId = 1001},
    {.band = abStandardToolbar, .name = "tbNote2", .kind = Button, .tipId = 1002},
    {.band = abStandardToolbar, .name = "tbNote3", .kind = Button, .tipId = 1003},
    {.band = abStandardToolbar, .name = "tbSaveCurrentNote", .kind = Button, .tipId = 1004, .pictureId = 115, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbSeperator1", .kind = Separator},
    {.band = abStandardToolbar, .name = "tbNew", .kind = Button, .tipId = 1005, .pictureId = 109, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbOpen", .kind = Button, .tipId = 1006, .pictureId = 110, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbSeperator2", .kind = Separator},
    {.band = abStandardToolbar, .name = "tbPrint", .kind = Button, .tipId = 1008, .pictureId = 111, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbSeperator3", .kind = Separator},
    {.band = abStandardToolbar, .name = "tbCut", .kind = Button, .tipId = 1009, .pictureId = 112, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbCopy", .kind = Button, .tipId = 1010, .pictureId = 113, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbPaste", .kind = Button, .tipId = 1011, .pictureId = 114, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbSeperator4", .kind = Separator},
    {.band = abStandardToolbar, .name = "tbBold", .kind = Button, .tipId = 1013, .pictureId = 119, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbItalic", .kind = Button, .tipId = 1014, .pictureId = 118, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbUnderline", .kind = Button, .tipId = 1015, .pictureId = 116, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "mnuSeperator5", .kind = Separator},
    {.band = abStandardToolbar, .name = "tbFind", .kind = Button, .tipId = 1016, .pictureId = 117, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "mnuSeperator6", .kind = Separator},
    {.band = abStandardToolbar, .name = "tbLeftJustified", .kind = Button, .tipId = 1017, .pictureId = 120, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbCenterJustified", .kind = Button, .tipId = 1018, .pictureId = 121, .pictureSlots = All},
    {.band = abStandardToolbar, .name = "tbRightJustified", .kind = Button, .tipId = 1019, .pictureId = 122, .pictureSlots = All},

    // Status bar: the shape pane takes the free width.
    {.band = abStatusBar, .name = "lblStatus", .kind = Label, .tipId = 1051, .stretch = true},
    {.band = abStatusBar, .name = "lblCapLock", .kind = Label, .fixedCaption = "CAPS", .tipId = 1052},
    {.band = abStatusBar, .name = "lblNumLock", .kind = Label, .fixedCaption = "NUM", .tipId = 1053},
    {.band = abStatusBar, .name = "lblInsertLock", .kind = Label, .fixedCaption = "INS", .tipId = 1054},
};

// The order in which SetCommandBarPictures assigns pictures. It names each row of kTools that has
// a picture id, so a new tool with a picture needs an entry here too or it stays without one. The
// three note buttons are absent because ShowNoteIndicator chooses their pictures.
constexpr ToolRef kPictureOrder[] = {
    {abSubMenuHelp, "mnuHelp"},           {abSubMenuHelp, "mnuAbout"},
    {abStandardToolbar, "tbSaveCurrentNote"}, {abSubMenuFile, "mnuSaveCurrentNote"},
    {abSubMenuFile, "mnuSaveAs"},         {abStandardToolbar, "tbNew"},
    {abStandardToolbar, "tbOpen"},        {abStandardToolbar, "tbPrint"},
    {abSubMenuFile, "mnuPrint"},          {abStandardToolbar, "tbCut"},
    {abSubMenuEdit, "mnuCut"},            {abStandardToolbar, "tbCopy"},
    {abSubMenuEdit, "mnuCopy"},           {abStandardToolbar, "tbPaste"},
    {abSubMenuEdit, "mnuPaste"},          {abStandardToolbar, "tbBold"},
    {abStandardToolbar, "tbItalic"},      {abStandardToolbar, "tbUnderline"},
    {abStandardToolbar, "tbFind"},        {abSubMenuEdit, "mnuFind"},
    {abStandardToolbar, "tbLeftJustified"}, {abStandardToolbar, "tbCenterJustified"},
    {abStandardToolbar, "tbRightJustified"}, {abSubMenuEdit, "mnuDelete"},
    {abSubMenuFormat, "mnuFont"},         {abSubMenuTools, "mnuOptions"},
    {abSubMenuTools, "mnuSpellCheck"},    {abSubMenuInsert, "mnuPicture"},
    {abSubMenuInsert, "mnuTimeAndDate"},
};
// clang-format on

struct NoteIndicator {
    // Repeats the caption id of the note's menu item in kTools (651 to 653), since the caption is
    // rebuilt whenever the indicator changes. The two must stay the same, or the item's text would
    // change with its first indicator.
    int captionId;
    // Toolbar picture while the note is empty.
    int emptyPicture;
    // Toolbar picture while the note holds text.
    int textPicture;
};

// Indexed by note number minus one: note 1 is row 0, with picture 103 when empty and 106 with
// text.
constexpr std::array<NoteIndicator, 3> kNoteIndicators{{
    {651, 103, 106},
    {652, 104, 107},
    {653, 105, 108},
}};

// Turns a note number into an index for kNoteIndicators and is the range check for the note
// functions below. Note 1 gives 0 and note 3 gives 2; 0, 4 or a negative number throws
// InvalidValue.
std::size_t NoteIndex(std::int16_t note) {
    if (note < 1 || note > 3) {
        throw base::RuntimeError{platform::CommandBarError::InvalidValue,
                                 "Note number " + std::to_string(note) + " is not 1 to 3"};
    }
    // The cast to an unsigned type relies on the check above; a negative value would otherwise
    // become a huge index.
    return static_cast<std::size_t>(note - 1);
}

}  // namespace

// This span and the two below view constant tables that last as long as the program, so callers
// may keep them.
std::span<const BandSpec> LayoutBands() {
    return kBands;
}

// Rows of one band stand in the order in which BuildCommandBar adds them.
std::span<const ToolSpec> LayoutTools() {
    return kTools;
}

std::span<const ToolRef> PictureOrder() {
    return kPictureOrder;
}

// Compares the band as well as the name, because "mnuHelp" is both a menu-bar title and an item of
// the Help pop-up; by name alone the title would be found for both. The result points into the
// constant table and must not be deleted; it is null when no row matches.
const ToolSpec* FindToolSpec(const QString& band, const QString& name) {
    for (const ToolSpec& entry : kTools) {
        if (band == QLatin1String(entry.band) && name == QLatin1String(entry.name)) {
            return &entry;
        }
    }
    return nullptr;
}

// Adds the structure only. Captions from the string table, tips and pictures come from the two
// functions that follow it in FillCommandBar.
void BuildCommandBar(platform::CommandBar& bar) {
    // The bands have to exist before the tools, since each tool is added through a lookup of its
    // band.
    for (const BandSpec& b : kBands) {
        bar.AddBand(QString::fromLatin1(b.name), b.kind, b.dock, QString::fromLatin1(b.caption));
    }
    for (const ToolSpec& t : kTools) {
        platform::Tool& tool =
            bar.Band(QString::fromLatin1(t.band)).AddTool(QString::fromLatin1(t.name), t.kind);
        // Used by the CAPS, NUM and INS panes, whose captions do not come from the string table.
        // SetCommandBarTexts sets only tips in the status bar, so these captions stay.
        if (t.fixedCaption != nullptr) {
            tool.SetCaption(QString::fromLatin1(t.fixedCaption));
        }
        // The link is made by band name; it turns a menu-bar title into the opener of that pop-up.
        if (t.subBand != nullptr) {
            tool.SetSubBand(QString::fromLatin1(t.subBand));
        }
        if (t.shortcut != nullptr) {
            tool.SetShortcutText(QString::fromLatin1(t.shortcut));
        }
        // Two tools start hidden: the last File separator and mnuReturnToVisio below it.
        tool.SetVisible(t.initiallyVisible);
        tool.SetStretch(t.stretch);
    }
}

// Loads captions and tips from the string table into tools that BuildCommandBar has already added.
// Running it again also resets the note items to their plain captions, so the " *" mark is gone
// until ShowNoteIndicator sets it once more.
void SetCommandBarTexts(platform::CommandBar& bar) {
    auto setCaption = [&](const ToolSpec& t) {
        bar.Tool(QString::fromLatin1(t.band), QString::fromLatin1(t.name))
            .SetCaption(resources::LoadResString(t.captionId));
    };
    auto setTip = [&](const ToolSpec& t) {
        bar.Tool(QString::fromLatin1(t.band), QString::fromLatin1(t.name))
            .SetToolTipText(resources::LoadResString(t.tipId));
    };
    // Each menu-bar title, then the items of the pop-up it opens.
    for (const ToolSpec& title : kTools) {
        // The wrappers make this a comparison of characters; comparing the raw pointers would only
        // compare addresses.
        if (QLatin1String(title.band) != QLatin1String(abMenuBar)) {
            continue;
        }
        if (title.captionId != 0) {
            setCaption(title);
        }
        if (title.subBand == nullptr) {
            continue;
        }
        // An item is reached through the pop-up that its title names. For the Help title, caption
        // 950 is set first, then 951 and 954 for the items of its pop-up, while the separator is
        // passed over. Items in a pop-up that no title names would get no caption.
        for (const ToolSpec& item : kTools) {
            if (QLatin1String(item.band) == QLatin1String(title.subBand) && item.captionId != 0) {
                setCaption(item);
            }
        }
    }
    // Tools in these two bands get only a tip here; a caption id on one of their rows would have
    // no effect.
    for (const char* band : {abStandardToolbar, abStatusBar}) {
        for (const ToolSpec& t : kTools) {
            if (QLatin1String(t.band) == QLatin1String(band) && t.tipId != 0) {
                setTip(t);
            }
        }
    }
}

// Puts a picture into a tool's slots; ShowNoteIndicator also uses it to swap the picture of a note
// button. With None the tool is left as it is, so pictures set earlier are not cleared.
void SetToolPicture(platform::Tool& tool, int pictureId, PictureSlots pictureSlots) {
    if (pictureSlots == PictureSlots::None) {
        return;
    }
    // Slots 1 to 3 keep what they held before.
    if (pictureSlots == PictureSlots::First) {
        tool.SetPicture(0, resources::LoadResPicture(pictureId));
        return;
    }
    // The picture is loaded anew for each of the four slots.
    for (int slot : {0, 2, 1, 3}) {
        tool.SetPicture(slot, resources::LoadResPicture(pictureId));
    }
}

// Follows kPictureOrder for the order and looks up the picture id and slots in kTools, so both
// tables must spell band and name alike.
void SetCommandBarPictures(platform::CommandBar& bar) {
    for (const ToolRef& ref : kPictureOrder) {
        QString band = QString::fromLatin1(ref.band);
        QString name = QString::fromLatin1(ref.name);
        const ToolSpec* entry = FindToolSpec(band, name);
        platform::Tool& tool = bar.Tool(band, name);
        // Null only when kPictureOrder names a tool that kTools lacks; its pictures are then left
        // unset.
        if (entry != nullptr) {
            SetToolPicture(tool, entry->pictureId, entry->pictureSlots);
        }
    }
}

// The note buttons still have no picture after this, as their rows carry no picture id;
// ShowNoteIndicator has to be called for notes 1 to 3 to give them one.
void FillCommandBar(platform::CommandBar& bar) {
    BuildCommandBar(bar);
    SetCommandBarTexts(bar);
    SetCommandBarPictures(bar);
}

// Taking one off and adding it back leaves the number as it was; the detour is there for the range
// check. Note 2 gives "mnuNote2", while 4 throws instead of naming a tool that does not exist.
QString NoteMenuToolName(std::int16_t note) {
    return QStringLiteral("mnuNote%1").arg(NoteIndex(note) + 1);
}

// The toolbar counterpart, with the same check: 3 gives "tbNote3". Both prefixes must match the
// names in kTools.
QString NoteToolbarToolName(std::int16_t note) {
    return QStringLiteral("tbNote%1").arg(NoteIndex(note) + 1);
}

// Marks a note as holding text or empty in both places at once. For note 2 with text, the menu
// caption becomes string 652 followed by " *" and the button shows picture 107; when empty, it is
// the plain string and picture 104.
void ShowNoteIndicator(platform::CommandBar& bar, std::int16_t note, bool holdsText) {
    // A note number out of range throws here, before the bar is touched.
    const NoteIndicator& indicator = kNoteIndicators[NoteIndex(note)];
    // Starting from the string table and not from the tool's current caption keeps the mark from
    // piling up over repeated calls.
    QString caption = resources::LoadResString(indicator.captionId);
    if (holdsText) {
        caption += QStringLiteral(" *");
    }
    bar.Tool(QString::fromLatin1(abSubMenuFile), NoteMenuToolName(note)).SetCaption(caption);
    // All four slots are replaced, so no slot keeps the picture of the other state.
    SetToolPicture(bar.Tool(QString::fromLatin1(abStandardToolbar), NoteToolbarToolName(note)),
                   holdsText ? indicator.textPicture : indicator.emptyPicture, PictureSlots::All);
}

}  // namespace window

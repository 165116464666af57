/*
 * Checks the notes window's command bar from its static layout through to clicks and enabled
 * states. Most tests start from a bar that the fixture has just filled, and look tools up by band
 * name and tool name. Click tests hand a tool to DispatchToolClick with a recording command
 * target, then compare the recorded procedure or the reported error with what is expected. Tests
 * that need Qt actions or geometry also attach a CommandBarBinder to a form, so the same bar is
 * seen through widgets. The expected tables are written out by hand, so a deliberate change to
 * layout, texts or commands must be repeated in them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStringList>
#include <QTextEdit>

#include <functional>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "QtTestApp.h"
#include "hostapi/HostError.h"
#include "platform/commandbar/CommandBarBinder.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "resources/ResourceImages.h"
#include "resources/StringTable.h"
#include "support/modGlobalConstants.h"
#include "window/CommandBarLayout.h"
#include "window/CommandDispatch.h"
#include "window/CommandEnabling.h"

namespace {

using platform::BandKind;
using platform::CommandBar;
using platform::DockPosition;
using platform::Tool;
using platform::ToolKind;

// GoogleTest builds a new fixture object for each test, so captions, check marks and enabled
// states changed by one test do not reach the next.
class NotesCommandBar : public ::testing::Test {
  protected:
    // The layout tests call nothing else before reading the bar, so this one call has to supply
    // tools, texts, pictures and initial states together.
    void SetUp() override { window::FillCommandBar(m_bar); }

    // Flattens the bar band by band, in layout order. The pointers are borrowed from the bar's own
    // tool holders and stay usable only while m_bar keeps those tools.
    std::vector<Tool*> AllTools() const {
        std::vector<Tool*> tools;
        for (const auto& band : m_bar.Bands()) {
            for (const auto& tool : band->Tools()) {
                tools.push_back(tool.get());
            }
        }
        return tools;
    }

    // As a fixture member the bar outlives the locals of a test body, such as the binders that are
    // constructed with it.
    CommandBar m_bar;
};

TEST_F(NotesCommandBar, BandsAndToolsInLayoutOrder) {
    // The tools field holds a band's tool names joined by single spaces, so one string comparison
    // covers names, order and count.
    struct BandRow {
        const char* name;
        const char* caption;
        BandKind kind;
        DockPosition dock;
        const char* tools;
    };
    // Rows are matched to bands by index, so their order here is part of what is tested.
    const BandRow expected[] = {
        {"abStatusBar", "StatusBar", BandKind::StatusBar, DockPosition::Bottom,
         "lblStatus lblCapLock lblNumLock lblInsertLock"},
        {"abMenuBar", "Menu", BandKind::MenuBar, DockPosition::Top,
         "mnuFile mnuEdit mnuInsert mnuFormat mnuTools mnuHelp"},
        {"abStandardToolbar", "Standard", BandKind::Toolbar, DockPosition::Top,
         "tbNote1 tbNote2 tbNote3 tbSaveCurrentNote tbSeperator1 tbNew tbOpen tbSeperator2 "
         "tbPrint tbSeperator3 tbCut tbCopy tbPaste tbSeperator4 tbBold tbItalic tbUnderline "
         "mnuSeperator5 tbFind mnuSeperator6 tbLeftJustified tbCenterJustified "
         "tbRightJustified"},
        {"abSubMenuFile", "File Menu", BandKind::Popup, DockPosition::None,
         "mnuNote1 mnuNote2 mnuNote3 mnuSaveCurrentNote mnuFileSeperator1 mnuNew mnuOpen "
         "mnuSaveAs mnuFileSeperator2 mnuPrint mnuFileSeperator3 mnuReturnToVisio"},
        {"abSubMenuEdit", "Edit Menu", BandKind::Popup, DockPosition::None,
         "mnuCut mnuCopy mnuPaste mnuDelete mnuEditSeperator1 mnuFind mnuFindNext mnuReplace "
         "mnuEditSeperator2 mnuSelectAll"},
        {"abSubMenuInsert", "Insert Menu", BandKind::Popup, DockPosition::None,
         "mnuPicture mnuTimeAndDate"},
        {"abSubMenuFormat", "Format Menu", BandKind::Popup, DockPosition::None, "mnuFont"},
        {"abSubMenuTools", "Tools Menu", BandKind::Popup, DockPosition::None,
         "mnuSpellCheck mnuNotesOverview mnuToolsSeperator1 mnuOptions"},
        {"abSubMenuHelp", "Help Menu", BandKind::Popup, DockPosition::None,
         "mnuHelp mnuHelpSeperator1 mnuAbout"},
    };
    // Must stop the test on a mismatch: the loop indexes Bands() up to the size of this table and
    // would read past the end of a shorter bar.
    ASSERT_EQ(m_bar.Bands().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const BandRow& row = expected[i];
        const platform::Band& band = *m_bar.Bands()[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(band.Name(), row.name);
        EXPECT_EQ(band.Caption(), row.caption);
        EXPECT_EQ(band.Kind(), row.kind);
        EXPECT_EQ(band.Dock(), row.dock);
        QStringList names;
        for (const auto& tool : band.Tools()) {
            names << tool->Name();
            // The spelling "Seperator" is that of the tool names themselves, and the search
            // depends on it. Prefixes are no guide to the band: mnuSeperator5 sits on the toolbar.
            bool separator = tool->Name().contains("Seperator");
            // Compares two booleans, so it fails both for a separator with an ordinary name and
            // for an ordinary tool named like a separator.
            EXPECT_EQ(tool->Kind() == ToolKind::Separator, separator) << tool->Name().toStdString();
            // Also works both ways: status bar tools must be labels, and labels may not occur in
            // another band.
            EXPECT_EQ(tool->Kind() == ToolKind::Label, band.Kind() == BandKind::StatusBar);
        }
        EXPECT_EQ(names.join(' '), row.tools);
    }
    // The menu-bar titles open their pop-ups.
    const std::pair<const char*, const char*> opens[] = {
        {"mnuFile", "abSubMenuFile"},     {"mnuEdit", "abSubMenuEdit"},
        {"mnuInsert", "abSubMenuInsert"}, {"mnuFormat", "abSubMenuFormat"},
        {"mnuTools", "abSubMenuTools"},   {"mnuHelp", "abSubMenuHelp"},
    };
    for (const auto& [title, popup] : opens) {
        // The link is the pop-up's band name held as text, so renaming a pop-up band means
        // changing its title's SubBand too.
        EXPECT_EQ(m_bar.Tool("abMenuBar", title).SubBand(), popup);
    }
}

TEST_F(NotesCommandBar, CaptionsAndTipsFromTheStringTable) {
    // Menu tools are expected to have a caption and an empty tip, toolbar buttons the reverse. An
    // empty string is therefore a checked value, not a skipped one. Texts with %s are compared
    // with the placeholder still in them.
    struct Row {
        const char* band;
        const char* tool;
        const char* caption;
        const char* tip;
    };
    // clang-format off
    const Row rows[] = {
        {"abMenuBar", "mnuFile", "&File", ""},
        {"abMenuBar", "mnuEdit", "&Edit", ""},
        {"abMenuBar", "mnuInsert", "&Insert", ""},
        {"abMenuBar", "mnuFormat", "F&ormat", ""},
        {"abMenuBar", "mnuTools", "&Tools", ""},
        {"abMenuBar", "mnuHelp", "&Help", ""},
        {"abSubMenuFile", "mnuNote1", "Note &1", ""},
        {"abSubMenuFile", "mnuNote2", "Note &2", ""},
        {"abSubMenuFile", "mnuNote3", "Note &3", ""},
        {"abSubMenuFile", "mnuSaveCurrentNote", "Sa&ve Note %s", ""},
        {"abSubMenuFile", "mnuNew", "&Clear Note", ""},
        {"abSubMenuFile", "mnuOpen", "&Import Document...", ""},
        {"abSubMenuFile", "mnuSaveAs", "Save Note %s &As...", ""},
        {"abSubMenuFile", "mnuPrint", "&Print...", ""},
        {"abSubMenuFile", "mnuReturnToVisio", "E&xit", ""},
        {"abSubMenuEdit", "mnuCut", "Cu&t", ""},
        {"abSubMenuEdit", "mnuCopy", "&Copy", ""},
        {"abSubMenuEdit", "mnuPaste", "&Paste", ""},
        {"abSubMenuEdit", "mnuDelete", "&Delete", ""},
        {"abSubMenuEdit", "mnuFind", "&Find...", ""},
        {"abSubMenuEdit", "mnuFindNext", "F&ind Next", ""},
        {"abSubMenuEdit", "mnuReplace", "&Replace...", ""},
        {"abSubMenuEdit", "mnuSelectAll", "Select A&ll", ""},
        {"abSubMenuInsert", "mnuPicture", "&Picture...", ""},
        {"abSubMenuInsert", "mnuTimeAndDate", "&Time and Date", ""},
        {"abSubMenuFormat", "mnuFont", "&Font...", ""},
        {"abSubMenuTools", "mnuSpellCheck", "&Spelling...", ""},
        {"abSubMenuTools", "mnuNotesOverview", "&Notes Overview", ""},
        {"abSubMenuTools", "mnuOptions", "&Options...", ""},
        {"abSubMenuHelp", "mnuHelp", "&Contents", ""},
        {"abSubMenuHelp", "mnuAbout", "&About Jotlet", ""},
        {"abStandardToolbar", "tbNote1", "", "View Note 1"},
        {"abStandardToolbar", "tbNote2", "", "View Note 2"},
        {"abStandardToolbar", "tbNote3", "", "View Note 3"},
        {"abStandardToolbar", "tbSaveCurrentNote", "", "Save Note %s"},
        {"abStandardToolbar", "tbNew", "", "Clear Note"},
        {"abStandardToolbar", "tbOpen", "", "Import Document"},
        {"abStandardToolbar", "tbPrint", "", "Print"},
        {"abStandardToolbar", "tbCut", "", "Cut"},
        {"abStandardToolbar", "tbCopy", "", "Copy"},
        {"abStandardToolbar", "tbPaste", "", "Paste"},
        {"abStandardToolbar", "tbBold", "", "Bold"},
        {"abStandardToolbar", "tbItalic", "", "Italic"},
        {"abStandardToolbar", "tbUnderline", "", "Underline"},
        {"abStandardToolbar", "tbFind", "", "Search"},
        {"abStandardToolbar", "tbLeftJustified", "", "Align Left"},
        {"abStandardToolbar", "tbCenterJustified", "", "Align Center"},
        {"abStandardToolbar", "tbRightJustified", "", "Align Right"},
        {"abStatusBar", "lblStatus", "", "Selected Shape"},
        {"abStatusBar", "lblCapLock", "CAPS", "Caps Lock"},
        {"abStatusBar", "lblNumLock", "NUM", "Num Lock"},
        {"abStatusBar", "lblInsertLock", "INS", "Insert"},
    };
    // clang-format on
    std::set<const Tool*> seen;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.band) + "/" + row.tool);
        // The band is needed for the lookup because mnuHelp exists twice: as the "&Help" title on
        // the menu bar and as "&Contents" in the Help menu.
        const Tool& tool = m_bar.Tool(row.band, row.tool);
        EXPECT_EQ(tool.Caption(), QString::fromUtf8(row.caption));
        EXPECT_EQ(tool.ToolTipText(), QString::fromUtf8(row.tip));
        // Remembers the tool by address rather than by name, which keeps the two mnuHelp tools
        // apart.
        seen.insert(&tool);
    }
    // Every other tool is a separator, with no text at all.
    for (const Tool* tool : AllTools()) {
        // A tool without a row above must be a textless separator, so adding a real tool to the
        // layout fails here until it gets its row.
        if (seen.count(tool) == 0) {
            EXPECT_EQ(tool->Kind(), ToolKind::Separator) << tool->Name().toStdString();
            EXPECT_TRUE(tool->Caption().isEmpty());
            EXPECT_TRUE(tool->ToolTipText().isEmpty());
        }
    }
}

// Access keys need to be unique only within one band, so each menu is checked on its own.
TEST_F(NotesCommandBar, EveryMenuItemHasItsOwnAccessKey) {
    // A key shared by two items of one menu only moves between them; it runs neither.
    for (const auto& band : m_bar.Bands()) {
        if (band->Kind() != BandKind::Popup && band->Kind() != BandKind::MenuBar) {
            continue;
        }
        // Created anew for each band, which lets "&Paste" in Edit and "&Picture..." in Insert both
        // use P.
        std::map<QChar, QString> keys;
        for (const auto& tool : band->Tools()) {
            if (tool->Kind() == ToolKind::Separator) {
                continue;
            }
            const QString& caption = tool->Caption();
            const qsizetype amp = caption.indexOf('&');
            SCOPED_TRACE(band->Name().toStdString() + "/" + caption.toStdString());
            // Guards the at(amp + 1) below: a caption with no ampersand, or with one as its last
            // character, has no key to read.
            ASSERT_TRUE(amp >= 0 && amp + 1 < caption.size());
            // The key is the lower-cased character after the ampersand, so case cannot hide a
            // clash. "&File" gives f and "F&ormat" gives o, which do not collide. emplace keeps
            // the first entry, so on a clash the iterator leads to the earlier caption for the
            // message.
            const auto [it, added] = keys.emplace(caption.at(amp + 1).toLower(), caption);
            EXPECT_TRUE(added) << "same key as " << it->second.toStdString();
        }
    }
}

// Replaces a caption by hand, as if the note number had been filled in, and expects the next
// SetCommandBarTexts to overwrite it.
TEST_F(NotesCommandBar, TextsAreReadAgainAtEveryCall) {
    Tool& save = m_bar.Tool("abSubMenuFile", "mnuSaveCurrentNote");
    save.SetCaption("Sa&ve Note 2");
    window::SetCommandBarTexts(m_bar);
    // The caption returns to the raw string, so a number put into it earlier is lost and has to be
    // filled in again after such a call.
    EXPECT_EQ(save.Caption(), resources::LoadResString(654));
}

// Walks the layout table instead of a list of its own, comparing each tool's picture slots with
// the resource that its entry names.
TEST_F(NotesCommandBar, PicturesInTheirSlots) {
    // Compares pixels by way of QImage. The null test matters because two null images compare
    // equal, so a picture that failed to load on both sides would otherwise pass.
    auto same = [](const QPixmap& a, const QPixmap& b) {
        return !a.isNull() && a.toImage() == b.toImage();
    };
    // Pairs of band and tool name, since a tool name alone is not unique in this bar.
    std::set<std::pair<QString, QString>> pictured;
    for (const window::ToolSpec& entry : window::LayoutTools()) {
        SCOPED_TRACE(std::string(entry.band) + "/" + entry.name);
        const Tool& tool = m_bar.Tool(entry.band, entry.name);
        QPixmap bitmap = resources::LoadResPicture(entry.pictureId);
        for (int slot = 0; slot < platform::PictureSlotCount; ++slot) {
            // All asks for the picture in every slot and First for slot 0 alone; with another
            // value each slot must stay null.
            bool wanted = entry.pictureSlots == window::PictureSlots::All ||
                          (entry.pictureSlots == window::PictureSlots::First && slot == 0);
            if (wanted) {
                EXPECT_TRUE(same(tool.Picture(slot), bitmap)) << "slot " << slot;
                EXPECT_EQ(tool.Picture(slot).size(), QSize(16, 16));
            } else {
                EXPECT_TRUE(tool.Picture(slot).isNull()) << "slot " << slot;
            }
        }
        // An id of 0 keeps the entry out of the set that the picture order is compared with.
        if (entry.pictureId != 0) {
            pictured.insert({entry.band, entry.name});
        }
    }
    // The picture order names each pictured tool once.
    std::set<std::pair<QString, QString>> ordered;
    for (const window::ToolRef& ref : window::PictureOrder()) {
        // insert reports false for a pair already present, which exposes a repeated entry that the
        // set comparison below could not show.
        EXPECT_TRUE(ordered.insert({ref.band, ref.name}).second) << ref.name;
    }
    // Equality catches both a pictured tool left out of the order and an ordered tool without a
    // picture.
    EXPECT_EQ(ordered, pictured);

    // Tools that have no picture, although some have twins with one.
    for (const char* name : {"mnuNew", "mnuOpen", "mnuReturnToVisio", "mnuNote1"}) {
        EXPECT_TRUE(m_bar.Tool("abSubMenuFile", name).Icon().isNull()) << name;
    }
    EXPECT_TRUE(m_bar.Tool("abSubMenuEdit", "mnuFindNext").Icon().isNull());
    // The toolbar twin of mnuNew does have an icon, so pictures belong to the single tool and not
    // to the command that both run.
    EXPECT_FALSE(m_bar.Tool("abStandardToolbar", "tbNew").Icon().isNull());
    EXPECT_TRUE(
        same(m_bar.Tool("abSubMenuHelp", "mnuHelp").Picture(0), resources::LoadResPicture(148)));
}

TEST_F(NotesCommandBar, ExitAndItsSeparatorWaitForTheWindowToShow) {
    for (const Tool* tool : AllTools()) {
        // These two tools start hidden, and the rest must start visible. Hiding is separate from
        // enabling: the hidden pair is still expected to be enabled and unchecked.
        bool hidden = tool->Name() == "mnuFileSeperator3" || tool->Name() == "mnuReturnToVisio";
        EXPECT_EQ(tool->Visible(), !hidden) << tool->Name().toStdString();
        EXPECT_TRUE(tool->Enabled());
        EXPECT_FALSE(tool->Checked());
    }
}

// One call to ShowNoteIndicator changes two tools: the menu item's caption gains or loses " *",
// and the toolbar button changes its picture.
TEST_F(NotesCommandBar, NoteIndicators) {
    struct Case {
        std::int16_t note;
        bool holdsText;
        const char* caption;
        int picture;
    };
    // Picture ids run as 102 + note, plus 3 when the note holds text: note 2 gives 104 when empty
    // and 102 + 2 + 3 = 107 with text.
    const Case cases[] = {
        {1, false, "Note &1", 103},  {2, false, "Note &2", 104},  {3, false, "Note &3", 105},
        {1, true, "Note &1 *", 106}, {2, true, "Note &2 *", 107}, {3, true, "Note &3 *", 108},
    };
    // Set before the loop so that the check after it can show that six indicator updates left the
    // mark alone.
    m_bar.Tool("abStandardToolbar", "tbNote2").SetChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        window::ShowNoteIndicator(m_bar, c.note, c.holdsText);
        const Tool& item = m_bar.Tool("abSubMenuFile", window::NoteMenuToolName(c.note));
        const Tool& button = m_bar.Tool("abStandardToolbar", window::NoteToolbarToolName(c.note));
        EXPECT_EQ(item.Caption(), c.caption);
        QImage expected = resources::LoadResPicture(c.picture).toImage();
        // The button shows the same picture in each slot, so its look does not depend on which
        // slot is drawn.
        for (int slot = 0; slot < platform::PictureSlotCount; ++slot) {
            EXPECT_EQ(button.Picture(slot).toImage(), expected) << "slot " << slot;
        }
        // Each tool carries its own kind of mark only: the menu item gets no picture and the
        // button no caption.
        EXPECT_TRUE(item.Picture(0).isNull());
        EXPECT_TRUE(button.Caption().isEmpty());
    }
    // Check marks are not the indicators' business; other notes keep theirs.
    EXPECT_TRUE(m_bar.Tool("abStandardToolbar", "tbNote2").Checked());
    // Clears note 1 after the loop left all three starred; note 3 must keep its star.
    window::ShowNoteIndicator(m_bar, 1, false);
    EXPECT_EQ(m_bar.Tool("abSubMenuFile", "mnuNote3").Caption(), "Note &3 *");

    // Valid notes are 1 to 3. The values just outside, 0 and 4, and a negative one must raise an
    // error.
    for (std::int16_t bad : {0, 4, -1}) {
        EXPECT_THROW(window::ShowNoteIndicator(m_bar, bad, true), base::RuntimeError);
    }
}

// Records which command procedure ran; can be told to fail.
class RecordingTarget : public window::ICommandTarget {
  public:
    // Grows in call order over the life of the target, so a test that reuses one target has to
    // clear it between checks.
    std::vector<std::string> calls;
    // An empty function means success. Otherwise it is called after recording and may throw
    // anything, including values not derived from std::exception.
    std::function<void()> failWith;

    // Records first and fails afterwards, so a command that throws still leaves its name in calls.
    void Run(std::string name) {
        calls.push_back(std::move(name));
        if (failWith) {
            failWith();
        }
    }
    // Adds the note number to the recorded text, so that a wrong note is told apart from the right
    // one: note 2 becomes "ButtonNoteClicked 2".
    void ButtonNoteClicked(std::int16_t& note) override {
        Run("ButtonNoteClicked " + std::to_string(note));
    }
    // This and the overrides below record their own method name, so the expected strings must
    // match the interface's spelling exactly.
    void ButtonSaveNoteClick() override { Run("ButtonSaveNoteClick"); }
    void ButtonNewClicked() override { Run("ButtonNewClicked"); }
    void ButtonOpenClicked() override { Run("ButtonOpenClicked"); }
    void ButtonPrintClicked() override { Run("ButtonPrintClicked"); }
    void ButtonCutClick() override { Run("ButtonCutClick"); }
    void ButtonCopyClick() override { Run("ButtonCopyClick"); }
    void ButtonPasteClicked() override { Run("ButtonPasteClicked"); }
    void ButtonBoldClick() override { Run("ButtonBoldClick"); }
    void ButtonItalicClick() override { Run("ButtonItalicClick"); }
    void ButtonUnderlineClick() override { Run("ButtonUnderlineClick"); }
    void ButtonFindClick() override { Run("ButtonFindClick"); }
    void ButtonLeftJustifiedClick() override { Run("ButtonLeftJustifiedClick"); }
    void ButtonCenterJustifiedClick() override { Run("ButtonCenterJustifiedClick"); }
    void ButtonRightJustifiedClick() override { Run("ButtonRightJustifiedClick"); }
    void ButtonSaveAsClick() override { Run("ButtonSaveAsClick"); }
    void ButtonReturnToVisioClick() override { Run("ButtonReturnToVisioClick"); }
    void ButtonDelete() override { Run("ButtonDelete"); }
    void ButtonFindNextClick() override { Run("ButtonFindNextClick"); }
    void ButtonReplaceClick() override { Run("ButtonReplaceClick"); }
    void ButtonSelectAllClick() override { Run("ButtonSelectAllClick"); }
    void ButtonPictureClicked() override { Run("ButtonPictureClicked"); }
    void ButtonTimeDateClick() override { Run("ButtonTimeDateClick"); }
    void ButtonFontClick() override { Run("ButtonFontClick"); }
    void ButtonSpellCheckerClick() override { Run("ButtonSpellCheckerClick"); }
    void ButtonOptionsClicked() override { Run("ButtonOptionsClicked"); }
    void ButtonContentsClick() override { Run("ButtonContentsClick"); }
    void ButtonAboutClick() override { Run("ButtonAboutClick"); }
    void ButtonNotesOverviewClick() override { Run("ButtonNotesOverviewClick"); }
};

// Holds copies of what a reporter receives, because the error arrives by reference and may be gone
// once the callback returns.
struct Reported {
    QString module;
    QString procedure;
    std::int32_t number;
    std::string description;
};

TEST_F(NotesCommandBar, EveryToolReachesItsCommand) {
    // Keyed by tool name without the band, in line with CommandForToolName, which is given nothing
    // but a name. Toolbar and menu twins such as tbCut and mnuCut must lead to the same command.
    const std::map<std::string, std::string> commands = {
        {"tbNote1", "ButtonNoteClicked 1"},
        {"mnuNote1", "ButtonNoteClicked 1"},
        {"tbNote2", "ButtonNoteClicked 2"},
        {"mnuNote2", "ButtonNoteClicked 2"},
        {"tbNote3", "ButtonNoteClicked 3"},
        {"mnuNote3", "ButtonNoteClicked 3"},
        {"tbSaveCurrentNote", "ButtonSaveNoteClick"},
        {"mnuSaveCurrentNote", "ButtonSaveNoteClick"},
        {"tbNew", "ButtonNewClicked"},
        {"mnuNew", "ButtonNewClicked"},
        {"tbOpen", "ButtonOpenClicked"},
        {"mnuOpen", "ButtonOpenClicked"},
        {"tbPrint", "ButtonPrintClicked"},
        {"mnuPrint", "ButtonPrintClicked"},
        {"tbCut", "ButtonCutClick"},
        {"mnuCut", "ButtonCutClick"},
        {"tbCopy", "ButtonCopyClick"},
        {"mnuCopy", "ButtonCopyClick"},
        {"tbPaste", "ButtonPasteClicked"},
        {"mnuPaste", "ButtonPasteClicked"},
        {"tbBold", "ButtonBoldClick"},
        {"tbItalic", "ButtonItalicClick"},
        {"tbUnderline", "ButtonUnderlineClick"},
        {"tbFind", "ButtonFindClick"},
        {"mnuFind", "ButtonFindClick"},
        {"tbLeftJustified", "ButtonLeftJustifiedClick"},
        {"tbCenterJustified", "ButtonCenterJustifiedClick"},
        {"tbRightJustified", "ButtonRightJustifiedClick"},
        {"mnuSaveAs", "ButtonSaveAsClick"},
        {"mnuReturnToVisio", "ButtonReturnToVisioClick"},
        {"mnuDelete", "ButtonDelete"},
        {"mnuFindNext", "ButtonFindNextClick"},
        {"mnuReplace", "ButtonReplaceClick"},
        {"mnuSelectAll", "ButtonSelectAllClick"},
        {"mnuPicture", "ButtonPictureClicked"},
        {"mnuTimeAndDate", "ButtonTimeDateClick"},
        {"mnuFont", "ButtonFontClick"},
        {"mnuSpellCheck", "ButtonSpellCheckerClick"},
        {"mnuOptions", "ButtonOptionsClicked"},
        {"mnuHelp", "ButtonContentsClick"},  // the Help title and the Contents item
        {"mnuAbout", "ButtonAboutClick"},
        {"mnuNotesOverview", "ButtonNotesOverviewClick"},
    };
    std::vector<Reported> reports;
    auto report = [&](const QString& m, const QString& p, const base::RuntimeError& e) {
        reports.push_back({m, p, e.Number(), e.Description()});
    };
    for (const Tool* tool : AllTools()) {
        std::string name = tool->Name().toStdString();
        SCOPED_TRACE(tool->Band().Name().toStdString() + "/" + name);
        // A new target for each tool, so calls holds the result of that one click.
        RecordingTarget target;
        // Calls the dispatcher directly, without a binder, so even mnuReturnToVisio, which is
        // hidden at this point, is expected to run its command.
        window::DispatchToolClick(*tool, target, report);
        auto it = commands.find(name);
        if (it == commands.end()) {
            // Titles, separators and status panes do nothing.
            EXPECT_TRUE(target.calls.empty());
        } else {
            // Comparing the whole vector also rejects a command that runs twice or brings a second
            // one with it.
            EXPECT_EQ(target.calls, std::vector<std::string>{it->second});
        }
    }
    EXPECT_TRUE(reports.empty());
    // Names are matched exactly: other letter case, a trailing space or an empty name gives None
    // rather than a near match or an error.
    EXPECT_EQ(window::CommandForToolName(u"TBNOTE1"), window::Command::None);
    EXPECT_EQ(window::CommandForToolName(u"tbNote1 "), window::Command::None);
    EXPECT_EQ(window::CommandForToolName(u""), window::Command::None);
}

// Sends failures through the whole chain: a QAction is triggered, the bar raises ToolClick, the
// dispatcher runs the command, and the exception has to end in a report instead of escaping into
// Qt.
TEST_F(NotesCommandBar, FailingCommandIsReportedAndTheWindowStaysUsable) {
    // The window's wiring: the form hosts the bar, clicks go to the dispatcher.
    QWidget form;
    form.resize(493, 216);
    platform::CommandBarBinder binder(m_bar, form);
    RecordingTarget target;
    std::vector<Reported> reports;
    // The connection has no receiver object, so it lasts as long as the bar. Its lambda refers to
    // target and reports by reference, so no click may be raised after this test body ends.
    QObject::connect(&m_bar, &CommandBar::ToolClick, [&](Tool& tool) {
        window::DispatchToolClick(
            tool, target, [&](const QString& m, const QString& p, const base::RuntimeError& e) {
                reports.push_back({m, p, e.Number(), e.Description()});
            });
    });
    // Pairs something to throw with the number and description that must be reported for it.
    struct Case {
        std::function<void()> fail;
        std::int32_t number;
        std::string description;
    };
    // A RuntimeError keeps its number and text. Other standard exceptions give 51 with their
    // what() text, and a thrown int gives 51 with "Unknown error". bad_alloc must give 7, so it
    // has to be told apart from its base std::exception, or it would be reported as 51.
    const Case cases[] = {
        {[] {
             throw base::RuntimeError{hostapi::HostError::ObjectDeleted, "Shape deleted"};
         },
         hostapi::HostError::ObjectDeleted, "Shape deleted"},
        {[] { throw std::runtime_error("broken"); }, 51, "broken"},
        {[] { throw std::bad_alloc(); }, 7, "Out of memory"},
        {[] { throw 42; }, 51, "Unknown error"},
    };
    QAction* save = binder.Action("abStandardToolbar", "tbSaveCurrentNote");
    ASSERT_NE(save, nullptr);
    for (const Case& c : cases) {
        // Emptied for each case, so the size check below proves one report per failure.
        reports.clear();
        target.failWith = c.fail;
        save->trigger();
        // Stops here when nothing was reported, since the lines below read element 0.
        ASSERT_EQ(reports.size(), 1u);
        // Module and procedure name the click handler, whatever kind of exception the command
        // threw.
        EXPECT_EQ(reports[0].module, "frmJotNotesMain");
        EXPECT_EQ(reports[0].procedure, "abUIControl_ToolClick");
        EXPECT_EQ(reports[0].number, c.number);
        EXPECT_EQ(reports[0].description, c.description);
    }
    // Both need resetting: the failing runs recorded their names too, and the next check expects a
    // single entry.
    target.failWith = nullptr;
    target.calls.clear();
    // A different command must still run after four failures in a row, which shows that no failure
    // blocks later clicks.
    binder.Action("abSubMenuEdit", "mnuCut")->trigger();
    EXPECT_EQ(target.calls, std::vector<std::string>{"ButtonCutClick"});
    EXPECT_TRUE(save->isEnabled());
}

// Covers the call without a reporter argument, where the dispatcher must show the error in a
// message box by itself.
TEST_F(NotesCommandBar, UnreportedFailureGoesToTheErrorReport) {
    platform::ScriptedMessageBoxService boxes;
    // Must exist before the click, so the box is captured for inspection. Declared after boxes, it
    // is destroyed first and does not outlast the service it refers to.
    platform::ScopedMessageBoxOverride useBoxes(boxes);
    modGlobalConstants::g_sAppTitle = QStringLiteral("Jotlet");
    RecordingTarget target;
    target.failWith = [] { throw base::RuntimeError{1004, "No printer"}; };
    window::DispatchToolClick(m_bar.Tool("abSubMenuFile", "mnuPrint"), target);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The text joins module and procedure with a dot and separates its three lines with CR LF; a
    // plain newline would fail this comparison.
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Problem in frmJotNotesMain.abUIControl_ToolClick\r\n"
                             "Error Number: 1004\r\n"
                             "Error Description: No printer"));
    // The title is a global, so it is emptied again for tests that run later in the same process.
    modGlobalConstants::g_sAppTitle.clear();
}

// The enabled state of every tool in the three window states.
TEST_F(NotesCommandBar, EnablingGroupsGiveTheThreeStates) {
    enum class State { NoShape, EmptyNote, NoteWithText };
    // The order of calls matters. The menu group contains the five text items, so the text group
    // must be set after it. For EmptyNote, the menu call turns mnuFind on and the text call turns
    // it off; reversed, it would stay on. Without a shape the menu call has already disabled the
    // text items, so no text call is needed.
    auto enter = [&](State s) {
        bool shape = s != State::NoShape;
        window::SetToolbarGroupEnabled(m_bar, shape);
        window::SetMenuGroupEnabled(m_bar, shape);
        if (shape) {
            window::SetTextGroupEnabled(m_bar, s == State::NoteWithText);
        }
    };
    const std::set<std::string> textGroup = {"mnuFind", "mnuFindNext", "mnuReplace", "mnuSelectAll",
                                             "mnuSpellCheck"};
    // The fifteen menu items that depend on a shape alone. The five text items belong to the real
    // menu group too, but are listed apart because they need text as well.
    const std::set<std::string> menuGroup = {
        "mnuNote1",   "mnuNote2",       "mnuNote3",  "mnuSaveCurrentNote",
        "mnuNew",     "mnuOpen",        "mnuSaveAs", "mnuPrint",
        "mnuCut",     "mnuCopy",        "mnuPaste",  "mnuDelete",
        "mnuPicture", "mnuTimeAndDate", "mnuFont"};
    // Works from the names above and not from MenuGroup or TextGroup, so a mistake in those lists
    // cannot confirm itself. The whole toolbar follows the shape, so tbFind is enabled for an
    // empty note while mnuFind is not.
    auto expected = [&](const Tool& tool, State s) {
        std::string name = tool.Name().toStdString();
        if (tool.Band().Name() == "abStandardToolbar" || menuGroup.count(name) != 0) {
            return s != State::NoShape;
        }
        if (textGroup.count(name) != 0) {
            return s == State::NoteWithText;
        }
        return true;  // titles, Exit, Options, Contents, About, status panes
    };

    QWidget form;
    platform::CommandBarBinder binder(m_bar, form);
    // Text, then no shape: the text items end disabled through the menu group.
    for (State s : {State::NoteWithText, State::NoShape, State::EmptyNote, State::NoteWithText,
                    State::EmptyNote}) {
        // EmptyNote is entered once from NoShape and once from NoteWithText, and must give the
        // same result: the state may not depend on the one before it.
        enter(s);
        for (const Tool* tool : AllTools()) {
            SCOPED_TRACE(tool->Band().Name().toStdString() + "/" + tool->Name().toStdString() +
                         " state " + std::to_string(static_cast<int>(s)));
            EXPECT_EQ(tool->Enabled(), expected(*tool, s));
            // A hidden action reads as disabled whatever it was told.
            if (QAction* a = binder.Action(tool->Band().Name(), tool->Name());
                a != nullptr && tool->Kind() != ToolKind::Separator && tool->Visible()) {
                // Compared only where a visible, non-separator tool has an action; for the rest
                // the check on the tool itself has to do.
                EXPECT_EQ(a->isEnabled(), tool->Enabled());
            }
        }
    }
    // The fifteen shape items plus the five text items give 20, which confirms that the two groups
    // overlap.
    EXPECT_EQ(window::MenuGroup().size(), 20u);
    EXPECT_EQ(window::TextGroup().size(), 5u);
}

// Uses a bare bar instead of the fixture, with only two of the tools that the menu group needs, so
// the lookup fails partway through the group.
TEST(NotesCommandBarEnabling, MissingToolStopsTheGroupThere) {
    CommandBar bar;
    auto& file = bar.AddBand("abSubMenuFile", BandKind::Popup, DockPosition::None);
    // The reference is still read after another tool is added and after the failed call, so adding
    // tools must not move existing ones.
    Tool& note1 = file.AddTool("mnuNote1", ToolKind::Button);
    Tool& note2 = file.AddTool("mnuNote2", ToolKind::Button);
    try {
        window::SetMenuGroupEnabled(bar, false);
        ADD_FAILURE() << "no error";
    } catch (const base::RuntimeError& e) {
        EXPECT_EQ(e.Number(), platform::CommandBarError::NoSuchItem);
    }
    // Both tools were disabled before the error and stay so: the group is applied in order and not
    // rolled back on failure.
    EXPECT_FALSE(note1.Enabled());
    EXPECT_FALSE(note2.Enabled());
    // Here the whole toolbar band is absent, and that must raise an error as well rather than be
    // ignored.
    EXPECT_THROW(window::SetToolbarGroupEnabled(bar, false), base::RuntimeError);
}

// Checks real widget geometry, so the form has to be shown and its events processed before
// anything is measured.
TEST_F(NotesCommandBar, EditorFillsTheFormBetweenToolbarAndStatusBar) {
    QWidget top;
    auto* form = new QWidget(&top);
    // The window's designed client area, 7395 x 3240 twips at 96 dots per inch.
    form->resize(493, 216);
    // Declared after top, which owns the form as its child, so the binder is destroyed while the
    // form still exists.
    platform::CommandBarBinder binder(m_bar, *form);
    auto* editor = new QTextEdit(form);
    // The sizing mode and the control are set before RecalcLayout, so that the layout pass already
    // knows which widget to stretch.
    m_bar.SetClientAreaSizing(platform::ClientAreaSizing::FillClientArea);
    m_bar.SetClientAreaControl(editor);
    m_bar.RecalcLayout();
    top.show();
    // Lets pending layout and resize events run; read earlier, the geometry could still be that of
    // the unshown widgets.
    QApplication::processEvents();

    QToolBar* toolBar = binder.ToolBar("abStandardToolbar");
    QStatusBar* statusBar = binder.StatusBar("abStatusBar");
    ASSERT_NE(toolBar, nullptr);
    ASSERT_NE(statusBar, nullptr);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A toolbar with top 20
    // and height 26 has bottom 45, so the editor must start at row 46, without gap or overlap.
    EXPECT_EQ(editor->geometry().top(), toolBar->geometry().bottom() + 1);
    EXPECT_EQ(editor->geometry().bottom() + 1, statusBar->geometry().top());
    // The full width of the form: a twip is 1/1440 inch, so at 96 dots per inch 15 twips make a
    // pixel and 7395 / 15 = 493.
    EXPECT_EQ(editor->width(), 493);
    EXPECT_EQ(binder.MenuBar("abMenuBar")->actions().size(), 6);
    // Separators count as actions: 17 buttons and 6 separators make 23.
    EXPECT_EQ(toolBar->actions().size(), 23);
    // Four panes; the shape pane takes the free width.
    QWidget* status = binder.ToolWidget("abStatusBar", "lblStatus");
    QWidget* caps = binder.ToolWidget("abStatusBar", "lblCapLock");
    ASSERT_NE(status, nullptr);
    ASSERT_NE(caps, nullptr);
    EXPECT_GT(status->width(), caps->width());

    // No RecalcLayout this time: the editor must follow a resize of the form through the binder
    // alone.
    form->resize(700, 400);
    QApplication::processEvents();
    EXPECT_EQ(editor->geometry(), binder.ClientArea());
    EXPECT_EQ(editor->width(), 700);
}

}  // namespace

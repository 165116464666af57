/*
 * Edits the notes of a Visio shape: binds to one shape, loads one numbered note into a rich text
 * pane and writes the pane back to the selection. RefreshForm rebinds and ButtonNoteClicked
 * switches numbers; both record the stored note in m_shownNote, and ShapeChanged later leads to a
 * comparison with that record to notice changes made elsewhere. The controller behind m_app, not
 * this window, holds the flag for unsaved typing. A save pumps events so that the window can
 * paint, so m_saving marks that stretch and a full refresh arriving in it waits until the save
 * ends. InitializeFormForDisplay sets m_app and has to come before the commands that use it.
 */
#include "window/frmJotNotesMain.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTextEdit>
#include <QTimer>

#include <array>

#include "about/frmAbout.h"
#include "files/NoteFileCommands.h"
#include "find/frmFindReplace.h"
#include "hostapi/HostError.h"
#include "notes/cells/NoteCells.h"
#include "notes/cells/modTarnLib32API.h"
#include "notes/modGeneral.h"
#include "platform/commandbar/CommandBar.h"
#include "platform/commandbar/CommandBarBinder.h"
#include "platform/editor/RichTextBox.h"
#include "platform/fontdialog/FontDialog.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/pointer/MousePointer.h"
#include "platform/pump/EventPump.h"
#include "platform/spell/SpellMarks.h"
#include "platform/window/WindowRegistry.h"
#include "resources/ResourceImages.h"
#include "resources/StringTable.h"
#include "settings/OptionSettings.h"
#include "settings/frmOptions.h"
#include "spell/SpellCheckCommand.h"
#include "support/modErrorHandling.h"
#include "support/modGlobalConstants.h"
#include "support/modHtmlHelpFunctions.h"
#include "support/modSetIcons.h"
#include "window/CommandBarLayout.h"
#include "window/CommandEnabling.h"

namespace window {

using modErrorHandling::IgnoringErrors;
using modErrorHandling::Trapped;
using modGlobalConstants::g_sAppTitle;
using modTarnLib32API::ReplaceResourcePlaceHolderVBWrap;

namespace {

constexpr const char* kStatusBar = "abStatusBar";
constexpr const char* kToolbar = "abStandardToolbar";
constexpr const char* kFileMenu = "abSubMenuFile";
constexpr int kYesNoQuestion = platform::MsgBoxStyle::vbYesNo | platform::MsgBoxStyle::vbQuestion;

// Serves captions and tool names alike: note 2 gives "2", and with it names such as mnuNote2 and
// tbNote2.
QString Digit(std::int16_t note) {
    return QString::number(note);
}

// Fills %s with the note number. Another placeholder in the string, such as %n in
// KeepTypingOverChangedNote, is left for a second replacement by the caller.
QString WithNumber(int stringId, std::int16_t note) {
    return ReplaceResourcePlaceHolderVBWrap(resources::LoadResString(stringId), Digit(note), "%s",
                                            true);
}

// Works at 15 twips to a pixel, which is 96 dpi. Adding 7 before the division rounds to the
// nearest pixel for sizes from 0 up: 22 twips give 29 / 15 = 1, 23 give 30 / 15 = 2.
int TwipsToPixels(int twips) {
    return (twips + 7) / 15;
}

// Finds out by reading the name, since a shape object can still be held after its shape has left
// the drawing. A RuntimeError from that read, whatever its cause, counts as gone.
bool ShapeIsGone(hostapi::IShape& shape) {
    try {
        (void)shape.Name();
        return false;
    } catch (const base::RuntimeError&) {
        return true;
    }
}

// The shapes of a selection that are still there, in selection order.
class RemainingShapes final : public hostapi::ISelection {
  public:
    // Takes a snapshot: null entries and shapes that no longer answer are left out now, but one
    // that goes later stays in the list. The shared pointers keep the objects alive independently
    // of the selection they came from.
    explicit RemainingShapes(hostapi::ISelection& selection) {
        for (const std::shared_ptr<hostapi::IShape>& shape : selection) {
            if (shape && !ShapeIsGone(*shape)) {
                m_shapes.push_back(shape);
            }
        }
    }
    std::int32_t Count() override { return static_cast<std::int32_t>(m_shapes.size()); }
    // The index starts at 1, as in the host's own selections. With two shapes left, Item(1) is
    // m_shapes[0] and Item(2) is m_shapes[1], while 0 and 3 throw OutOfRange.
    std::shared_ptr<hostapi::IShape> Item(std::int32_t index) override {
        if (index < 1 || index > Count()) {
            throw base::RuntimeError(hostapi::HostError::OutOfRange, "No such selected shape.");
        }
        return m_shapes[static_cast<std::size_t>(index - 1)];
    }
    // The list is fixed when the object is built, so an iteration mode has nothing to act on here.
    void SetIterationMode(std::int32_t) override {}

  private:
    std::vector<std::shared_ptr<hostapi::IShape>> m_shapes;
};

}  // namespace

// The order counts: the binder needs the finished bar, the spelling marks need the editor, and the
// closing call to UpdateKeyStateIndicators needs both. No controller is known yet, so nothing here
// may use m_app.
frmJotNotesMain::frmJotNotesMain(QWidget* parent) : QWidget(parent) {
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    abUIControl = new platform::CommandBar(this);
    window::BuildCommandBar(*abUIControl);
    txtCurrentNote = new platform::RichTextBox(this);
    // The pane's keystroke handling swallows Ctrl+Z and Ctrl+Shift+Z: the
    // menu's undo and redo work by click only and promise no key.
    txtCurrentNote->SetUndoKeysInMenu(false);
    m_binder = new platform::CommandBarBinder(*abUIControl, *this);
    connect(abUIControl, &platform::CommandBar::ToolClick, this,
            [this](platform::Tool& tool) { abUIControl_ToolClick(tool); });
    connect(txtCurrentNote, &platform::RichTextBox::Change, this,
            [this] { txtCurrentNote_Change(); });
    connect(txtCurrentNote, &platform::RichTextBox::SelChange, this,
            [this] { txtCurrentNote_SelChange(); });
    // Key events go to the widget that has the focus, so eventFilter is installed on the inner
    // editor and not on the RichTextBox around it.
    txtCurrentNote->Editor()->installEventFilter(this);
    m_spellMarks = new platform::SpellMarks(*txtCurrentNote);
    abUIControl->SetClientAreaControl(txtCurrentNote);
    // The designed client area, plus the bars above and below it.
    const QRect client = m_binder->ClientArea();
    // Height taken by the bars: a window 480 high with a client area of 430 gives 50, which is
    // added to the designed height. A negative difference counts as 0.
    const int chrome = height() - client.height();
    resize(TwipsToPixels(kClientWidthTwips),
           TwipsToPixels(kClientHeightTwips) + std::max(0, chrome));
    // Caps Lock and Num Lock can change while another program has the keyboard, with no event
    // reaching the editor, so their state is also polled twice a second. A hidden window skips the
    // work.
    m_keyStateTimer = new QTimer(this);
    m_keyStateTimer->setInterval(500);
    connect(m_keyStateTimer, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            UpdateKeyStateIndicators();
        }
    });
    m_keyStateTimer->start();
    UpdateKeyStateIndicators();
}

// An indicator is lit by enabling its label and dimmed by disabling it. Comparing first keeps the
// regular polling from touching labels whose state has not changed.
void frmJotNotesMain::UpdateKeyStateIndicators() {
    platform::IKeyboardService& keys = platform::Keyboard();
    const std::pair<const char*, bool> states[] = {
        {"lblCapLock", keys.IsKeyToggled(platform::VK_CAPITAL)},
        {"lblNumLock", keys.IsKeyToggled(platform::VK_NUMLOCK)},
        {"lblInsertLock", txtCurrentNote->OverwriteMode()},
    };
    for (const auto& [name, on] : states) {
        platform::Tool& label = FindTool("abStatusBar", QString::fromLatin1(name));
        if (label.Enabled() != on) {
            label.SetEnabled(on);
        }
    }
}

frmJotNotesMain::~frmJotNotesMain() {
    // The destructor body runs before the members are destroyed, so the shape is let go while the
    // rest of the window is still whole.
    m_ovShape.reset();
}

platform::Tool& frmJotNotesMain::FindTool(const char* band, const QString& tool) const {
    return abUIControl->Tool(band, tool);
}

// Owner for the message boxes: Visio's window, or 0 as long as no controller or no application is
// there.
hostapi::WindowHandle frmJotNotesMain::OwnerHandle() const {
    if (m_app && m_app->VisioApplication()) {
        return m_app->VisioApplication()->WindowHandle32();
    }
    return 0;
}

// Lets pending messages run so that a new caption or pointer is seen before slow work starts.
// Other handlers can run inside this call, among them a selection change that ends in RefreshForm,
// so callers must allow for state changing across it.
void frmJotNotesMain::Pump() {
    platform::EventPump().ProcessPendingMessages();
}

// --- lifecycle ------------------------------------------------------------

void frmJotNotesMain::InitializeFormForDisplay(window::INotesController* oJotletApp,
                                               std::shared_ptr<hostapi::IDocument> ovDocument,
                                               std::shared_ptr<hostapi::ISelection> ovSelection,
                                               bool bShowFormAsFlyOut) {
    // m_app is set before RefreshForm, which uses it, and Display comes last so that the window
    // appears already filled. No shape is passed on, so the first one of the selection gets bound;
    // a null selection leads to the "no shape" state.
    Trapped("frmJotNotesMain", "InitializeFormForDisplay", [&] {
        m_showAsFlyOut = bShowFormAsFlyOut;
        m_app = oJotletApp;
        m_ovDocument = std::move(ovDocument);
        SetCommandBarTexts();
        SetCommandBarPictures();
        m_mainDictionary = spell::MainDictionaryPath();
        m_spellMarks->SetDictionaryFiles(m_mainDictionary, spell::CustomDictionaryPath());
        m_spellMarks->SetEnabled(settings::MarkSpellingAsYouType());
        RefreshForm(nullptr, ovSelection, false);
        // When the controller reports a notes window already open for the active document, this
        // one is filled but not displayed from here.
        if (!m_app->IsNotesWindowAlreadyOpen(m_app->VisioApplication()->ActiveDocument())) {
            Display();
        }
    });
}

void frmJotNotesMain::Display() {
    Trapped("frmJotNotesMain", "Display", [&] {
        FindTool(kFileMenu, "mnuFileSeperator3").SetVisible(true);
        FindTool(kFileMenu, "mnuReturnToVisio").SetVisible(true);
        if (!m_showAsFlyOut) {
            setWindowFlag(Qt::Window, true);
            setWindowTitle(g_sAppTitle);
            show();
        } else {
            // The fly-out case hands this widget to the controller and keeps the returned pane,
            // which CloseTheForm needs to close it again.
            m_flyOut = m_app->ShowFormAsFlyout(m_ovDocument, this);
        }
        // Set after the window is shown or placed in its fly-out, so that the layout is worked out
        // for its final surroundings.
        abUIControl->SetClientAreaSizing(platform::ClientAreaSizing::FillClientArea);
        abUIControl->SetClientAreaControl(txtCurrentNote);
        abUIControl->RecalcLayout();
    });
}

// A window of its own is merely hidden and keeps its state; a fly-out has its pane closed. Unsaved
// typing is not looked at here, so a caller has to settle that first.
void frmJotNotesMain::CloseTheForm() {
    Trapped("frmJotNotesMain", "CloseTheForm", [&] {
        if (!m_showAsFlyOut) {
            hide();
            return;
        }
        if (m_flyOut) {
            // Moving the pointer out empties m_flyOut before the pane closes, so a second
            // CloseTheForm arriving during CloseWindow finds nothing left to do. The local
            // variable then destroys the pane at the end of the block.
            std::unique_ptr<window::INotesPane> flyOut = std::move(m_flyOut);
            flyOut->CloseWindow();
        }
    });
}

void frmJotNotesMain::ButtonReturnToVisioClick() {
    // Passes the request on to the controller; this window neither saves nor closes itself here.
    m_app->SetDoWeNeedToShutDown(true);
}

// --- command bar ------------------------------------------------------------

void frmJotNotesMain::SetCommandBarTexts() {
    setWindowTitle(g_sAppTitle);
    window::SetCommandBarTexts(*abUIControl);
}

void frmJotNotesMain::SetCommandBarPictures() {
    window::SetCommandBarPictures(*abUIControl);
    modSetIcons::SetIcon(this, "IDI_ICON1", true);
}

void frmJotNotesMain::abUIControl_ToolClick(platform::Tool& tool) {
    window::DispatchToolClick(tool, *this);
}

void frmJotNotesMain::EnableToolbar(bool enabled) {
    Trapped("frmJotNotesMain", "EnableToolbar",
            [&] { window::SetToolbarGroupEnabled(*abUIControl, enabled); });
}

void frmJotNotesMain::EnableMenu(bool enabled) {
    Trapped("frmJotNotesMain", "EnableMenu",
            [&] { window::SetMenuGroupEnabled(*abUIControl, enabled); });
}

// Despite the name, true stands for a note that has text: callers pass the negated isEmpty() of
// the pane.
void frmJotNotesMain::SetUIForNoText(bool enabled) {
    Trapped("frmJotNotesMain", "SetUIForNoText",
            [&] { window::SetTextGroupEnabled(*abUIControl, enabled); });
}

// These captions carry the note number, so this has to be called whenever m_currentNote takes a
// new value, as RefreshForm and ButtonNoteClicked do.
void frmJotNotesMain::SetSaveCaptions(std::int16_t note) {
    FindTool(kFileMenu, "mnuSaveCurrentNote").SetCaption(WithNumber(654, note));
    FindTool(kFileMenu, "mnuSaveAs").SetCaption(WithNumber(657, note));
    FindTool(kToolbar, "tbSaveCurrentNote").SetToolTipText(WithNumber(1004, note));
}

// A note has a menu item and a toolbar button, and both have to show the same state.
void frmJotNotesMain::SetCheckMarksOfNote(std::int16_t note, bool checked) {
    FindTool(kFileMenu, "mnuNote" + Digit(note)).SetChecked(checked);
    FindTool(kToolbar, "tbNote" + Digit(note)).SetChecked(checked);
}

// --- binding ------------------------------------------------------------------

void frmJotNotesMain::RefreshForm(std::shared_ptr<hostapi::IShape> ovShape,
                                  std::shared_ptr<hostapi::ISelection> ovSelection,
                                  bool bShapeChangedOnly) {
    if (m_saving && !bShapeChangedOnly) {
        // Something ran inside the save's pauses for painting: rebinding now
        // would let the save write the newly loaded note into the new
        // selection. The refresh runs when the save is done.
        m_refreshPending = true;
        // A later refresh during the same save overwrites these, so the newest request is the one
        // carried out.
        m_pendingShape = std::move(ovShape);
        m_pendingSelection = std::move(ovSelection);
        return;
    }
    Trapped("frmJotNotesMain", "RefreshForm", [&] {
        // 0 means that no note was chosen yet, so the first refresh starts with note 1. Later ones
        // keep the number in use, and moving to another shape while on note 3 shows that shape's
        // note 3.
        if (m_currentNote == 0) {
            m_currentNote = 1;
        }
        if (!m_showAsFlyOut) {
            setWindowTitle(g_sAppTitle);
        }
        // With neither shape nor selection the window is unbound: the pane shows a fixed notice
        // and is disabled along with the tools, so nothing can be typed that has no place to go.
        if (!ovShape && !ovSelection) {
            m_ovShape.reset();
            m_ovSelection.reset();
            FindTool(kStatusBar, "lblStatus")
                .SetCaption(ReplaceResourcePlaceHolderVBWrap(modGlobalConstants::g_sShapeNameFormat,
                                                             "No Shape Selected", "%s", true));
            txtCurrentNote->SetTextRTF("");
            txtCurrentNote->SetTextRTF(modGlobalConstants::g_sNoShapesSelected.toStdString());
            txtCurrentNote->SetEnabled(false);
            // Without a bound shape there is no stored note to compare with.
            m_shownNote.reset();
            UpdateNoteIndicators();
            EnableToolbar(false);
            EnableMenu(false);
            // Comes after the notice text is set, because a Change from the editor would raise the
            // flag and the user would be asked to save the notice.
            m_app->SetDoWeNeedToSaveChanges(false);
        } else {
            // When a shape comes without a selection, as from ShapeChanged, the earlier selection
            // stays, so a save still reaches the other selected shapes.
            if (ovSelection) {
                m_ovSelection = ovSelection;
            }
            if (ovShape) {
                m_ovShape = ovShape;
            } else {
                // Item counts from 1. With three shapes selected the pane shows the note of the
                // first, while a save is handed the whole selection.
                m_ovShape = ovSelection->Item(1);
            }
            // A refresh for a mere shape change stops after the references are renewed. The pane
            // is left alone, so typing survives; ShowWhatIsStored deals with the content later.
            if (!bShapeChangedOnly) {
                FindTool(kStatusBar, "lblStatus").SetCaption(resources::LoadResString(2102));
                abUIControl->RecalcLayout();
                Pump();
                txtCurrentNote->SetText(QString());
                txtCurrentNote->SetEnabled(true);
                EnableToolbar(true);
                EnableMenu(true);
                // Wipes the marks on both bands, so the note number checked before does not stay
                // checked beside the current one set below.
                for (const char* band : {kFileMenu, kToolbar}) {
                    for (const auto& tool : abUIControl->Band(band).Tools()) {
                        tool->SetChecked(false);
                    }
                }
                platform::MousePointer().SetMousePointer(platform::vbHourglass);
                SetCheckMarksOfNote(m_currentNote, true);
                SetSaveCaptions(m_currentNote);
                UpdateNoteIndicators();
                modGeneral::LoadNoteFromShape(m_ovShape.get(), txtCurrentNote, m_currentNote);
                RememberShownNote();
                SetUIForNoText(!txtCurrentNote->Text().isEmpty());
                ShowBoundShapeName();
                // A note shown only in part is not the stored one.
                m_app->SetDoWeNeedToSaveChanges(!txtCurrentNote->LoadProblem().isEmpty());
            }
        }
    });
    platform::MousePointer().SetMousePointer(platform::vbDefault);
}

// Needs a bound shape. A single selected shape, or one bound without a selection, is shown by
// name; a selection of two or more gets a general text instead.
void frmJotNotesMain::ShowBoundShapeName() {
    QString shown;
    if (!m_ovSelection || m_ovSelection->Count() == 1) {
        shown = QString::fromStdString(m_ovShape->Name());
    } else {
        shown = modGlobalConstants::g_sMultipleShapesSelected;
    }
    FindTool(kStatusBar, "lblStatus")
        .SetCaption(ReplaceResourcePlaceHolderVBWrap(modGlobalConstants::g_sShapeNameFormat, shown,
                                                     "%s", true));
}

// Takes the baseline for ChangedStoredNote, read from the shape and not from the pane. It has to
// follow each load or save, after m_currentNote is set; otherwise the window's own work would look
// like a change from elsewhere at the next check.
void frmJotNotesMain::RememberShownNote() {
    m_shownNote.reset();
    if (const auto shape = m_ovShape.shared()) {
        try {
            m_shownNote = NoteCells::ReadNote(*shape, m_currentNote);
        } catch (const base::RuntimeError&) {
            // A shape that cannot be read shows no stored note.
        }
    }
}

// Renews the binding at once but puts off judging the content. m_shapeCheckDue folds a burst
// together: three changes raised by one undo queue a single check. During a save none is queued,
// as a successful save takes the new baseline itself.
void frmJotNotesMain::ShapeChanged(hostapi::IShape&) {
    Trapped("frmJotNotesMain", "m_ovShape_ShapeChanged",
            [&] { RefreshForm(m_ovShape.shared(), nullptr, true); });
    // Looked at once the change is over: an operation that raises several
    // changes (a note written with its new cells, an undo) is judged by its
    // end, not by a state on its way.
    if (!m_saving && !m_shapeCheckDue) {
        m_shapeCheckDue = true;
        // A zero timer fires when control is back in the event loop. With this window as its
        // context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this] { ShowWhatIsStored(); });
    }
}

// The bound shape changed: its name and note indicators are shown again, and
// a note that changed by anything other than this window (an undo or redo,
// another add-in, the drawing read again) is shown as stored. Typing not yet
// saved is not thrown away: the user is asked, as for a selection change.
void frmJotNotesMain::ShowWhatIsStored() {
    // Cleared before anything else, so that a change arriving while the question below is open can
    // queue a check of its own.
    m_shapeCheckDue = false;
    Trapped("frmJotNotesMain", "m_ovShape_ShapeChanged", [&] {
        const auto shape = m_ovShape.shared();
        // Looked at again because time has passed since the check was queued: a save may have
        // begun, or the shape may have been deleted or unbound.
        if (m_saving || !shape || BoundShapeIsGone()) {
            return;
        }
        ShowBoundShapeName();
        UpdateNoteIndicators();
        const std::optional<std::optional<std::string>> stored = ChangedStoredNote();
        if (!stored) {
            return;
        }
        if (m_app->DoWeNeedToSaveChanges()) {
            if (KeepTypingOverChangedNote(*stored)) {
                // KeepTypingOverChangedNote has already made the changed note the baseline, so the
                // save does not ask the same question again unless the note changed once more.
                ButtonSaveNoteClick();  // the typing goes over the change
                return;
            }
            // A false answer covers two choices. Keeping both moves the baseline to the stored
            // note; taking the stored one leaves the baseline as it was, and the note still has to
            // be loaded below.
            if (m_shownNote == *stored) {
                return;  // both kept in the pane
            }
        }
        // Reached when there was no unsaved typing, or when the user gave it up for the stored
        // note.
        platform::MousePointer().SetMousePointer(platform::vbHourglass);
        txtCurrentNote->SetText(QString());
        modGeneral::LoadNoteFromShape(shape.get(), txtCurrentNote, m_currentNote);
        RememberShownNote();
        m_app->SetDoWeNeedToSaveChanges(!txtCurrentNote->LoadProblem().isEmpty());
        SetUIForNoText(!txtCurrentNote->Text().isEmpty());
    });
    // Stands outside the trapped block, so the early returns inside it reach this line as well.
    platform::MousePointer().SetMousePointer(platform::vbDefault);
}

// The outer optional tells whether there is a change, the inner one what is stored now. With "A"
// as the baseline, a stored "A" gives nullopt, a stored "B" gives "B", and a missing note gives a
// filled outer optional with an empty inner one. Callers therefore test the outer value before
// they use the inner one.
std::optional<std::optional<std::string>> frmJotNotesMain::ChangedStoredNote() const {
    const auto shape = m_ovShape.shared();
    if (!shape || ShapeIsGone(*shape)) {
        return std::nullopt;
    }
    std::optional<std::string> stored;
    try {
        stored = NoteCells::ReadNote(*shape, m_currentNote);
    } catch (const base::RuntimeError&) {
        return std::nullopt;  // a shape that cannot be read shows no stored note
    }
    if (stored == m_shownNote) {
        return std::nullopt;
    }
    return stored;
}

// True tells the caller to save the pane. With "A" as the baseline and "B" now stored, keeping
// one's own text sets the baseline to "B" and returns true. Taking the other leaves it at "A" and
// returns false, so the caller loads "B". Keeping both sets it to "B", appends "B" to the pane and
// returns false, with the result still unsaved.
bool frmJotNotesMain::KeepTypingOverChangedNote(const std::optional<std::string>& stored) {
    // The values are the positions of the captions passed to Choose, so both lists have to stay in
    // the same order.
    enum Choice { kKeepMine, kTakeTheirs, kKeepBoth };
    const auto shape = m_ovShape.shared();
    // The number goes in before the shape's name, so a name that happens to contain %s is not
    // altered by the first replacement.
    const QString question = ReplaceResourcePlaceHolderVBWrap(
        WithNumber(1116, m_currentNote), QString::fromStdString(shape ? shape->Name() : ""), "%n",
        true);
    const int choice = platform::MessageBox().Choose(
        question, resources::LoadResString(1117),
        {resources::LoadResString(1118), resources::LoadResString(1119),
         resources::LoadResString(1120)},
        kKeepBoth, g_sAppTitle, OwnerHandle());
    if (choice == kKeepMine) {
        m_shownNote = stored;
        return true;
    }
    if (choice == kTakeTheirs) {
        // The caller shows the stored note.
        return false;
    }
    m_shownNote = stored;
    // If the note was removed or emptied elsewhere there is nothing to append, and keeping both
    // comes down to the typed text alone.
    if (stored && !stored->empty()) {
        txtCurrentNote->AppendRTF(WithNumber(1121, m_currentNote), *stored);
        SetUIForNoText(!txtCurrentNote->Text().isEmpty());
    }
    m_app->SetDoWeNeedToSaveChanges(true);
    return false;
}

// Asks the shape about notes 1 to 3 afresh instead of relying on the pane, so unsaved typing does
// not light an indicator. With no shape bound, the three are shown as holding no text.
void frmJotNotesMain::UpdateNoteIndicators() {
    Trapped("frmJotNotesMain", "UpdateNoteIndicators", [&] {
        const auto shape = m_ovShape.shared();
        for (std::int16_t note = 1; note <= 3; ++note) {
            bool holdsText = false;
            if (shape) {
                holdsText = NoteCells::NoteHoldsText(*shape, note);
            }
            window::ShowNoteIndicator(*abUIControl, note, holdsText);
        }
        if (shape) {
            SetCheckMarksOfNote(m_currentNote, true);
        }
    });
    abUIControl->RecalcLayout();
}

// --- switching, clearing and saving --------------------------------------------

void frmJotNotesMain::ButtonNoteClicked(std::int16_t& n) {
    Trapped("frmJotNotesMain", "ButtonNoteClicked", [&] {
        // Choosing the note already shown just restores its check marks, which the click may have
        // altered. Nothing is reloaded, so unsaved typing stays.
        if (n == m_currentNote) {
            SetCheckMarksOfNote(n, true);
            return;
        }
        // Has to run while m_currentNote still holds the old number. Going from note 1 to note 2
        // with unsaved typing must offer and save it as note 1.
        AskUserToSaveChanges();
        SetCheckMarksOfNote(m_currentNote, false);
        m_currentNote = n;
        SetSaveCaptions(n);
        platform::MousePointer().SetMousePointer(platform::vbHourglass);
        // A shape without note cells must not show the previous note under
        // the new number.
        txtCurrentNote->SetText(QString());
        modGeneral::LoadNoteFromShape(m_ovShape.get(), txtCurrentNote, n);
        RememberShownNote();
        m_app->SetDoWeNeedToSaveChanges(!txtCurrentNote->LoadProblem().isEmpty());
        platform::MousePointer().SetMousePointer(platform::vbDefault);
        platform::Tool& menuItem = FindTool(kFileMenu, "mnuNote" + Digit(n));
        menuItem.SetChecked(!menuItem.Checked());
        FindTool(kToolbar, "tbNote" + Digit(n)).SetChecked(true);
        SetUIForNoText(!txtCurrentNote->Text().isEmpty());
        abUIControl->RecalcLayout();
    });
}

// For callers about to replace the pane's content. No clears the flag and leaves the text to be
// replaced; Yes leaves the clearing to the save, so the flag stays set when the save fails.
void frmJotNotesMain::AskUserToSaveChanges() {
    if (m_saving || !m_app->DoWeNeedToSaveChanges()) {
        // A save in progress is writing the edit already.
        return;
    }
    if (BoundShapeIsGone()) {
        // The shape went without a delete of the selection (an undo of its
        // paste, say): there is nowhere to save the edit, so it is dropped
        // as a deletion drops it.
        m_app->SetDoWeNeedToSaveChanges(false);
        return;
    }
    const int answer = platform::MessageBox().Show(WithNumber(1101, m_currentNote), kYesNoQuestion,
                                                   g_sAppTitle, OwnerHandle());
    if (answer == platform::MsgBoxAnswer::vbYes) {
        // Shapes of the selection that went meanwhile (an undo of their
        // paste) cannot take the note; the others still get it.
        if (m_ovSelection && m_ovSelection->Count() > 0) {
            auto remaining = std::make_shared<RemainingShapes>(*m_ovSelection);
            // An intact selection keeps the host's own object. If one of three shapes has gone,
            // the counts 2 and 3 differ and the list of two takes its place for this save and
            // later ones.
            if (remaining->Count() != m_ovSelection->Count()) {
                m_ovSelection = std::move(remaining);
            }
        }
        ButtonSaveNoteClick();  // clears the flag when the note was saved
        return;
    }
    m_app->SetDoWeNeedToSaveChanges(false);
}

// False when no shape is bound at all, so callers have to check for that case separately if it
// matters to them.
bool frmJotNotesMain::BoundShapeIsGone() const {
    const auto shape = m_ovShape.shared();
    return shape && ShapeIsGone(*shape);
}

// Saves unsaved typing without asking whether to. The question about a note changed elsewhere can
// still come up inside ButtonSaveNoteClick.
void frmJotNotesMain::SaveChanges() {
    Trapped("frmJotNotesMain", "SaveChanges", [&] {
        if (m_app->DoWeNeedToSaveChanges()) {
            ButtonSaveNoteClick();  // clears the flag when the note was saved
        }
    });
}

void frmJotNotesMain::ButtonSaveNoteClick() {
    // Runs its cleanup on each way out, the early return below and exceptions included.
    // Remembering the former value lets saves nest: an inner one leaves m_saving true, so a
    // held-back refresh waits for the outermost.
    struct SavingScope {
        explicit SavingScope(frmJotNotesMain& form) : m_form(form), m_was(form.m_saving) {
            m_form.m_saving = true;
        }
        ~SavingScope() {
            // Has to be put back before RunPendingRefresh, which does nothing while m_saving is
            // set.
            m_form.m_saving = m_was;
            m_form.RunPendingRefresh();
        }
        frmJotNotesMain& m_form;
        bool m_was;
    } saving(*this);
    // A note changed outside the pane since it was shown (another program's
    // version read in, another add-in) is not written over unseen.
    if (!saving.m_was && m_app->DoWeNeedToSaveChanges()) {
        if (const std::optional<std::optional<std::string>> stored = ChangedStoredNote()) {
            if (!KeepTypingOverChangedNote(*stored)) {
                // Differing values mean the user took the stored note, which is loaded in place of
                // the typing. Equal ones mean both texts are now in the pane. Either way nothing
                // is written this time.
                if (m_shownNote != *stored) {
                    txtCurrentNote->SetText(QString());
                    modGeneral::LoadNoteFromShape(m_ovShape.get(), txtCurrentNote, m_currentNote);
                    RememberShownNote();
                    m_app->SetDoWeNeedToSaveChanges(!txtCurrentNote->LoadProblem().isEmpty());
                    SetUIForNoText(!txtCurrentNote->Text().isEmpty());
                }
                return;
            }
        }
    }
    platform::MousePointer().SetMousePointer(platform::vbHourglass);
    Pump();
    platform::Tool& status = FindTool(kStatusBar, "lblStatus");
    // Put back further down, still before the destructor of saving runs, so a held-back refresh
    // sets its own status text last and is not overwritten by this one.
    const QString remembered = status.Caption();
    status.SetCaption(resources::LoadResString(2101));
    abUIControl->RecalcLayout();
    Pump();
    // Hands over the whole selection, not just the bound shape, so the shapes selected together
    // receive the same note.
    const bool saved = modGeneral::SaveNoteToShape(m_ovSelection.get(), txtCurrentNote,
                                                   m_currentNote, m_app->TextStorageFormat());
    UpdateNoteIndicators();
    if (saved) {
        // A failed save was reported; the edit still counts as unsaved.
        m_app->SetDoWeNeedToSaveChanges(false);
        // The note just written becomes the baseline; without this the next check would take the
        // window's own save for a change from elsewhere.
        RememberShownNote();
    }
    status.SetCaption(remembered);
    abUIControl->RecalcLayout();
    Pump();
    platform::MousePointer().SetMousePointer(platform::vbDefault);
}

// The flag is cleared and the pointers are moved out before RefreshForm is called. RefreshForm
// pumps events, and a save started there may leave a new pending refresh that must not be lost.
void frmJotNotesMain::RunPendingRefresh() {
    if (m_saving || !m_refreshPending) {
        return;
    }
    m_refreshPending = false;
    auto shape = std::move(m_pendingShape);
    auto selection = std::move(m_pendingSelection);
    RefreshForm(std::move(shape), std::move(selection), false);
}

// After a Yes, empties the pane only; the note in the drawing stays until the next save. The flag
// is set so that leaving the note asks about storing the empty text.
void frmJotNotesMain::ButtonNewClicked() {
    const int answer = platform::MessageBox().Show(resources::LoadResString(1115), kYesNoQuestion,
                                                   g_sAppTitle, OwnerHandle());
    if (answer == platform::MsgBoxAnswer::vbYes) {
        txtCurrentNote->SetText(QString());
        m_app->SetDoWeNeedToSaveChanges(true);
    }
}

// --- editing and formatting ------------------------------------------------------

void frmJotNotesMain::ButtonCutClick() {
    txtCurrentNote->Cut();
}

void frmJotNotesMain::ButtonCopyClick() {
    txtCurrentNote->Copy();
}

void frmJotNotesMain::ButtonPasteClicked() {
    txtCurrentNote->Paste();
}

void frmJotNotesMain::ButtonDelete() {
    // Without a selection, one character from the caret on is selected first, so the command acts
    // like the Delete key.
    if (txtCurrentNote->SelLength() < 1) {
        txtCurrentNote->SetSelLength(1);
    }
    txtCurrentNote->SetSelText(QString());
}

void frmJotNotesMain::ButtonSelectAllClick() {
    platform::MousePointer().SetMousePointer(platform::vbHourglass);
    txtCurrentNote->SetSelStart(0);
    txtCurrentNote->SetSelLength(txtCurrentNote->TextLength());
    platform::MousePointer().SetMousePointer(platform::vbDefault);
}

namespace {

// A getter without a value means that the selection has no single state, and that is switched off
// first. On becomes off, off becomes on, mixed becomes off, and a second click then turns the
// whole selection on.
template <class Get, class Set>
void Toggle(Get get, Set set) {
    const std::optional<bool> value = get();
    set(value.has_value() ? !*value : false);
}

}  // namespace

void frmJotNotesMain::ButtonBoldClick() {
    Toggle([&] { return txtCurrentNote->SelBold(); },
           [&](bool v) { txtCurrentNote->SetSelBold(v); });
}

void frmJotNotesMain::ButtonItalicClick() {
    Toggle([&] { return txtCurrentNote->SelItalic(); },
           [&](bool v) { txtCurrentNote->SetSelItalic(v); });
}

void frmJotNotesMain::ButtonUnderlineClick() {
    Toggle([&] { return txtCurrentNote->SelUnderline(); },
           [&](bool v) { txtCurrentNote->SetSelUnderline(v); });
}

namespace {

// Writes nothing when the selection already has this alignment. A selection without a single
// alignment is set to the requested one.
void Align(platform::RichTextBox& editor, int value) {
    const std::optional<int> current = editor.SelAlignment();
    if (current.has_value() && *current == value) {
        return;
    }
    editor.SetSelAlignment(value);
}

}  // namespace

void frmJotNotesMain::ButtonLeftJustifiedClick() {
    Align(*txtCurrentNote, platform::RichTextBox::AlignLeft);
}

void frmJotNotesMain::ButtonRightJustifiedClick() {
    Align(*txtCurrentNote, platform::RichTextBox::AlignRight);
}

void frmJotNotesMain::ButtonCenterJustifiedClick() {
    Align(*txtCurrentNote, platform::RichTextBox::AlignCenter);
}

void frmJotNotesMain::ButtonFontClick() {
    // A reference to the member, so the last choice lives on. Bold, italic, strikethrough and
    // underline keep their earlier values where the selection has no single one.
    platform::FontChoice& dialog = m_fontDialog;
    // Each property gets a step of its own, so a failure to read or set one does not hold up the
    // others.
    const auto step = [](auto&& action) { IgnoringErrors(action); };
    platform::RichTextBox& editor = *txtCurrentNote;
    step([&] {
        if (auto v = editor.SelFontName())
            dialog.name = *v;
    });
    step([&] {
        if (auto v = editor.SelFontSize())
            dialog.size = *v;
    });
    step([&] {
        if (auto v = editor.SelBold())
            dialog.bold = *v;
    });
    step([&] {
        if (auto v = editor.SelItalic())
            dialog.italic = *v;
    });
    step([&] {
        if (auto v = editor.SelStrikeThru())
            dialog.strikethru = *v;
    });
    step([&] {
        if (auto v = editor.SelUnderline())
            dialog.underline = *v;
    });
    step([&] {
        if (auto v = editor.SelColor())
            dialog.color = *v;
    });
    // Name, size and color do not carry over: without a single value in the selection, the dialog
    // starts with an empty name, size 0 and black.
    step([&] {
        if (!editor.SelFontName())
            dialog.name.clear();
        if (!editor.SelFontSize())
            dialog.size = 0;
        if (!editor.SelColor())
            dialog.color = QColor(0, 0, 0);
    });
    std::optional<platform::FontChoice> chosen;
    try {
        chosen =
            platform::FontDialog().ShowFont(dialog, platform::cdlCFBoth | platform::cdlCFEffects);
    } catch (...) {
        // A dialog that fails is treated like a cancelled one, and neither the selection nor the
        // remembered choice is replaced.
        return;
    }
    if (!chosen) {
        return;  // cancelled: the selection stays as it was
    }
    dialog = *chosen;
    // The whole choice is applied, including properties the user did not touch in the dialog.
    step([&] { editor.SetSelFontName(dialog.name); });
    step([&] { editor.SetSelFontSize(dialog.size); });
    step([&] { editor.SetSelBold(dialog.bold); });
    step([&] { editor.SetSelItalic(dialog.italic); });
    step([&] { editor.SetSelStrikeThru(dialog.strikethru); });
    step([&] { editor.SetSelUnderline(dialog.underline); });
    step([&] { editor.SetSelColor(dialog.color); });
}

void frmJotNotesMain::ButtonTimeDateClick() {
    // The date and time go in at the start of the selection, in the format
    // found there; the rest of the note, its formatting and pictures stay.
    const int p = txtCurrentNote->SelStart();
    // The clock is read once, so date and time belong together even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    QString stamp = locale.toString(now.date(), QLocale::ShortFormat);
    // At exactly 00:00:00.000 the stamp is the date alone.
    if (now.time() != QTime(0, 0)) {
        stamp += ' ' + locale.toString(now.time(), QLocale::LongFormat);
    }
    txtCurrentNote->SetSelStart(p);
    txtCurrentNote->SetSelText(stamp);
    // Puts the caret back in front of the stamp, so a second stamp inserted right away lands
    // before the first.
    txtCurrentNote->SetSelStart(p);
}

void frmJotNotesMain::ButtonOptionsClicked() {
    settings::frmOptions dialog(this);
    dialog.Display(*m_app);
    // Read again after the dialog, since the user may have changed the setting there; marking then
    // follows without reopening the window.
    m_spellMarks->SetEnabled(settings::MarkSpellingAsYouType());
}

namespace {

// The notes window as the spelling command sees it.
class SpellCheckTarget : public spell::ISpellCheckTarget {
  public:
    SpellCheckTarget(frmJotNotesMain& form, platform::Tool& tool, hostapi::WindowHandle owner)
        : m_form(form), m_tool(tool), m_owner(owner) {}
    void SaveNoteBeforeCheck() override { m_form.ButtonSaveNoteClick(); }
    void SetSpellCommandEnabled(bool enabled) override { m_tool.SetEnabled(enabled); }
    std::int32_t EditorWindowHandle() const override {
        return static_cast<std::int32_t>(platform::HandleOf(m_form.txtCurrentNote));
    }
    std::intptr_t MessageOwner() const override { return m_owner; }

  private:
    frmJotNotesMain& m_form;
    platform::Tool& m_tool;
    hostapi::WindowHandle m_owner;
};

}  // namespace

void frmJotNotesMain::ButtonSpellCheckerClick() {
    // The target holds references to this window and the tool and lives on the stack for this one
    // command, so the spelling code must not keep it beyond the call.
    SpellCheckTarget target(*this, FindTool("abSubMenuTools", "mnuSpellCheck"), OwnerHandle());
    spell::ButtonSpellCheckerClick(target);
}

namespace {

// The notes window and its controller as the file commands see them.
class NoteFileTarget : public files::INoteFileTarget {
  public:
    NoteFileTarget(frmJotNotesMain& form, window::INotesController& controller,
                   hostapi::WindowHandle owner)
        : m_form(form), m_controller(controller), m_owner(owner) {}
    platform::RichTextBox& NoteEditor() override { return *m_form.txtCurrentNote; }
    QWidget* DialogOwner() override { return &m_form; }
    platform::WindowHandle MessageOwner() override { return m_owner; }
    // The controller's SaveChanges is the window's.
    void StoreUnsavedChanges() override { m_form.SaveChanges(); }
    void MarkNoteChanged() override { m_controller.SetDoWeNeedToSaveChanges(true); }
    void PasteIntoNote() override { m_form.ButtonPasteClicked(); }

  private:
    frmJotNotesMain& m_form;
    window::INotesController& m_controller;
    hostapi::WindowHandle m_owner;
};

}  // namespace

void frmJotNotesMain::ButtonOpenClicked() {
    // The target borrows the window and the dereferenced controller, so m_app has to be set. The
    // same holds for the save, print and picture commands below.
    NoteFileTarget target(*this, *m_app, OwnerHandle());
    files::ButtonOpenClicked(target);
}

void frmJotNotesMain::ButtonSaveAsClick() {
    NoteFileTarget target(*this, *m_app, OwnerHandle());
    files::ButtonSaveAsClick(target);
}

void frmJotNotesMain::ButtonPrintClicked() {
    NoteFileTarget target(*this, *m_app, OwnerHandle());
    files::ButtonPrintClicked(target);
}

void frmJotNotesMain::ButtonPictureClicked() {
    NoteFileTarget target(*this, *m_app, OwnerHandle());
    files::ButtonPictureClicked(target);
}

void frmJotNotesMain::ButtonAboutClick() {
    about::frmAbout box(this);
    box.Display();
}

void frmJotNotesMain::ButtonNotesOverviewClick() {
    if (m_app) {
        m_app->ShowNotesOverview();
    }
}

namespace {

// The controller as the find dialog sees it, for one command.
class FindController final : public find::IFindController {
  public:
    explicit FindController(window::INotesController* app) : m_app(app) {}
    std::shared_ptr<hostapi::IApplication> VisioApplication() const override {
        return m_app ? m_app->VisioApplication() : nullptr;
    }

  private:
    window::INotesController* m_app;
};

}  // namespace

void frmJotNotesMain::ButtonFindClick() {
    // Created at the first search and then kept, so that Find Next works on the same dialog
    // object.
    if (!m_findDialog) {
        m_findDialog = std::make_unique<find::frmFindReplace>();
    }
    // Lives for this call only; the dialog may not rely on it after the method returns, which is
    // why each command builds its own.
    FindController controller(m_app);
    m_findDialog->Display(controller, *txtCurrentNote, false, false);
    m_findDialog->hide();
}

void frmJotNotesMain::ButtonFindNextClick() {
    // Find Next can be the first search command used, so the dialog may have to be created here
    // too.
    if (!m_findDialog) {
        m_findDialog = std::make_unique<find::frmFindReplace>();
    }
    // A new cycle at the caret each time, so repeated Find Next commands keep
    // wrapping around the note without an end message.
    FindController controller(m_app);
    m_findDialog->Display(controller, *txtCurrentNote, false, true);
    m_findDialog->FindNext();
}

void frmJotNotesMain::ButtonReplaceClick() {
    FindController controller(m_app);
    // Replacing goes through the Default() instance, a different object from m_findDialog, so the
    // dialog used by Find and Find Next is not involved.
    find::frmFindReplace::Default().Display(controller, *txtCurrentNote, true, false);
}

void frmJotNotesMain::ButtonContentsClick() {
    modHtmlHelpFunctions::ShowHelpContents();
}

// --- editor notifications and key filter ---------------------------------------------

void frmJotNotesMain::txtCurrentNote_Change() {
    SetUIForNoText(!txtCurrentNote->Text().isEmpty());
    UpdateFormatCheckMarks();
    // The editor is connected in the constructor, before m_app is set, so a change can arrive with
    // no controller to tell. Changes caused by loading a note can end up here too, which is why
    // the loading code sets the flag after the text is in place.
    if (m_app) {
        m_app->SetDoWeNeedToSaveChanges(true);
    }
}

void frmJotNotesMain::txtCurrentNote_SelChange() {
    UpdateFormatCheckMarks();
}

// Where the selection has no single value, bold, italic and underline keep their previous marks.
// Alignment differs: an empty optional equals none of the three constants, so with mixed
// paragraphs all three buttons are unchecked.
void frmJotNotesMain::UpdateFormatCheckMarks() {
    auto mark = [&](const char* tool, std::optional<bool> value) {
        if (value.has_value()) {
            FindTool(kToolbar, tool).SetChecked(*value);
        }
    };
    mark("tbBold", txtCurrentNote->SelBold());
    mark("tbItalic", txtCurrentNote->SelItalic());
    mark("tbUnderline", txtCurrentNote->SelUnderline());
    const std::optional<int> alignment = txtCurrentNote->SelAlignment();
    FindTool(kToolbar, "tbLeftJustified").SetChecked(alignment == platform::RichTextBox::AlignLeft);
    FindTool(kToolbar, "tbCenterJustified")
        .SetChecked(alignment == platform::RichTextBox::AlignCenter);
    FindTool(kToolbar, "tbRightJustified")
        .SetChecked(alignment == platform::RichTextBox::AlignRight);
}

bool frmJotNotesMain::eventFilter(QObject* watched, QEvent* event) {
    // Shows a lock key or the insert mode as soon as the key is released, or when the focus
    // returns, without waiting for the timer.
    if (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusIn) {
        UpdateKeyStateIndicators();
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+V typed into the editor is dropped; pasting is the Paste
        // command's work.
        if (key->text() == QString(QChar(22)) ||
            (key->key() == Qt::Key_V && key->modifiers() == Qt::ControlModifier)) {
            // The key comes twice. Accepting the ShortcutOverride makes Qt deliver it as an
            // ordinary key press instead of running a shortcut; the KeyPress that follows is then
            // swallowed by returning true, so the editor does not see it. 22 is the control
            // character of Ctrl+V, V being the 22nd letter.
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace window

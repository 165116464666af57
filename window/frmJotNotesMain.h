#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "hostapi/HostApi.h"
#include "hostapi/HostRef.h"
#include "platform/fontdialog/FontDialog.h"
#include "window/CommandDispatch.h"
#include "window/INotesController.h"

namespace platform {
class SpellMarks;
class CommandBar;
class CommandBarBinder;
class RichTextBox;
class Tool;
}  // namespace platform

namespace find {
class frmFindReplace;
}

namespace window {

// The notes window: the editor of the current note of the bound shape, with
// its menus, toolbar and status bar. Shown inside an anchored pane of the
// drawing window (or floating). The unsaved-changes flag lives in the
// controller.
class frmJotNotesMain : public QWidget, public hostapi::ShapeEvents, public window::ICommandTarget {
    Q_OBJECT
  public:
    explicit frmJotNotesMain(QWidget* parent = nullptr);
    ~frmJotNotesMain() override;

    bool ShowAsFlyOut() const { return m_showAsFlyOut; }
    // The anchored pane the window is shown in, or nullptr.
    window::INotesPane* FlyOut() const { return m_flyOut.get(); }
    // 1, 2 or 3; 0 before the first refresh.
    std::int16_t CurrentNote() const { return m_currentNote; }
    // The shape whose notes are shown, or nullptr in the no-shape state.
    std::shared_ptr<hostapi::IShape> BoundShape() const { return m_ovShape.shared(); }
    std::shared_ptr<hostapi::ISelection> BoundSelection() const { return m_ovSelection; }

    // Prepares the window (command bar, dictionary, first refresh) and shows
    // it unless a notes pane is already open on the drawing window.
    void InitializeFormForDisplay(window::INotesController* oJotletApp,
                                  std::shared_ptr<hostapi::IDocument> ovDocument,
                                  std::shared_ptr<hostapi::ISelection> ovSelection,
                                  bool bShowFormAsFlyOut = false);
    void Display();
    // Binds the window to ovShape, or to the first shape of ovSelection, or
    // enters the no-shape state when both are null.
    void RefreshForm(std::shared_ptr<hostapi::IShape> ovShape,
                     std::shared_ptr<hostapi::ISelection> ovSelection, bool bShapeChangedOnly);
    void AskUserToSaveChanges();
    void SaveChanges();
    // Closes the window (or its anchored pane); a second call does nothing.
    void CloseTheForm();

    // Start-up: captions and tips, then pictures and the window icon.
    void SetCommandBarTexts();
    void SetCommandBarPictures();
    void UpdateNoteIndicators();
    void EnableToolbar(bool enabled);
    void EnableMenu(bool enabled);
    void SetUIForNoText(bool enabled);

    // The dispatcher of the command bar's tool clicks.
    void abUIControl_ToolClick(platform::Tool& tool);

    // Commands.
    // `n` is 1, 2 or 3, read only.
    void ButtonNoteClicked(std::int16_t& n) override;
    void ButtonSaveNoteClick() override;
    void ButtonNewClicked() override;
    void ButtonReturnToVisioClick() override;
    void ButtonCutClick() override;
    void ButtonCopyClick() override;
    void ButtonPasteClicked() override;
    void ButtonDelete() override;
    void ButtonSelectAllClick() override;
    void ButtonBoldClick() override;
    void ButtonItalicClick() override;
    void ButtonUnderlineClick() override;
    void ButtonLeftJustifiedClick() override;
    void ButtonCenterJustifiedClick() override;
    void ButtonRightJustifiedClick() override;
    void ButtonFontClick() override;
    void ButtonTimeDateClick() override;
    void ButtonOptionsClicked() override;
    void ButtonContentsClick() override;
    // Find (the window's own find dialog, shown), Find Next (the same dialog,
    // one step without showing it) and Replace (the process-wide replace
    // dialog).
    void ButtonFindClick() override;
    void ButtonFindNextClick() override;
    void ButtonReplaceClick() override;
    // Import, export, printing and pictures (files/).
    void ButtonOpenClicked() override;
    void ButtonSaveAsClick() override;
    void ButtonPrintClicked() override;
    void ButtonPictureClicked() override;
    void ButtonSpellCheckerClick() override;
    void ButtonAboutClick() override;
    void ButtonNotesOverviewClick() override;

    platform::RichTextBox* txtCurrentNote = nullptr;
    platform::CommandBar* abUIControl = nullptr;

    // The bound shape's change event.
    void ShapeChanged(hostapi::IShape& shape) override;

    // The client area as designed: 7395 x 3240 twips.
    static constexpr int kClientWidthTwips = 7395;
    static constexpr int kClientHeightTwips = 3240;

    // The window's find dialog, or nullptr before the first Find or Find Next.
    find::frmFindReplace* FindDialog() const { return m_findDialog.get(); }

    // CAPS and NUM in the status bar show the lock keys' state (greyed when
    // off), INS the editor's overwrite mode (Insert switches it). Kept up to
    // date as keys are released in the editor, when it gets the focus and
    // twice a second for keys pressed elsewhere.
    void UpdateKeyStateIndicators();

    // The dictionary path the spell checker is given.
    const QString& MainDictionaryPath() const { return m_mainDictionary; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void txtCurrentNote_Change();
    void txtCurrentNote_SelChange();
    void UpdateFormatCheckMarks();
    void SetSaveCaptions(std::int16_t note);
    void SetCheckMarksOfNote(std::int16_t note, bool checked);
    void Pump();
    bool BoundShapeIsGone() const;
    void RememberShownNote();
    void ShowBoundShapeName();
    void ShowWhatIsStored();
    // The bound note was changed outside the pane while it holds typing:
    // asks whether to keep the typing (true: the caller saves it), take the
    // stored note, or keep both in the pane (false: nothing to save now).
    // Either way the stored note is the one the pane now knows of.
    bool KeepTypingOverChangedNote(const std::optional<std::string>& stored);
    // The bound note as stored, when it differs from the one the pane showed.
    std::optional<std::optional<std::string>> ChangedStoredNote() const;
    void RunPendingRefresh();
    platform::Tool& FindTool(const char* band, const QString& tool) const;
    hostapi::WindowHandle OwnerHandle() const;

    window::INotesController* m_app = nullptr;
    std::shared_ptr<hostapi::IDocument> m_ovDocument;
    std::shared_ptr<hostapi::ISelection> m_ovSelection;
    hostapi::HostRef<hostapi::IShape> m_ovShape{this};
    std::unique_ptr<window::INotesPane> m_flyOut;
    bool m_showAsFlyOut = false;
    std::int16_t m_currentNote = 0;
    QString m_mainDictionary;
    platform::SpellMarks* m_spellMarks = nullptr;
    platform::CommandBarBinder* m_binder = nullptr;
    // A save is writing: a refresh asked for meanwhile waits for its end.
    bool m_saving = false;
    bool m_refreshPending = false;
    std::shared_ptr<hostapi::IShape> m_pendingShape;
    // The bound shape's current note as the window last read or wrote it
    // (nothing: the shape has no note cells). A change event that finds
    // another came from elsewhere (an undo, a redo, another add-in).
    std::optional<std::string> m_shownNote;
    bool m_shapeCheckDue = false;
    std::shared_ptr<hostapi::ISelection> m_pendingSelection;
    // The font chooser keeps its values from one use to the next, for as
    // long as the window lives.
    platform::FontChoice m_fontDialog;
    std::unique_ptr<find::frmFindReplace> m_findDialog;
    QTimer* m_keyStateTimer = nullptr;
};

}  // namespace window

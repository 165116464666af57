#pragma once

// The find and replace dialog: searches the notes editor forward from the
// caret, wraps around to the beginning once and says when a whole cycle
// through the note is done; replaces one match or all. It keeps a history of
// find texts and one of replacement texts for as long as the object lives.
//
// Two independent objects are used: the find dialog of a notes window (made
// by the window, living as long as it) and the process-wide replace dialog
// (Default(), unloaded by the controller's clean-up).

#include <QDialog>

#include <cstdint>
#include <memory>

#include "find/FindReplaceSearch.h"
#include "find/FindTarget.h"
#include "hostapi/HostApi.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace platform {
class RichTextBox;
}

namespace find {

// What the dialog needs of the add-in controller: the host application whose
// main window owns the dialog's message boxes (none while it has no host).
class IFindController {
  public:
    virtual ~IFindController() = default;
    virtual std::shared_ptr<hostapi::IApplication> VisioApplication() const = 0;
};

class frmFindReplace : public QDialog {
    Q_OBJECT
  public:
    explicit frmFindReplace(QWidget* parent = nullptr);
    ~frmFindReplace() override;

    // The process-wide replace dialog, made on first use.
    static frmFindReplace& Default();
    // It, or nullptr while none is loaded.
    static frmFindReplace* LoadedDefault();
    // Hides and destroys it, if it exists.
    static void UnloadDefault();

    // Prepares the dialog for `txtTextBox` (title, captions, the replace
    // controls shown exactly when bShowReplace, the find text seeded from the
    // editor's selection, a new search cycle at the caret) and, unless
    // bFindNext, shows it modally (platform::ModalShow) and returns when it is
    // hidden. The controller is used only during the call.
    void Display(IFindController& oApplication, platform::RichTextBox& txtTextBox,
                 bool bShowReplace = false, bool bFindNext = false);

    // One search step for the text of cboFindWhat and the two check boxes:
    // selects the match and returns its position, or -1 when the step found
    // nothing (an empty find text finds nothing). Before any Display: error 91.
    std::int32_t FindNext();

    // The search state (origin, bounds, last match).
    const FindReplaceSearch& Search() const { return m_search; }

    // Cancel, Escape and the close button: the keyboard focus goes back to
    // cboFindWhat and the dialog hides. Everything it holds survives.
    void reject() override;

    QLabel* lblFindWhat = nullptr;
    QLabel* lblReplaceWith = nullptr;
    QComboBox* cboFindWhat = nullptr;
    QComboBox* cboReplaceWith = nullptr;
    QCheckBox* chkMatchCase = nullptr;
    QCheckBox* chkFindWholeWords = nullptr;
    QPushButton* cmdReplace = nullptr;
    QPushButton* cmdReplaceAll = nullptr;
    QPushButton* cmdFindNext = nullptr;
    QPushButton* cmdCancel = nullptr;
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;

    // The client area as designed: 5385 x 2265 twips.
    static constexpr int kClientWidthTwips = 5385;
    static constexpr int kClientHeightTwips = 2265;

  private:
    void SetDialogCaptions(bool bShowReplace);
    void SeedFindText();
    // Selects the entry of `box` equal to `text` (exact, case-sensitive), or
    // makes `text` the box's text and its last entry.
    static void AddToHistory(QComboBox& box, const QString& text);
    int Flags() const;
    IFindTarget& Target();
    void ShowSearchFinished();

    void cmdFindNext_Click();
    void cmdReplace_Click();
    void cmdReplaceAll_Click();

    IFindController* m_controller = nullptr;
    std::unique_ptr<RichTextBoxFindTarget> m_target;
    FindReplaceSearch m_search;
};

}  // namespace find

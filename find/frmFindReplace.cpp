/*
 * Builds the find and replace dialog and connects its buttons to a FindReplaceSearch working on
 * the current editor. Display must come first: it binds the editor, fills in the texts, seeds the
 * find box and begins a cycle, after which button clicks or outside calls to FindNext move through
 * the text. The click handlers run inside Trap, add used texts to the histories and begin a new
 * cycle once a search is over. The target, the histories and the search state outlast a hidden
 * dialog, while the controller pointer is cleared when Display ends normally.
 */
#include "find/frmFindReplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "base/RuntimeError.h"
#include "platform/editor/RichTextBox.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/pointer/MousePointer.h"
#include "platform/pump/ModalShow.h"
#include "platform/window/Twips.h"
#include "resources/StringTable.h"
#include "support/modErrorHandling.h"
#include "support/modGlobalConstants.h"

namespace find {
namespace {

using platform::TwipRect;

// Left, top, width and height in twips. The boxes and the Cancel button share a right edge at 5295
// (1440 + 3855 and 4200 + 1095), inside the client width of 5385.
constexpr TwipRect kFindWhatLabel{120, 150, 1215, 255};
constexpr TwipRect kReplaceWithLabel{120, 650, 1215, 255};
constexpr TwipRect kFindWhatBox{1440, 120, 3855, 315};
constexpr TwipRect kReplaceWithBox{1440, 600, 3855, 315};
constexpr TwipRect kMatchCase{120, 1080, 1815, 495};
constexpr TwipRect kWholeWords{2640, 1080, 2295, 495};
constexpr TwipRect kReplace{600, 1800, 1095, 375};
constexpr TwipRect kReplaceAll{1800, 1800, 1095, 375};
constexpr TwipRect kFindNext{3000, 1800, 1095, 375};
constexpr TwipRect kCancel{4200, 1800, 1095, 375};
// The two lines together draw one etched separator.
constexpr int kLineLeft = 120;
constexpr int kLineRight = 5280;
// The tops differ by 15 twips, which is one pixel at 96 dpi (1440 / 96), so the dark and the light
// line touch there.
constexpr int kLine1Top = 1680;
constexpr int kLine2Top = 1695;

constexpr int kSearchFinished = 1114;

// Being a QPointer, the instance also reads as null when the dialog was destroyed by some way
// other than UnloadDefault; Default then makes a new one.
QPointer<frmFindReplace>& DefaultInstance() {
    static QPointer<frmFindReplace> instance;
    return instance;
}

QComboBox* NewHistoryBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // The history is kept by the dialog (AddToHistory), case-sensitively;
    // the box neither adds what is typed nor completes it from the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setDuplicatesEnabled(true);
    return box;
}

// A button's work: a failure ends it with the error report, since it cannot
// travel on through the event loop that called the button.
template <class Action>
void Trap(const char* procedure, Action action) {
    try {
        action();
    } catch (...) {
        // Called inside the handler, while the exception is still the current one.
        modErrorHandling::ReportError(QStringLiteral("frmFindReplace"), QLatin1String(procedure));
    }
}

}  // namespace

// Creates and places the controls without any text; labels, buttons and title stay blank until
// Display calls SetDialogCaptions.
frmFindReplace::frmFindReplace(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmFindReplace"));
    auto place = [](QWidget* w, const TwipRect& r) { platform::SetGeometryInTwips(*w, r); };

    lblFindWhat = new QLabel(this);
    lblFindWhat->setObjectName(QStringLiteral("lblFindWhat"));
    place(lblFindWhat, kFindWhatLabel);
    lblReplaceWith = new QLabel(this);
    lblReplaceWith->setObjectName(QStringLiteral("lblReplaceWith"));
    place(lblReplaceWith, kReplaceWithLabel);
    cboFindWhat = NewHistoryBox(this, "cboFindWhat");
    place(cboFindWhat, kFindWhatBox);
    cboReplaceWith = NewHistoryBox(this, "cboReplaceWith");
    place(cboReplaceWith, kReplaceWithBox);
    // A label takes no focus itself; as its buddy, the box receives the focus when the label's
    // mnemonic is pressed.
    lblFindWhat->setBuddy(cboFindWhat);
    lblReplaceWith->setBuddy(cboReplaceWith);

    chkMatchCase = new QCheckBox(this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    place(chkMatchCase, kMatchCase);
    chkFindWholeWords = new QCheckBox(this);
    chkFindWholeWords->setObjectName(QStringLiteral("chkFindWholeWords"));
    place(chkFindWholeWords, kWholeWords);

    auto button = [&](const char* name, const TwipRect& r) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        place(b, r);
        return b;
    };
    cmdReplace = button("cmdReplace", kReplace);
    cmdReplaceAll = button("cmdReplaceAll", kReplaceAll);
    cmdFindNext = button("cmdFindNext", kFindNext);
    cmdCancel = button("cmdCancel", kCancel);
    // As the default button it answers Enter.
    cmdFindNext->setDefault(true);

    auto line = [&](const char* name, int top, QPalette::ColorRole role) {
        auto* f = new QFrame(this);
        f->setObjectName(QLatin1String(name));
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Plain);
        f->setForegroundRole(role);
        // One pixel high, whatever the resolution.
        f->setGeometry(platform::TwipsToPixels(*this, kLineLeft),
                       platform::TwipsToPixels(*this, top),
                       platform::TwipsToPixels(*this, kLineRight - kLineLeft), 1);
        return f;
    };
    Line1 = line("Line1", kLine1Top, QPalette::Dark);
    Line2 = line("Line2", kLine2Top, QPalette::Light);

    // The tab order of the designed dialog; the labels take no focus.
    QWidget* order[] = {cboFindWhat, cboReplaceWith, chkMatchCase, chkFindWholeWords,
                        cmdReplace,  cmdReplaceAll,  cmdFindNext,  cmdCancel};
    // Links neighbours pairwise, so eight controls need seven calls; the bound i + 1 keeps order[i
    // + 1] inside the array.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }

    setFixedSize(platform::TwipsToPixels(*this, kClientWidthTwips),
                 platform::TwipsToPixels(*this, kClientHeightTwips));

    // The signal also fires when AddToHistory changes the text, so the buttons follow text set by
    // code as well as typing.
    connect(cboFindWhat, &QComboBox::editTextChanged, this,
            [this](const QString& text) { cmdFindNext->setEnabled(!text.isEmpty()); });
    connect(cboReplaceWith, &QComboBox::editTextChanged, this, [this](const QString& text) {
        cmdReplace->setEnabled(!text.isEmpty());
        cmdReplaceAll->setEnabled(!text.isEmpty());
    });
    connect(cmdFindNext, &QPushButton::clicked, this,
            [this] { Trap("cmdFindNext_Click", [&] { cmdFindNext_Click(); }); });
    connect(cmdReplace, &QPushButton::clicked, this,
            [this] { Trap("cmdReplace_Click", [&] { cmdReplace_Click(); }); });
    connect(cmdReplaceAll, &QPushButton::clicked, this,
            [this] { Trap("cmdReplaceAll_Click", [&] { cmdReplaceAll_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmFindReplace::reject);
}

frmFindReplace::~frmFindReplace() = default;

frmFindReplace& frmFindReplace::Default() {
    QPointer<frmFindReplace>& instance = DefaultInstance();
    if (instance.isNull()) {
        // Made without a parent, so no widget deletes it; UnloadDefault does.
        instance = new frmFindReplace();
    }
    return *instance;
}

frmFindReplace* frmFindReplace::LoadedDefault() {
    return DefaultInstance().data();
}

void frmFindReplace::UnloadDefault() {
    QPointer<frmFindReplace>& instance = DefaultInstance();
    if (instance.isNull()) {
        return;
    }
    frmFindReplace* dialog = instance.data();
    // Cleared before the dialog is hidden and deleted, so LoadedDefault already returns nullptr to
    // code that runs during the teardown.
    instance = nullptr;
    dialog->hide();
    delete dialog;
}

void frmFindReplace::Display(IFindController& oApplication, platform::RichTextBox& txtTextBox,
                             bool bShowReplace, bool bFindNext) {
    m_controller = &oApplication;
    // The target is kept while the editor stays the same. If the earlier editor is gone, Editor()
    // is null, differs from the new address, and the target is replaced.
    if (!m_target || m_target->Editor() != &txtTextBox) {
        m_target = std::make_unique<RichTextBoxFindTarget>(txtTextBox);
    }
    SetDialogCaptions(bShowReplace);
    for (QWidget* w : std::initializer_list<QWidget*>{lblReplaceWith, cboReplaceWith, cmdReplace,
                                                      cmdReplaceAll}) {
        w->setVisible(bShowReplace);
    }
    SeedFindText();
    // The cycle starts at the selection's start, but the first step skips the selection. With
    // "cat" selected at 10, the search runs from 13 to the end and then through [0, 10), so the
    // seeding word itself is not reported.
    m_search.BeginCycle(*m_target);
    // With bFindNext the dialog is only prepared, and the caller can go on with FindNext without
    // showing it.
    if (!bFindNext) {
        cboFindWhat->lineEdit()->selectAll();
        // The dialog may be unloaded while it is shown (the controller's
        // clean-up): nothing of it may be touched after that.
        const QPointer<frmFindReplace> alive(this);
        platform::ModalShow().ShowModal(*this);
        if (alive.isNull()) {
            return;
        }
    }
    // The pointer is borrowed from the caller; once it is null, ShowSearchFinished works without
    // an owner window.
    m_controller = nullptr;
}

void frmFindReplace::SetDialogCaptions(bool bShowReplace) {
    setWindowTitle(resources::LoadResString(bShowReplace ? 1402 : 1401));
    lblFindWhat->setText(resources::LoadResString(1403));
    lblReplaceWith->setText(resources::LoadResString(1404));
    chkMatchCase->setText(resources::LoadResString(1405));
    chkFindWholeWords->setText(resources::LoadResString(1406));
    cmdReplace->setText(resources::LoadResString(1407));
    cmdReplaceAll->setText(resources::LoadResString(1408));
    cmdFindNext->setText(resources::LoadResString(1409));
    cmdCancel->setText(resources::LoadResString(1410));
}

// Without a selection the find text of the previous use stays in the box.
void frmFindReplace::SeedFindText() {
    if (m_target->SelLength() > 0) {
        AddToHistory(*cboFindWhat, m_target->SelText());
    }
}

void frmFindReplace::AddToHistory(QComboBox& box, const QString& text) {
    // Matching is case-sensitive, so "Cat" and "cat" are separate entries.
    const int at = box.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) {
        box.addItem(text);
    }
    // A new text was appended, so its index is the last one: with three entries before, it becomes
    // 3.
    box.setCurrentIndex(at < 0 ? box.count() - 1 : at);
    // Selecting the entry that is already current leaves an edited text as
    // it was: the text is set as well.
    box.setEditText(text);
}

int frmFindReplace::Flags() const {
    // Both boxes checked give 2 + 4 = 6, neither gives 0.
    return FindReplaceSearch::Flags(chkFindWholeWords->isChecked(), chkMatchCase->isChecked());
}

IFindTarget& frmFindReplace::Target() {
    // The target is null only until the first Display. An editor destroyed later raises the same
    // error 91, but from the target's own check.
    if (!m_target) {
        throw base::RuntimeError(91, "Object variable or With block variable not set");
    }
    return *m_target;
}

std::int32_t frmFindReplace::FindNext() {
    return m_search.FindNext(Target(), cboFindWhat->currentText(), Flags());
}

void frmFindReplace::ShowSearchFinished() {
    // Stays 0 when there is no controller or the controller has no host.
    hostapi::WindowHandle owner = 0;
    if (m_controller) {
        if (const auto host = m_controller->VisioApplication()) {
            owner = host->WindowHandle32();
        }
    }
    platform::MessageBox().Show(
        resources::LoadResString(kSearchFinished),
        platform::MsgBoxStyle::vbOKOnly | platform::MsgBoxStyle::vbInformation,
        modGlobalConstants::g_sAppTitle, owner);
}

// A hit is remembered and stays selected. On a miss the last match is selected again, the message
// appears and the next cycle is set up from that selection.
void frmFindReplace::cmdFindNext_Click() {
    const std::int32_t r = FindNext();
    if (r > -1) {
        AddToHistory(*cboFindWhat, cboFindWhat->currentText());
    }
    // Must come before BeginCycleAfterEnd, which reads the selection. A last match at 20 of length
    // 3 gives origin 23, start 20 and end 19, so the next click searches from 23 and wraps to [0,
    // 20).
    m_search.SelectLastMatch(Target());
    if (r == -1) {
        ShowSearchFinished();
        m_search.BeginCycleAfterEnd(Target());
    }
}

void frmFindReplace::cmdReplace_Click() {
    const QString replacement = cboReplaceWith->currentText();
    // Without a selection this click only finds the next match, and the following click replaces
    // it. The replacement enters the history only when something was replaced.
    if (m_search.Replace(Target(), cboFindWhat->currentText(), replacement, Flags())) {
        AddToHistory(*cboReplaceWith, replacement);
    }
}

void frmFindReplace::cmdReplaceAll_Click() {
    const QString replacement = cboReplaceWith->currentText();
    platform::MousePointer().SetMousePointer(platform::vbHourglass);
    try {
        m_search.ReplaceAll(Target(), cboFindWhat->currentText(), replacement, Flags());
    } catch (...) {
        // The pointer is restored before the exception travels on to Trap, so the error report
        // does not appear under the hourglass.
        platform::MousePointer().SetMousePointer(platform::vbDefault);
        throw;
    }
    platform::MousePointer().SetMousePointer(platform::vbDefault);
    AddToHistory(*cboReplaceWith, replacement);
    // The count from ReplaceAll is not used: the message is the same for no replacement as for
    // many.
    ShowSearchFinished();
    // The next search begins a new cycle at the caret.
    m_search.BeginCycleAfterEnd(Target());
}

void frmFindReplace::reject() {
    // Set before hiding, so the find box holds the focus when the same object is shown again.
    cboFindWhat->setFocus();
    QDialog::reject();
}

}  // namespace find

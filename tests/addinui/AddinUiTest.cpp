// The notes add-in inside the real jotlet-host windows, offscreen: the add-in
// library loaded from the add-ons folder and started the way a user starts
// it, the pane as a dock of the drawing window, and everything driven by the
// host's own user actions (clicks on the drawing, keys and clicks in the
// pane, the host's menus, the dock's close button). Questions a person would
// answer go to scripted message boxes, the host's save question and scripted
// dialogs.

#include "QtTestApp.h"
#include "ScriptedPlatform.h"
#include "TestDrawing.h"
#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HostSettings.h"
#include "host/ui/HostUi.h"
#include "notes/cells/NoteCells.h"
#include "platform/commandbar/CommandBar.h"
#include "platform/commandbar/CommandBarBinder.h"
#include "platform/editor/RichTextBox.h"
#include "resources/ResourceImages.h"
#include "settings/modRegistryAPI.h"

#include "host/core/Drawing.h"
#include "host/core/HostShape.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

// Starts a host with scripted questions, opens a copied drawing, starts the add-in and compares
// three sides of a note: the pane's widgets, the cell formula in the drawing and the messages
// shown. AddinUiTest owns the host and the scripted services, and its helpers return a NotesPane
// of plain pointers that hold only while that pane lives. Answers have to be queued before the
// action that raises the question. Closing a pane is completed at the host's next idle event, so
// tests wait for that before they look at clean-up or stored settings. OneSettingsFolder reuses
// all this with a different place for the settings.
constexpr int kYes = 6;
constexpr int kNo = 7;

const char* const kFileMenu = "abSubMenuFile";
const char* const kToolbar = "abStandardToolbar";

// The notes window as it sits in its dock, reached through its widgets.
struct NotesPane {
    // None of these pointers owns anything, and all are null in a default NotesPane. ThePane
    // returns such an empty one on failure, which is why tests check a member before they use the
    // rest.
    QDockWidget* dock = nullptr;
    QWidget* form = nullptr;
    platform::CommandBar* bar = nullptr;
    platform::CommandBarBinder* binder = nullptr;
    platform::RichTextBox* editor = nullptr;

    platform::Tool& Tool(const char* band, const char* name) const { return bar->Tool(band, name); }
    QString Status() const { return Tool("abStatusBar", "lblStatus").Caption(); }
    // What the status pane's label really shows.
    QString StatusShown() const {
        // Status reads the caption held by the tool, while this reads the widget the binder made
        // for it, so a caption that was set but did not reach the screen shows as a difference. A
        // widget that is no label gives an empty string.
        auto* label = qobject_cast<QLabel*>(binder->ToolWidget("abStatusBar", "lblStatus"));
        return label != nullptr ? label->text() : QString();
    }
    QTextEdit* Edit() const { return editor->Editor(); }
    // The toolbar button of a tool, as the user clicks it.
    QToolButton* Button(const char* name) const {
        // The toolbar makes the widget for an action itself, so it has to be asked for it. The
        // result is null when the action is not on the bar or its widget is no tool button.
        return qobject_cast<QToolButton*>(
            binder->ToolBar(kToolbar)->widgetForAction(binder->Action(kToolbar, name)));
    }
};

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same as an empty file, so a drawing
    // that vanished compares unequal to its earlier content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool SamePicture(const QPixmap& a, int resourceId) {
    // Compares pixels, not pixmap identity. The null check comes first because two null images
    // count as equal, which would let a missing picture match a missing resource.
    return !a.isNull() && a.toImage() == resources::LoadResPicture(resourceId).toImage();
}

// An item of one of the host window's own menus, found by its text.
QAction* HostMenuItem(hostui::DrawingMainWindow* w, const QString& menu, const QString& item) {
    for (QAction* top : w->menuBar()->actions()) {
        // Texts are compared exactly, mnemonic ampersands included, so callers pass "&File" and
        // not "File".
        if (top->menu() != nullptr && top->text() == menu) {
            // The menu is not opened on screen, so the signal a real opening sends is raised by
            // hand; items filled in or renamed in answer to it are then in place before the
            // search.
            emit top->menu()->aboutToShow();
            for (QAction* a : top->menu()->actions()) {
                if (a->text() == item) {
                    return a;
                }
            }
        }
    }
    ADD_FAILURE() << "no menu item " << item.toStdString();
    return nullptr;
}

// The host's presenter with a record of the rectangles asked of anchored
// panes; everything else is the real windows' work.
class PaneRectRecorder final : public host::WindowPresenter {
  public:
    // Keeps only a reference: the real windows must outlive the recorder, and the recorder must
    // outlive its time as the application's presenter.
    explicit PaneRectRecorder(hostui::HostUi& ui) : m_ui(ui) {}
    hostapi::WindowHandle DrawingWindowOpened(host::HostWindow& window) override {
        return m_ui.DrawingWindowOpened(window);
    }
    hostapi::WindowHandle PaneAdded(host::HostWindow& pane) override {
        return m_ui.PaneAdded(pane);
    }
    void CaptionChanged(host::HostWindow& window) override { m_ui.CaptionChanged(window); }
    void WindowStateChanged(host::HostWindow& window) override { m_ui.WindowStateChanged(window); }
    void WindowRectChanged(host::HostWindow& window) override {
        // A window with an owner is a pane. Changes to the drawing window's own rectangle are
        // passed on without being recorded.
        if (window.Owner() != nullptr) {
            std::int32_t l = 0, t = 0, w = 0, h = 0;
            window.GetWindowRect(l, t, w, h);
            // Taken before the call is passed on, so the list holds the rectangle that was asked
            // for and not what the docking layout makes of it.
            requests.emplace_back(l, t, w, h);
        }
        m_ui.WindowRectChanged(window);
    }
    void SelectionChanged(host::HostWindow& window) override { m_ui.SelectionChanged(window); }
    void WindowClosed(host::HostWindow& window) override { m_ui.WindowClosed(window); }

    std::vector<QRect> requests;

  private:
    hostui::HostUi& m_ui;
};

std::string StoredFormat() {
    // Reads through the same registry functions and whichever store is in force, so the result
    // reflects what has been written so far. The tests see "0" before plain text is chosen and
    // stored, and "1" after.
    return modRegistryAPI::GetRegistryString(modRegistryAPI::HKEY_CURRENT_USER,
                                             "Software\\Tarnwell\\Brinkset_2003\\Jotlet 2003",
                                             "TextStorageFormat");
}

// The drawing copy and the scripted services are members and exist before SetUp runs, so the host
// starts with the services already in place. TearDown takes the host down while they are still
// alive.
class AddinUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be set before StartHost, which loads the add-in folders and fails if the add-in
        // is not among them.
        qputenv("JOTLET_ADDONS_DIR", JOTLET_ADDONS);
        // Comes before StartHost so that the host and the add-in it loads find their settings in
        // the test's folder from the first read on. A derived fixture overrides this step to
        // change where they are kept.
        UseSettings();

        StartHost();
    }

    // The host's and the add-in's settings: files of this test's own folder,
    // the add-in's through a store of the test's.
    virtual void UseSettings() {
        qputenv(hostui::kHostSettingsVariable,
                m_dir.filePath(QStringLiteral("host.ini")).toLocal8Bit());
        m_platform.UseRegistryFile(m_dir.filePath(QStringLiteral("registry.ini")));
    }

    // A host as jotlet-host starts one, with the questions a person answers scripted.
    void StartHost() {
        m_app = host::HostApplication::Create();
        m_ui = std::make_unique<hostui::HostUi>(m_app);
        // Errors are collected instead of shown, so a test can check at its end that there were
        // none, and can print them when there were.
        m_ui->SetErrorReporter(
            [this](const QString& title, const QString& text) { m_errors << title + ": " + text; });
        m_ui->SetSaveQuestion([this](host::HostDocument&) {
            // Counts every save question of the host, answered by script or not, which lets tests
            // tell the host's question from the add-in's message boxes.
            ++m_hostQuestions;
            // Answers are used up in order. When none is left the reply is Cancel, so an
            // unexpected question keeps the drawing open instead of discarding work: with one Save
            // queued, two questions get Save and then Cancel.
            const host::SaveAnswer a =
                m_answers.empty() ? host::SaveAnswer::Cancel : m_answers.front();
            if (!m_answers.empty()) {
                m_answers.pop_front();
            }
            return a;
        });
        // As jotlet-host does at start.
        const QStringList problems = m_ui->LoadAddinFolders();
        // A fatal check in a helper leaves only the helper. When SetUp is the caller, GoogleTest
        // then skips the test body; a test that calls StartHost itself carries on to its own next
        // check.
        ASSERT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        ASSERT_TRUE(m_ui->Addins().Contains("Jotlet.Application"));
    }

    void TearDown() override { TearDownHost(); }

    void TearDownHost() {
        // The windows are built on the application and go first. Tests may have reset either
        // pointer already, which does no harm, since resetting an empty pointer does nothing.
        m_ui.reset();
        m_app.reset();
        // Widgets released with deleteLater go only when their event is delivered, and no event
        // loop is running here to do that.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns null when the host cannot open the file; the reason is then in m_errors if the host
    // reported one.
    hostui::DrawingMainWindow* Open(const QString& path) {
        hostui::DrawingMainWindow* w = m_ui->OpenFile(path);
        if (w != nullptr) {
            // A fixed size gives the view a known layout for the clicks. The window is shown and
            // activated, and the events are run, before any test sends it mouse or key input.
            w->resize(1000, 700);
            w->show();
            w->activateWindow();
            QApplication::processEvents();
        }
        return w;
    }

    // The add-in's entry in the window's Add-ons menu, as the menu shows it.
    static QAction* AddonsEntry(hostui::DrawingMainWindow* w) {
        for (QAction* top : w->menuBar()->actions()) {
            if (top->menu() != nullptr && top->text() == QStringLiteral("&Add-ons")) {
                QMenu* menu = top->menu();
                // Raised by hand for the same reason as in HostMenuItem. The caller may get a new
                // action each time, so tests ask for the entry again before each start.
                emit menu->aboutToShow();
                for (QAction* a : menu->actions()) {
                    // The entry is recognised by the program name in its tool tip, so a change of
                    // its visible text does not break the search.
                    if (a->toolTip() == QStringLiteral("Jotlet.Application")) {
                        return a;
                    }
                }
            }
        }
        return nullptr;
    }

    // Opens the drawing and starts the add-in from the Add-ons menu.
    hostui::DrawingMainWindow* OpenAndStart() {
        hostui::DrawingMainWindow* w = Open(m_path);
        if (w == nullptr) {
            // Reports the host's own messages as the cause. The null result tells the test to
            // stop, as this failure alone does not end it.
            ADD_FAILURE() << m_errors.join('\n').toStdString();
            return nullptr;
        }
        QAction* entry = AddonsEntry(w);
        if (entry == nullptr) {
            ADD_FAILURE() << "no Add-ons entry";
            return nullptr;
        }
        entry->trigger();
        // Lets the new dock be laid out and shown before the caller looks up its widgets or clicks
        // on them.
        QApplication::processEvents();
        return w;
    }

    // The open notes panes of a window.
    static std::vector<NotesPane> Panes(hostui::DrawingMainWindow* w) {
        std::vector<NotesPane> out;
        for (const auto& pane : w->CoreWindow().Panes()) {
            // A closed pane can still be in the window's list, so the list's length is not the
            // number of open panes.
            if (pane->IsClosed()) {
                continue;
            }
            NotesPane p;
            p.dock = w->DockOf(*pane);
            if (p.dock == nullptr || p.dock->widget() == nullptr) {
                continue;
            }
            for (QWidget* child : p.dock->widget()->findChildren<QWidget*>()) {
                // The form is found by its class name because its type is not declared here.
                // Wrapping the name in QByteArray makes this a comparison of contents; two plain
                // character pointers would be compared by address.
                if (QByteArray(child->metaObject()->className()) == "window::frmJotNotesMain") {
                    p.form = child;
                    break;
                }
            }
            if (p.form != nullptr) {
                // These searches go by type and give null when nothing is found. ThePane checks
                // all three.
                p.bar = p.form->findChild<platform::CommandBar*>();
                p.binder = p.form->findChild<platform::CommandBarBinder*>();
                p.editor = p.form->findChild<platform::RichTextBox*>();
            }
            // A pane without a recognised form is still added, with its dock alone, so that a
            // half-built pane is counted and does not pass for no pane.
            out.push_back(p);
        }
        return out;
    }
    static NotesPane ThePane(hostui::DrawingMainWindow* w) {
        std::vector<NotesPane> panes = Panes(w);
        // Demands exactly one open pane with all its parts. Anything else is reported with the
        // number found, and the empty result makes the caller's null check stop the test.
        if (panes.size() != 1 || panes[0].form == nullptr || panes[0].bar == nullptr ||
            panes[0].binder == nullptr || panes[0].editor == nullptr) {
            ADD_FAILURE() << panes.size() << " notes panes";
            return {};
        }
        return panes[0];
    }

    static host::Page& PageOf(hostui::DrawingMainWindow* w) {
        // The page this window shows at the moment, so the result follows a change of page.
        return *w->CoreDocument().Model().Pages()[w->CoreWindow().PageIndex()];
    }
    static host::ShapeNode* ShapeAt(hostui::DrawingMainWindow* w, std::size_t i) {
        // The index is the position among the page's top-level shapes, not the shape's id. After a
        // deletion the same index can mean another shape: once shape 0 is gone, index 0 is the one
        // that followed it.
        return PageOf(w).Shapes().at(i);
    }
    // Clicks the middle of a top-level shape on the drawing view.
    static void ClickShape(hostui::DrawingMainWindow* w, std::size_t i,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The drawn page knows shapes by id, so the index is first turned into an id and then into
        // the outline drawn for it.
        const int id = ShapeAt(w, i)->Id();
        for (const render::RenderTopShape& t : w->View()->Page()->tops) {
            if (t.id == id) {
                // The centre is taken in page coordinates and mapped to the view, so the click
                // follows zoom and scrolling. The shape must not be covered by another at its
                // centre, or that one could take the click.
                QTest::mouseClick(w->View(), Qt::LeftButton, modifiers,
                                  w->View()->ToWidget(t.outline.boundingRect().center()).toPoint());
                return;
            }
        }
        ADD_FAILURE() << "shape " << id << " is not drawn";
    }
    static void ClickPaper(hostui::DrawingMainWindow* w) {
        // The point is in page coordinates and has to stay clear of every shape in the test
        // drawing; clicking it empties the selection.
        QTest::mouseClick(w->View(), Qt::LeftButton, Qt::NoModifier,
                          w->View()->ToWidget(QPointF(6, 1)).toPoint());
    }
    // The note's cell formula as the drawing holds it; empty when missing.
    static std::string Stored(hostui::DrawingMainWindow* w, std::size_t i, int note) {
        auto shape = w->CoreDocument().ShapeObject(*ShapeAt(w, i));
        const std::string cell = NoteCells::CellName(note);
        // A missing cell and an empty note are different results: without a cell this is an empty
        // string, while a note saved empty gives a formula of two quotation marks.
        return shape->CellExists(cell, 0) ? shape->Cells(cell)->Formula() : std::string();
    }
    static std::string Name(hostui::DrawingMainWindow* w, std::size_t i) {
        return ShapeAt(w, i)->Name();
    }

    // Types into the pane's editor with the keyboard.
    static void Type(const NotesPane& pane, const QString& text) {
        // The click gives the editor the keyboard focus as a user's would, but it also puts the
        // cursor wherever it lands. Moving to the end afterwards makes the text an addition, so
        // typing " more" after "afloat" gives "afloat more".
        QTest::mouseClick(pane.Edit()->viewport(), Qt::LeftButton);
        EXPECT_TRUE(pane.Edit()->hasFocus());
        pane.Edit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(pane.Edit(), text);
    }
    // A key with modifiers, held down for the add-in's key-state query too.
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Modifiers have to be given twice: Qt carries them in the key event, while the add-in
        // asks the keyboard service whether the key is down. For Ctrl+S, VK_CONTROL is set, the
        // event is sent, and everything is released. The release at both ends keeps a held key
        // from leaking into or out of this call.
        m_keys.ReleaseAll();
        if (modifiers & Qt::ShiftModifier) {
            m_keys.SetKeyDown(platform::VK_SHIFT);
        }
        if (modifiers & Qt::ControlModifier) {
            m_keys.SetKeyDown(platform::VK_CONTROL);
        }
        if (modifiers & Qt::AltModifier) {
            m_keys.SetKeyDown(platform::VK_MENU);
        }
        QTest::keyClick(target, key, modifiers);
        m_keys.ReleaseAll();
    }
    // Lets the event loop go quiet, so that the host raises its idle event.
    void WaitForIdle() {
        // The spy is made before any event runs, so an idle event raised early is not missed.
        QSignalSpy idle(m_ui.get(), &hostui::HostUi::IdleRaised);
        // An empty timer gives the event loop something to do, so that it has a reason to go quiet
        // again and report it.
        QTimer::singleShot(0, [] {});
        // At most five waits of 200 ms, one second in all. As in any helper, the fatal check below
        // ends only this function, and the test goes on with the failure recorded.
        for (int i = 0; i < 5 && idle.isEmpty(); ++i) {
            idle.wait(200);
        }
        ASSERT_FALSE(idle.isEmpty()) << "no idle";
    }

    QStringList Texts() const {
        QStringList out;
        for (const auto& box : m_boxes.Shown()) {
            out << box.text;
        }
        return out;
    }

    // Must be declared before m_dir and m_path, which are taken from it. Each test works on its
    // own copy, so it may save, overwrite and delete the file.
    testcommon::DrawingCopy m_drawing{"libvisio__color-boxes.vsdx", "boxes.vsdx"};
    const QTemporaryDir& m_dir = m_drawing.Folder();
    const QString m_path = m_drawing.QPath();
    // The other services are the real ones; the registry is the file
    // UseSettings gives it, if any.
    testcommon::ScriptedPlatform m_platform{
        testcommon::ScriptedPlatform::kMessageBoxes | testcommon::ScriptedPlatform::kMousePointer |
        testcommon::ScriptedPlatform::kKeyboard | testcommon::ScriptedPlatform::kFontDialog |
        testcommon::ScriptedPlatform::kModalShow};
    // This and the four references below point into m_platform and so have to follow it in the
    // class.
    platform::ScriptedMessageBoxService& m_boxes = m_platform.Boxes();
    platform::ScriptedMousePointerService& m_pointer = m_platform.Pointer();
    platform::ScriptedKeyboardService& m_keys = m_platform.Keys();
    platform::ScriptedFontDialogService& m_fonts = m_platform.Fonts();
    platform::ScriptedModalShowService& m_dialogs = m_platform.Dialogs();
    std::shared_ptr<host::HostApplication> m_app;
    std::unique_ptr<hostui::HostUi> m_ui;
    QStringList m_errors;
    // Used up from the front by the save question; a test fills it before the close or quit that
    // asks.
    std::deque<host::SaveAnswer> m_answers;
    int m_hostQuestions = 0;
};

TEST_F(AddinUiTest, StartedFromTheAddonsMenuThePaneIsADockWithTheNotesWindow) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    EXPECT_EQ(pane.dock->windowTitle(), QStringLiteral("Jotlet"));
    EXPECT_EQ(w->dockWidgetArea(pane.dock), Qt::RightDockWidgetArea);
    // The form must be embedded in the dock. As a window of its own it would not move, float or
    // close with it.
    EXPECT_FALSE(pane.form->isWindow());
    EXPECT_TRUE(pane.form->isVisible());
    EXPECT_EQ(pane.Status(), QStringLiteral("[No Shape Selected]"));
    EXPECT_EQ(pane.StatusShown(), QStringLiteral("[No Shape Selected]"));
    // In this state the editor holds a placeholder and no note, so its text says nothing about
    // what is stored.
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("No Shapes Selected"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(AddinUiTest, TheNoShapeStateShowsItsTextsAndDisablesTheTools) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    EXPECT_FALSE(pane.Edit()->isEnabled());
    // Sends keys although the editor is disabled: the placeholder must not become editable text
    // that could later be saved.
    QTest::keyClicks(pane.Edit(), QStringLiteral("typed"));
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("No Shapes Selected"));
    for (const char* tool : {"tbSaveCurrentNote", "tbNew", "tbBold", "tbFind", "tbNote1"}) {
        SCOPED_TRACE(tool);
        ASSERT_NE(pane.Button(tool), nullptr);
        EXPECT_FALSE(pane.Button(tool)->isEnabled());
    }
    EXPECT_FALSE(pane.binder->Action(kFileMenu, "mnuSaveCurrentNote")->isEnabled());
    // Leaving the pane has to work without a shape, so this entry stays enabled while the note
    // commands are off.
    EXPECT_TRUE(pane.binder->Action(kFileMenu, "mnuReturnToVisio")->isEnabled());
    for (int note = 1; note <= 3; ++note) {
        SCOPED_TRACE(note);
        const std::string tool = "tbNote" + std::to_string(note);
        EXPECT_EQ(pane.Tool(kFileMenu, ("mnuNote" + std::to_string(note)).c_str()).Caption(),
                  QStringLiteral("Note &%1").arg(note));
        // Pictures go by number: an empty note uses 102 plus its own, which is 103 to 105 for
        // notes 1 to 3. A stored note uses 105 plus its own, 106 to 108.
        EXPECT_TRUE(SamePicture(pane.Tool(kToolbar, tool.c_str()).Picture(0), 102 + note));
    }
}

TEST_F(AddinUiTest, StartingWithoutADocumentOnlySaysSo) {
    // The start counts as successful although no pane opens: the add-in refuses with its own
    // message, and the host has no error to report.
    EXPECT_TRUE(m_ui->StartAddin(QStringLiteral("Jotlet.Application")));
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, QStringLiteral("You must have a document open."));
    EXPECT_EQ(m_boxes.Shown()[0].style, 64);
    EXPECT_EQ(m_boxes.Shown()[0].title, QStringLiteral("Jotlet"));
    EXPECT_TRUE(m_ui->Windows().empty());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(AddinUiTest, ASecondStartOnTheSameWindowRefusesAndKeepsOnePane) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Panes(w).size(), 1u);
    AddonsEntry(w)->trigger();
    // The first start showed nothing, so the list holds just the refusal of the second.
    ASSERT_EQ(Texts(), QStringList{QStringLiteral("Jotlet is already running.")});
    EXPECT_EQ(m_boxes.Shown()[0].style, 64);
    EXPECT_EQ(Panes(w).size(), 1u);
}

TEST_F(AddinUiTest, ThePaneIsAskedForLeftTenAndThirtyPixelsAboveTheBottomInRealPixels) {
    PaneRectRecorder recorder(*m_ui);
    // Put in before the window opens and the add-in starts, so the first request for the pane's
    // rectangle is seen. Calls still reach the real windows through it.
    m_app->SetPresenter(&recorder);
    hostui::DrawingMainWindow* w = Open(m_path);
    ASSERT_NE(w, nullptr);
    w->resize(1000, 600);
    QApplication::processEvents();
    std::int32_t dl = 0, dt = 0, dw = 0, dh = 0;
    w->CoreWindow().GetWindowRect(dl, dt, dw, dh);
    // The expected top is worked out from this height, so the test first makes sure that the core
    // window has followed the resize.
    ASSERT_EQ(dh, 600);
    ASSERT_TRUE(m_ui->StartAddin(QStringLiteral("Jotlet.Application")));  // --addin
    // The pane's place is asked for once during the start, without a first guess that is corrected
    // later.
    ASSERT_EQ(recorder.requests.size(), 1u);
    const QRect asked = recorder.requests[0];
    EXPECT_EQ(asked.left(), 10);
    // The pane's lower edge lies 30 pixels above the window's: with a height of 250, the top would
    // be 600 - 250 - 30 = 320. The width expected below is a whole-number division, 1000 / 3 =
    // 333.
    EXPECT_EQ(asked.top(), 600 - asked.height() - 30);
    EXPECT_EQ(asked.width(), 1000 / 3);  // a third of the drawing window
    EXPECT_GT(asked.height(), 216) << "the designed client height plus the bars";
    // The dock takes the form's width beside the drawing.
    QApplication::processEvents();
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.dock, nullptr);
    EXPECT_EQ(pane.dock->width(), asked.width());
    EXPECT_EQ(pane.form->width(), asked.width());
    // The recorder is a local object, and the application holds a pointer to it. The real
    // presenter has to be back before the function ends, because the host is taken down after
    // that.
    m_app->SetPresenter(m_ui.get());
}

// The pane opens at a third of the drawing window's width, whatever the
// window; the width the user drags it to is the next pane's, as long as it
// leaves the drawing room.
TEST_F(AddinUiTest, ThePaneStartsAtAThirdOfTheWindowAndKeepsTheWidthTheUserLeftItAt) {
    hostui::DrawingMainWindow* w = Open(m_path);
    ASSERT_NE(w, nullptr);
    w->resize(1350, 700);
    QApplication::processEvents();
    ASSERT_TRUE(m_ui->StartAddin(QStringLiteral("Jotlet.Application")));
    QApplication::processEvents();
    NotesPane pane = ThePane(w);
    ASSERT_NE(pane.dock, nullptr);
    // No width has been stored yet in this test's registry file, so the pane takes a third: 1350 /
    // 3 = 450.
    EXPECT_EQ(pane.dock->width(), 1350 / 3);
    // Stands in for dragging the splitter. 380 differs from the 450 of the first start, so the
    // later checks cannot pass by way of the default.
    w->resizeDocks({pane.dock}, {380}, Qt::Horizontal);
    QApplication::processEvents();
    ASSERT_EQ(pane.dock->width(), 380);
    auto* close =
        pane.dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    // The width is looked for after the idle event, when the add-in cleans up behind the closed
    // pane.
    WaitForIdle();
    EXPECT_EQ(modRegistryAPI::GetRegistryString(modRegistryAPI::HKEY_CURRENT_USER,
                                                "Software\\Tarnwell\\Brinkset_2003\\Jotlet 2003",
                                                "PaneWidth"),
              "380");
    AddonsEntry(w)->trigger();
    QApplication::processEvents();
    // The second start makes a new dock and form. The old pointers belong to the closed pane, so
    // the variable is filled again before use.
    pane = ThePane(w);
    ASSERT_NE(pane.dock, nullptr);
    EXPECT_EQ(pane.dock->width(), 380);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

// CAPS and NUM follow the lock keys, INS the editor's overwrite mode, which
// the Insert key switches.
TEST_F(AddinUiTest, TheStatusBarShowsTheLockKeysAndOverwriteMode) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    Type(pane, QStringLiteral("abc"));
    // The indicators are tools whose enabled state is the light: enabled means on.
    auto shown = [&](const char* name) { return pane.Tool("abStatusBar", name).Enabled(); };
    for (const char* name : {"lblCapLock", "lblNumLock", "lblInsertLock"}) {
        EXPECT_FALSE(shown(name)) << name;
    }
    // A simulated key press does not change the lock state that the add-in asks for, so the state
    // is set first. The press then makes the status bar read it again.
    m_keys.SetKeyToggled(platform::VK_CAPITAL);
    QTest::keyClick(pane.Edit(), Qt::Key_CapsLock);
    EXPECT_TRUE(shown("lblCapLock"));
    EXPECT_FALSE(shown("lblNumLock"));
    m_keys.SetKeyToggled(platform::VK_NUMLOCK);
    // Caps lock is switched off without a key press of its own. The Num Lock press must refresh
    // both indicators, not just the one for the key pressed.
    m_keys.SetKeyToggled(platform::VK_CAPITAL, false);
    QTest::keyClick(pane.Edit(), Qt::Key_NumLock);
    EXPECT_FALSE(shown("lblCapLock"));
    EXPECT_TRUE(shown("lblNumLock"));

    // From the start of "abc", overwriting with XY replaces a and b and leaves the cursor at 2.
    // Back in insert mode, Z goes in at that place, which gives "XYZc".
    pane.editor->SetSelStart(0);
    QTest::keyClick(pane.Edit(), Qt::Key_Insert);
    EXPECT_TRUE(shown("lblInsertLock"));
    QTest::keyClicks(pane.Edit(), QStringLiteral("XY"));
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("XYc"));
    QTest::keyClick(pane.Edit(), Qt::Key_Insert);
    EXPECT_FALSE(shown("lblInsertLock"));
    QTest::keyClicks(pane.Edit(), QStringLiteral("Z"));
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("XYZc"));
}

TEST_F(AddinUiTest, ClickingShapesOnTheDrawingRebindsThePane) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    EXPECT_EQ(pane.StatusShown().toStdString(), "[" + Name(w, 0) + "]");
    EXPECT_TRUE(pane.Edit()->isEnabled());
    // The placeholder has to go when a shape is bound. This shape has no note yet, so the editor
    // is empty but can be used.
    EXPECT_TRUE(pane.editor->Text().isEmpty());
    EXPECT_TRUE(pane.Button("tbSaveCurrentNote")->isEnabled());
    // Shift adds to the selection, which leaves shapes 0 and 1 selected together.
    ClickShape(w, 1, Qt::ShiftModifier);
    EXPECT_EQ(pane.StatusShown(), QStringLiteral("[Multiple Shapes Selected]"));
    ClickPaper(w);
    EXPECT_EQ(pane.StatusShown(), QStringLiteral("[No Shape Selected]"));
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("No Shapes Selected"));
    EXPECT_FALSE(pane.Edit()->isEnabled());
    // Nothing was typed, so none of the three changes of selection had a reason to ask.
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(AddinUiTest, ASelectionChangeWithAnEditAsksBeforeRebinding) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    Type(pane, QStringLiteral("kept"));
    // The answer has to wait in the queue before the click, because the question is put and
    // answered while the click is being handled.
    m_boxes.QueueAnswer(kYes);
    ClickShape(w, 1);
    ASSERT_EQ(Texts(), QStringList{QStringLiteral("Do you want to save changes to Note 1?")});
    EXPECT_EQ(m_boxes.Shown()[0].style, 36);
    EXPECT_EQ(m_boxes.Shown()[0].owner, m_app->WindowHandle32());
    // Yes must write to the shape that is being left, although the click has already chosen
    // another. The next check makes sure that the new shape did not get the text.
    EXPECT_NE(Stored(w, 0, 1).find("kept"), std::string::npos);
    EXPECT_TRUE(Stored(w, 1, 1).empty());
    EXPECT_EQ(pane.StatusShown().toStdString(), "[" + Name(w, 1) + "]");
    EXPECT_TRUE(pane.editor->Text().isEmpty());

    Type(pane, QStringLiteral("dropped"));
    m_boxes.QueueAnswer(kNo);
    ClickShape(w, 2);
    EXPECT_EQ(m_boxes.Shown().size(), 2u);
    // No leaves the shape without a cell, not with an empty one.
    EXPECT_TRUE(Stored(w, 1, 1).empty());
    ClickShape(w, 0);
    EXPECT_EQ(m_boxes.Shown().size(), 2u) << "nothing pending after No";
    // The text comes back from the cell of shape 0, so the round trip through the stored formula
    // is covered as well.
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("kept"));
}

TEST_F(AddinUiTest, CtrlSInThePaneSavesTheNoteNotTheDrawing) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    // The file's bytes before any save. The host's Ctrl+S would rewrite the file, while saving a
    // note changes only the open drawing.
    const QByteArray original = ReadAll(m_path);
    ClickShape(w, 0);
    for (int note = 1; note <= 3; ++note) {
        SCOPED_TRACE(note);
        if (note > 1) {
            // The key is worked out from the number: Key_0 + 2 is the 2 key. Note 1 is current at
            // the start and needs no key.
            Key(pane.Edit(), static_cast<Qt::Key>(Qt::Key_0 + note), Qt::ControlModifier);
        }
        EXPECT_EQ(pane.Tool(kFileMenu, "mnuSaveCurrentNote").Caption(),
                  QStringLiteral("Sa&ve Note %1").arg(note));
        Type(pane, QStringLiteral("note %1").arg(note));
        Key(pane.Edit(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(pane.editor->Text(), QStringLiteral("note %1").arg(note)) << "no s typed";
        EXPECT_NE(Stored(w, 0, note).find("note " + std::to_string(note)), std::string::npos);
        // Each save is one step in the drawing's own undo list, named after the note.
        EXPECT_EQ(w->UndoAction()->text(), QStringLiteral("&Undo Save Note %1").arg(note));
        const std::string menu = "mnuNote" + std::to_string(note);
        const std::string button = "tbNote" + std::to_string(note);
        EXPECT_EQ(pane.Tool(kFileMenu, menu.c_str()).Caption(),
                  QStringLiteral("Note &%1 *").arg(note));
        // Only the start is compared, so the menu text may carry more after the caption.
        EXPECT_TRUE(pane.binder->Action(kFileMenu, menu.c_str())
                        ->text()
                        .startsWith(QStringLiteral("Note &%1 *").arg(note)));
        // All four picture slots of the button must change together, or an old picture would come
        // back in one of its states. For note 2 the number is 105 + 2 = 107.
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_TRUE(SamePicture(pane.Tool(kToolbar, button.c_str()).Picture(slot), 105 + note));
        }
        EXPECT_TRUE(pane.Tool(kToolbar, button.c_str()).Checked());
    }
    EXPECT_EQ(ReadAll(m_path), original) << "the host's own Ctrl+S did not run";
    EXPECT_EQ(pane.StatusShown().toStdString(), "[" + Name(w, 0) + "]");
    // Edit > Undo takes back the last note written.
    w->UndoAction()->trigger();
    // One undo takes back one note: note 3 is gone while note 2 stays.
    EXPECT_EQ(Stored(w, 0, 3).find("note 3"), std::string::npos);
    EXPECT_NE(Stored(w, 0, 2).find("note 2"), std::string::npos);
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(AddinUiTest, NoteThreeFromTheToolbarChangesTheCaptionsAndTips) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    QTest::mouseClick(pane.Button("tbNote3"), Qt::LeftButton);
    EXPECT_TRUE(pane.binder->Action(kFileMenu, "mnuSaveCurrentNote")
                    ->text()
                    .startsWith(QStringLiteral("Sa&ve Note 3")));
    EXPECT_EQ(pane.binder->Action(kFileMenu, "mnuSaveAs")->text(),
              QStringLiteral("Save Note 3 &As..."));
    // The tip is the caption without its mnemonic: "Sa&ve Note 3" becomes "Save Note 3".
    EXPECT_EQ(pane.Button("tbSaveCurrentNote")->toolTip(), QStringLiteral("Save Note 3"));
    EXPECT_TRUE(pane.Button("tbNote3")->isChecked());
    EXPECT_FALSE(pane.Button("tbNote1")->isChecked());
    EXPECT_TRUE(pane.binder->Action(kFileMenu, "mnuNote3")->isChecked());
    // Note 3 stays current on the next shape, and an edit asks under its number.
    Type(pane, QStringLiteral("third"));
    m_boxes.QueueAnswer(kYes);
    ClickShape(w, 1);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Do you want to save changes to Note 3?")});
    EXPECT_NE(Stored(w, 0, 3).find("third"), std::string::npos);
    // The save must use the number of the current note. Writing to note 1 would show here, since
    // that cell is otherwise missing.
    EXPECT_EQ(Stored(w, 0, 1).find("third"), std::string::npos);
    EXPECT_TRUE(pane.Button("tbNote3")->isChecked());
}

TEST_F(AddinUiTest, ClearNoteAsksAndOnlyASaveStoresTheEmptyNote) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    Type(pane, QStringLiteral("to clear"));
    QTest::mouseClick(pane.Button("tbSaveCurrentNote"), Qt::LeftButton);
    ASSERT_NE(Stored(w, 0, 1).find("to clear"), std::string::npos);

    // With No the editor must keep its text; with Yes further down it is emptied, but the drawing
    // is not touched until a save.
    m_boxes.QueueAnswer(kNo);
    QTest::mouseClick(pane.Button("tbNew"), Qt::LeftButton);
    EXPECT_EQ(Texts(),
              QStringList{QStringLiteral("Are you sure you want to clear the current note?")});
    EXPECT_EQ(m_boxes.Shown()[0].style, 36);
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("to clear"));
    m_boxes.QueueAnswer(kYes);
    pane.binder->Action(kFileMenu, "mnuNew")->trigger();
    EXPECT_TRUE(pane.editor->Text().isEmpty());
    EXPECT_NE(Stored(w, 0, 1).find("to clear"), std::string::npos) << "not stored yet";
    // The star stands for what the drawing holds and not for what the editor shows, so it survives
    // the clearing.
    EXPECT_EQ(pane.Tool(kFileMenu, "mnuNote1").Caption(), QStringLiteral("Note &1 *"));
    // Clearing counts as an edit, so leaving the shape asks to save it. This is the third
    // question, after the two about clearing.
    m_boxes.QueueAnswer(kYes);
    ClickShape(w, 1);
    ASSERT_EQ(m_boxes.Shown().size(), 3u);
    EXPECT_EQ(m_boxes.Shown()[2].text, QStringLiteral("Do you want to save changes to Note 1?"));
    EXPECT_EQ(Stored(w, 0, 1), "\"\"") << "an empty note keeps its cell";
    ClickShape(w, 0);
    // The cell still exists, but an empty note counts as no note: the star goes and the picture
    // returns to 102 + 1 = 103.
    EXPECT_EQ(pane.Tool(kFileMenu, "mnuNote1").Caption(), QStringLiteral("Note &1"));
    EXPECT_TRUE(SamePicture(pane.Tool(kToolbar, "tbNote1").Picture(0), 103));
}

// Keys pressed in the pane's editor: the add-in answers first; what it passes
// on reaches the editor, what it swallows or handles does not.
struct PaneKey {
    // Also used as the last part of the test's name, so it may hold letters and digits only.
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool reachesEditor;
    const char* textAfter;  // from "abc def" with the cursor at the start
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of PaneKey. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const PaneKey& key, std::ostream* os) {
    *os << key.name;
}

class AddinUiKeys : public AddinUiTest, public ::testing::WithParamInterface<PaneKey> {};

// Records the key presses that reach a widget.
class KeyRecorder : public QObject {
  public:
    std::vector<int> keys;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        }
        // False lets the event go on to the editor, so recording does not change what the key
        // does.
        return false;
    }
};

TEST_P(AddinUiKeys, AnsweredByTheAddinFirst) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    Type(pane, QStringLiteral("abc def"));
    pane.Edit()->moveCursor(QTextCursor::Start);
    KeyRecorder recorder;
    // Installed after the text has been typed, so the list holds nothing but the presses of the
    // key under test.
    pane.Edit()->installEventFilter(&recorder);
    Key(pane.Edit(), GetParam().key, GetParam().modifiers);
    pane.Edit()->removeEventFilter(&recorder);
    // The modifier keys' own presses go their way; the key itself is what counts.
    const bool reached = std::find(recorder.keys.begin(), recorder.keys.end(),
                                   static_cast<int>(GetParam().key)) != recorder.keys.end();
    // Reaching the editor and changing the text are checked apart. Delete does not arrive as a key
    // press, yet "abc def" becomes "bc def", because the add-in does the deleting; Ctrl+Shift+A
    // arrives and leaves the text alone.
    EXPECT_EQ(reached, GetParam().reachesEditor);
    EXPECT_EQ(pane.editor->Text(), QString::fromUtf8(GetParam().textAfter));
    // The drawing has seven shapes and one of them is selected, so a Delete that got through to
    // the host would leave six.
    EXPECT_EQ(PageOf(w).Shapes().size(), 7u) << "the host's Delete did not run";
    EXPECT_EQ(w->CoreWindow().SelectedShapes().size(), 1u);
}

// The Alt rows show that the add-in judges each key by itself: Alt+S goes on and types an s, while
// Alt+Q is swallowed and plain Q is typed as usual.
INSTANTIATE_TEST_SUITE_P(
    Table, AddinUiKeys,
    ::testing::Values(
        PaneKey{"CtrlShiftA", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true, "abc def"},
        PaneKey{"CtrlShiftB", Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, false, "abc def"},
        PaneKey{"AltS", Qt::Key_S, Qt::AltModifier, true, "sabc def"},
        PaneKey{"AltQ", Qt::Key_Q, Qt::AltModifier, false, "abc def"},
        PaneKey{"PlainQ", Qt::Key_Q, Qt::NoModifier, true, "qabc def"},
        PaneKey{"F5", Qt::Key_F5, Qt::NoModifier, false, "abc def"},
        PaneKey{"Delete", Qt::Key_Delete, Qt::NoModifier, false, "bc def"},
        PaneKey{"CtrlDelete", Qt::Key_Delete, Qt::ControlModifier, false, "bc def"},
        PaneKey{"ShiftDelete", Qt::Key_Delete, Qt::ShiftModifier, false, "bc def"},
        PaneKey{"CtrlAltDelete", Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, false,
                "bc def"}),
    [](const ::testing::TestParamInfo<PaneKey>& key) { return std::string(key.param.name); });

// A file dialog opened from the pane takes its own keys: Ctrl+V pastes into
// its file name box, not into the note behind it, and Ctrl+A selects the
// box's text.
TEST_F(AddinUiTest, KeysInAFileDialogOfThePaneStayInTheDialog) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    Type(pane, QStringLiteral("kept"));
    // The note is saved first so that nothing is pending. If a key meant for the dialog changed
    // the note, leaving the shape at the end would bring up a question.
    Key(pane.Edit(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(pane.Tool(kFileMenu, "mnuNote1").Caption(), QStringLiteral("Note &1 *"));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));

    // The form is the dialog's parent, so by ownership the file name box lies inside the pane.
    // That is the case in which keys could be mistaken for the pane's own.
    QFileDialog dialog(pane.form);
    // A native dialog has no Qt widgets to look up; Qt's own one contains the line edit searched
    // for next.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    // Returns at once, unlike exec, so the test can go on sending keys while the dialog is up.
    dialog.open();
    box->setFocus();
    box->setText(QStringLiteral("name"));
    // Ctrl+A leaves the whole name selected, so the paste that follows replaces it: the box ends
    // with "pasted" and not with "namepasted".
    Key(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->selectedText(), QStringLiteral("name"));
    Key(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("pasted"));
    dialog.close();
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("kept"));
    ClickShape(w, 1);
    EXPECT_TRUE(m_boxes.Shown().empty()) << "no edit pending behind the dialog";
}

// The note's context menu shows undo and redo without the keys the pane
// swallows; the entries work by click.
TEST_F(AddinUiTest, TheNotesMenuPromisesNoUndoKeyThePaneSwallows) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    Type(pane, QStringLiteral("typed"));
    Key(pane.Edit(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(pane.editor->Text(), QStringLiteral("typed")) << "the pane swallows Ctrl+Z";

    QWidget* viewport = pane.Edit()->viewport();
    // The event goes to the viewport, the part of a text edit that receives mouse events, at the
    // place where a right click would be.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // The names are those Qt gives the entries of its standard text menu, so they do not depend on
    // the language of the texts.
    QAction* undo = menu->findChild<QAction*>(QStringLiteral("edit-undo"));
    QAction* redo = menu->findChild<QAction*>(QStringLiteral("edit-redo"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    for (QAction* a : {undo, redo}) {
        // In a menu text, whatever follows a tab is shown as the key. Both this and the real
        // shortcut have to be empty for no key to appear.
        EXPECT_FALSE(a->text().contains(QLatin1Char('\t'))) << a->text().toStdString();
        EXPECT_TRUE(a->shortcut().isEmpty());
    }
    undo->trigger();
    menu->close();
    // The exact text is left open, since how much one undo takes back depends on how the editor
    // groups typed characters.
    EXPECT_NE(pane.editor->Text(), QStringLiteral("typed"));
}

TEST_F(AddinUiTest, TheDocksCloseButtonAsksOnceAndTheAddinCleansUpAtTheNextIdle) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    // A QPointer turns null when its widget is destroyed, which the plain pointer in NotesPane
    // cannot show.
    QPointer<QWidget> form = pane.form;
    ClickShape(w, 0);
    Type(pane, QStringLiteral("unsaved"));
    auto* close =
        pane.dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close, nullptr);
    m_boxes.QueueAnswer(kYes);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Do you want to save changes to Note 1?")});
    EXPECT_NE(Stored(w, 0, 1).find("unsaved"), std::string::npos);
    // The pane counts as closed at once. The form is looked for only after the idle event and the
    // delivery of deferred deletions.
    EXPECT_TRUE(Panes(w).empty());
    WaitForIdle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "the notes window went at clean-up";
    EXPECT_EQ(m_pointer.MousePointer(), platform::vbDefault);
    // The add-in no longer follows the drawing: clicks and keys are the host's.
    ClickShape(w, 1);
    // Sent to the drawing view, where Delete is the host's command: seven shapes become six. A
    // pane still listening could swallow the key or ask about the note.
    QTest::keyClick(w->View(), Qt::Key_Delete);
    EXPECT_EQ(PageOf(w).Shapes().size(), 6u);
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
    // It can be started again, and the host's own shut-down cleans up once more.
    AddonsEntry(w)->trigger();
    EXPECT_EQ(Panes(w).size(), 1u);
    // Takes the host down with the add-in running again. Nothing was typed since the restart, so
    // the count of messages must stay at one.
    m_ui.reset();
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(AddinUiTest, AFloatingPaneStillTakesItsKeysAndClosesTheSameWay) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    QPointer<QWidget> form = pane.form;
    ClickShape(w, 0);
    // A floating dock is a window of its own, so its keys no longer pass through the drawing
    // window. It is activated so that the editor can take the focus.
    pane.dock->setFloating(true);
    pane.dock->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(pane.dock->isWindow());
    Type(pane, QStringLiteral("afloat"));
    Key(pane.Edit(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(Stored(w, 0, 1).find("afloat"), std::string::npos);
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("afloat"));
    // Added after the save, so just this part is pending. The answer No must drop " more" and
    // leave the stored "afloat" as it is.
    Type(pane, QStringLiteral(" more"));
    m_boxes.QueueAnswer(kNo);
    auto* close =
        pane.dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Do you want to save changes to Note 1?")});
    EXPECT_EQ(Stored(w, 0, 1).find("more"), std::string::npos);
    WaitForIdle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(Panes(w).empty());
}

// Two drawings, each with its notes pane: a key pressed in one pane acts on
// that pane only (the keystroke names its pane; each add-in answers for its
// own).
TEST_F(AddinUiTest, KeysInTheSecondDrawingsPaneActOnThatPane) {
    hostui::DrawingMainWindow* first = OpenAndStart();
    ASSERT_NE(first, nullptr);
    // A second file is needed because each pane has to belong to a different document.
    const QString otherPath = m_dir.filePath(QStringLiteral("other.vsdx"));
    ASSERT_TRUE(QFile::copy(m_path, otherPath));
    hostui::DrawingMainWindow* second = Open(otherPath);
    ASSERT_NE(second, nullptr);
    AddonsEntry(second)->trigger();
    const NotesPane a = ThePane(first);
    const NotesPane b = ThePane(second);
    ASSERT_NE(a.form, nullptr);
    ASSERT_NE(b.form, nullptr);
    ClickShape(first, 0);
    // Both panes are bound to a shape, so either could take the save. An add-in that answered for
    // the wrong pane would leave its text in the first drawing.
    ClickShape(second, 0);
    second->activateWindow();
    Type(b, QStringLiteral("second drawing"));
    Key(b.Edit(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(Stored(second, 0, 1).find("second drawing"), std::string::npos);
    EXPECT_TRUE(Stored(first, 0, 1).empty()) << "the other drawing was written";
    // Catches a write to any shape of the first drawing, since each saved note adds an undo step.
    EXPECT_TRUE(first->CoreDocument().Model().UndoNames().empty());
}

TEST_F(AddinUiTest, TheExitCommandClosesThePaneAtTheNextIdleAskingOnce) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 5);
    Type(pane, QStringLiteral("on exit"));
    // The command only asks for the close; the question and the closing follow at the idle event.
    // The answer can therefore still be queued after this line.
    pane.binder->Action(kFileMenu, "mnuReturnToVisio")->trigger();
    EXPECT_EQ(Panes(w).size(), 1u) << "nothing closes before the idle moment";
    m_boxes.QueueAnswer(kYes);
    // The user decides seeing the note the question is about.
    QString shownWhenAsked;
    bool paneVisibleWhenAsked = false;
    // Runs while the question is up, the one moment at which the pane's visibility can be checked.
    m_boxes.SetOnShow([&](const platform::ShownMessageBox&) {
        paneVisibleWhenAsked = pane.dock->isVisible() && pane.form->isVisible();
        shownWhenAsked = pane.Edit()->toPlainText();
    });
    WaitForIdle();
    // The callback refers to local variables, and the message box service outlives this function,
    // so it must be taken out before they go.
    m_boxes.SetOnShow({});
    EXPECT_TRUE(paneVisibleWhenAsked);
    EXPECT_EQ(shownWhenAsked, QStringLiteral("on exit"));
    QApplication::processEvents();
    EXPECT_TRUE(Panes(w).empty());
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Do you want to save changes to Note 1?")});
    EXPECT_NE(Stored(w, 5, 1).find("on exit"), std::string::npos);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(AddinUiTest, FileCloseWithAPendingNoteAsksOnlyTheHostsQuestion) {
    const QByteArray original = ReadAll(m_path);
    // For each answer: whether the window goes, and whether the note ends up in the file. Cancel
    // gives neither, DontSave just the first, Save both.
    const struct {
        host::SaveAnswer answer;
        bool closed;
        bool written;
    } cases[] = {
        {host::SaveAnswer::Cancel, false, false},
        {host::SaveAnswer::DontSave, true, false},
        {host::SaveAnswer::Save, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Every round begins with the original bytes, so that a file changed by one case cannot
        // decide the result of the next.
        QFile::remove(m_path);
        QFile out(m_path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(original);
        out.close();
        m_boxes.Clear();
        m_hostQuestions = 0;
        hostui::DrawingMainWindow* w = OpenAndStart();
        ASSERT_NE(w, nullptr);
        const NotesPane pane = ThePane(w);
        ASSERT_NE(pane.form, nullptr);
        ClickShape(w, 2);
        Type(pane, QStringLiteral("pending"));
        ASSERT_TRUE(w->CoreDocument().Saved()) << "a note being typed is not yet a change";
        // Tells after the close whether the window was really destroyed; w itself may be dangling
        // by then.
        QPointer<hostui::DrawingMainWindow> guard(w);
        m_answers = {c.answer};
        // The note was typed but not saved, yet the close must count it as a change to the
        // drawing. The host's question covers the note too, so the pane stays silent.
        HostMenuItem(w, QStringLiteral("&File"), QStringLiteral("&Close"))->trigger();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(m_hostQuestions, 1) << "the pending note marks the drawing as changed";
        EXPECT_TRUE(m_boxes.Shown().empty()) << "no second question from the pane";
        EXPECT_EQ(guard.isNull(), c.closed);
        if (c.written) {
            // Reads the file afresh, apart from the running host, so the check covers what was
            // written and not what is in memory.
            auto again = host::Drawing::Open(m_path.toStdString());
            const std::string formula = again->Pages()[0]->Shapes()[2]->Formula("User.JotNote1");
            EXPECT_NE(formula.find("pending"), std::string::npos) << formula;
        } else {
            EXPECT_EQ(ReadAll(m_path), original);
        }
        if (!c.closed) {
            // The add-in still follows the drawing, its edit still pending.
            ASSERT_EQ(Panes(w).size(), 1u);
            // After Cancel the edit is still pending, as this question shows. No drops it, and the
            // close that follows answers DontSave so that the next round begins without an open
            // window.
            m_boxes.QueueAnswer(kNo);
            ClickShape(w, 3);
            EXPECT_EQ(Texts(),
                      QStringList{QStringLiteral("Do you want to save changes to Note 1?")});
            m_answers = {host::SaveAnswer::DontSave};
            w->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The add-in cleans up at the idle event, which has to come before the next round starts
        // it again.
        WaitForIdle();
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    }
}

// A close the user cancelled leaves the drawing open with the edit pending:
// closing the pane afterwards must still offer to save it.
TEST_F(AddinUiTest, ClosingThePaneAfterACancelledDocumentCloseStillAsks) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 1);
    Type(pane, QStringLiteral("not lost"));
    // Cancelling must not use up the pending edit: asking the host's question has already taken
    // the note into account once, and the pane still has to ask when it is closed.
    m_answers = {host::SaveAnswer::Cancel};
    HostMenuItem(w, QStringLiteral("&File"), QStringLiteral("&Close"))->trigger();
    ASSERT_EQ(m_hostQuestions, 1);
    ASSERT_EQ(Panes(w).size(), 1u);
    m_boxes.QueueAnswer(kYes);
    QTest::mouseClick(
        pane.dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton")),
        Qt::LeftButton);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Do you want to save changes to Note 1?")});
    EXPECT_NE(Stored(w, 1, 1).find("not lost"), std::string::npos);
    WaitForIdle();
}

TEST_F(AddinUiTest, UndoingThePasteOfTheBoundShapeLeavesNoPaneOnADeadShape) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    HostMenuItem(w, QStringLiteral("&Edit"), QStringLiteral("&Copy"))->trigger();
    // Paste selects the new shape, so the pane moves from the original to the copy, and the page
    // grows from seven shapes to eight.
    HostMenuItem(w, QStringLiteral("&Edit"), QStringLiteral("&Paste"))->trigger();
    ASSERT_EQ(PageOf(w).Shapes().size(), 8u);
    const std::string pastedName = w->CoreWindow().SelectedShapes().at(0)->Name();
    EXPECT_EQ(pane.StatusShown().toStdString(), "[" + pastedName + "]");
    Type(pane, QStringLiteral("on the copy"));
    // Typing in the pane adds no step to the drawing's undo list, so the paste is still the one to
    // be undone, and undoing it removes the shape the pane is bound to.
    EXPECT_EQ(w->UndoAction()->text(), QStringLiteral("&Undo Paste"));
    w->UndoAction()->trigger();
    ASSERT_EQ(PageOf(w).Shapes().size(), 7u);
    // The shape went with its selection: there is nowhere to save the edit, so
    // it is dropped without a question, and the pane lets go.
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_EQ(pane.StatusShown(), QStringLiteral("[No Shape Selected]"));
    EXPECT_FALSE(pane.Edit()->isEnabled());
    EXPECT_FALSE(pane.Button("tbSaveCurrentNote")->isEnabled());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

TEST_F(AddinUiTest, FileQuitWithAPendingNoteWritesItIntoTheSavedDrawing) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 4);
    Type(pane, QStringLiteral("at quit"));
    // One answer serves for the whole quit: the add-in must hand its note over within the host's
    // question and not ask again.
    m_answers = {host::SaveAnswer::Save};
    HostMenuItem(w, QStringLiteral("&File"), QStringLiteral("&Quit"))->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_hostQuestions, 1);
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_TRUE(m_ui->Windows().empty());
    // Opened again from the file, because the note has to be in what the save wrote. The shape
    // index 4 is the one clicked above.
    auto again = host::Drawing::Open(m_path.toStdString());
    EXPECT_NE(again->Pages()[0]->Shapes()[4]->Formula("User.JotNote1").find("at quit"),
              std::string::npos);
}

TEST_F(AddinUiTest, EditDeleteDropsThePendingEditWithoutAsking) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    Type(pane, QStringLiteral("goes with the shape"));
    // The selection changes because its shape is gone. Asking to save would offer something that
    // can no longer be done.
    HostMenuItem(w, QStringLiteral("&Edit"), QStringLiteral("&Delete"))->trigger();
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(PageOf(w).Shapes().size(), 6u);
    EXPECT_EQ(pane.StatusShown(), QStringLiteral("[No Shape Selected]"));
    // The latest undo step is the deletion, so the dropped note was not written just before it.
    EXPECT_EQ(w->UndoAction()->text(), QStringLiteral("&Undo Delete"));
    // Six shapes are left, so index 0 is now a different shape from the one deleted.
    ClickShape(w, 0);
    EXPECT_TRUE(m_boxes.Shown().empty()) << "nothing was pending any more";
}

TEST_F(AddinUiTest, RenameFromTheEditMenuDoesNotReloadTheNote) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    const QString before = pane.StatusShown();
    Type(pane, QStringLiteral("still here"));
    // Set before the menu item is triggered, because the rename dialog blocks in its own event
    // loop, and the timer fires inside that loop. If some other widget is modal, the lambda does
    // nothing.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setTextValue(QStringLiteral("Renamed box"));
            dialog->accept();
        }
    });
    HostMenuItem(w, QStringLiteral("&Edit"), QStringLiteral("Re&name Shape..."))->trigger();
    ASSERT_EQ(Name(w, 0), "Renamed box");
    // A rename does not change the selection, so the pane neither reads the name again nor reloads
    // the note. Reloading would throw away the text being typed.
    EXPECT_EQ(pane.StatusShown(), before) << "the new name shows at the next selection change";
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("still here"));
    m_boxes.QueueAnswer(kNo);
    ClickPaper(w);
    EXPECT_EQ(m_boxes.Shown().size(), 1u) << "the edit was still pending";
    ClickShape(w, 0);
    EXPECT_EQ(pane.StatusShown(), QStringLiteral("[Renamed box]"));
}

TEST_F(AddinUiTest, TheOptionReachesTheRegistryOnlyAtCleanUp) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // Removes the stored settings so that both rounds are first starts; otherwise the second
        // would begin with what the first left behind.
        QFile::remove(m_platform.RegistryFile().FilePath());
        hostui::DrawingMainWindow* w = OpenAndStart();
        ASSERT_NE(w, nullptr);
        // A first start with no stored settings creates the option.
        EXPECT_EQ(StoredFormat(), "0");
        const NotesPane pane = ThePane(w);
        ASSERT_NE(pane.form, nullptr);
        // The first button is the format stored as 0 and is checked at the start. The script
        // always picks the second one and then presses OK or Cancel, so the two rounds differ in
        // that button alone.
        m_dialogs.QueueScript([ok](QDialog& dialog) {
            const auto options = dialog.findChildren<QRadioButton*>();
            ASSERT_EQ(options.size(), 2);
            EXPECT_TRUE(options[0]->isChecked());
            QTest::mouseClick(options[1], Qt::LeftButton);
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (button->text() == (ok ? QStringLiteral("OK") : QStringLiteral("Cancel"))) {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        });
        pane.binder->Action("abSubMenuTools", "mnuOptions")->trigger();
        ASSERT_EQ(m_dialogs.Shown(), std::vector<QString>{QStringLiteral("Options")});
        // Empties the record of dialogs, so that the second round again finds exactly one.
        m_dialogs = {};
        w->activateWindow();  // the window system's part when a modal dialog closes
        // Even after OK the registry keeps the old value. The new choice lives in the running
        // add-in until clean-up.
        EXPECT_EQ(StoredFormat(), "0");
        ClickShape(w, 0);
        Type(pane, QStringLiteral("plain?"));
        Key(pane.Edit(), Qt::Key_S, Qt::ControlModifier);
        const std::string stored = Stored(w, 0, 1);
        // The choice already governs this save: after OK the formula holds no rtf, after Cancel it
        // does. One comparison with ok covers both rounds.
        EXPECT_EQ(stored.find("rtf") == std::string::npos, ok) << stored;
        // The dock's close button; the clean-up at the next idle stores the option.
        QTest::mouseClick(
            pane.dock->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton")),
            Qt::LeftButton);
        // Closing the pane is not yet clean-up, so the old value still stands here; the idle event
        // makes the difference.
        EXPECT_EQ(StoredFormat(), "0");
        WaitForIdle();
        EXPECT_EQ(StoredFormat(), ok ? "1" : "0");
        m_answers = {host::SaveAnswer::DontSave};
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AddinUiTest, ASelectionChangeDuringTheSaveCannotCorruptNotes) {
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    Type(pane, QStringLiteral("for the first"));
    // A click that the save's pause for painting lets through.
    QTimer::singleShot(0, w, [w] { ClickShape(w, 3); });
    Key(pane.Edit(), Qt::Key_S, Qt::ControlModifier);
    // Delivers the click if the save did not, so the checks below always look at the state after
    // it.
    QApplication::processEvents();
    ASSERT_EQ(w->CoreWindow().SelectedShapes().size(), 1u);
    ASSERT_EQ(w->CoreWindow().SelectedShapes()[0], ShapeAt(w, 3)) << "the click ran";
    EXPECT_NE(Stored(w, 0, 1).find("for the first"), std::string::npos);
    // The save must hold on to the shape it began with. Looking up the selection again after the
    // pause would put the first shape's text into shape 3.
    EXPECT_TRUE(Stored(w, 3, 1).empty()) << "the new selection got nothing";
    EXPECT_EQ(pane.StatusShown().toStdString(), "[" + Name(w, 3) + "]");
    EXPECT_TRUE(pane.editor->Text().isEmpty()) << "the pane shows the new shape's note";
    ClickShape(w, 0);
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("for the first"));
}

TEST_F(AddinUiTest, AJourneyThroughTheHostKeepsTheNotesInTheFile) {
    hostui::DrawingMainWindow* w = Open(m_path);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(m_ui->StartAddin(QStringLiteral("Jotlet.Application")));  // --addin
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    ClickShape(w, 0);
    ClickShape(w, 1, Qt::ShiftModifier);
    ClickShape(w, 2, Qt::ShiftModifier);
    ASSERT_EQ(pane.StatusShown(), QStringLiteral("[Multiple Shapes Selected]"));
    // Quotation marks, an ampersand and angle brackets each have a meaning in a cell formula or in
    // the XML of the file, so the text shows whether both ways of storing escape and restore it.
    Type(pane, QStringLiteral("shared \"quoted\" & <b>"));
    QTest::mouseClick(pane.Button("tbSaveCurrentNote"), Qt::LeftButton);
    const auto names = w->CoreDocument().Model().UndoNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Save Note 1"), 3) << "one step per shape";
    EXPECT_EQ(w->UndoAction()->text(), QStringLiteral("&Undo Save Note 1"));
    // The save made three steps, one for each shape, so a single undo leaves two of the three with
    // the note.
    w->UndoAction()->trigger();  // one step: one shape loses the note
    int holding = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        holding += Stored(w, i, 1).find("quoted") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(holding, 2);
    HostMenuItem(w, QStringLiteral("&File"), QStringLiteral("&Save"))->trigger();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    std::vector<bool> expected;
    // Remembers which shapes hold the note instead of assuming which one the undo took, and the
    // reopened file is compared with this.
    for (std::size_t i = 0; i < 3; ++i) {
        expected.push_back(Stored(w, i, 1).find("quoted") != std::string::npos);
    }
    HostMenuItem(w, QStringLiteral("&File"), QStringLiteral("&Close"))->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_hostQuestions, 0) << "nothing left unsaved";
    // The old host is taken down completely before the new one is made, so nothing but the file
    // can carry the notes over.
    m_ui.reset();
    m_app.reset();

    // A new host on the saved file.
    StartHost();
    hostui::DrawingMainWindow* again = OpenAndStart();
    ASSERT_NE(again, nullptr);
    const NotesPane reopened = ThePane(again);
    ASSERT_NE(reopened.form, nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ClickShape(again, i);
        EXPECT_EQ(reopened.editor->Text(),
                  expected[i] ? QStringLiteral("shared \"quoted\" & <b>") : QString());
        EXPECT_EQ(reopened.Tool(kFileMenu, "mnuNote1").Caption(),
                  expected[i] ? QStringLiteral("Note &1 *") : QStringLiteral("Note &1"));
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

// The host and the add-in as a user runs them: no store of the test's, each
// program finding its own settings file in one settings folder, either the
// default folder or through the two environment variables.
enum class SettingsPlace { DefaultFolder, Variables };

// Runs the same host without calling UseRegistryFile, so the add-in finds its store by its own
// rules.
class OneSettingsFolder : public AddinUiTest, public ::testing::WithParamInterface<SettingsPlace> {
  protected:
    void UseSettings() override {
        m_folder = m_dir.filePath(QStringLiteral("config/jotlet"));
        for (const char* name :
             {"XDG_CONFIG_HOME", hostui::kHostSettingsVariable, platform::kRegistryFileVariable}) {
            // The old values are kept before any is changed. An unset variable reads as a null
            // array, which TearDown tells apart from one set to nothing.
            m_saved.emplace_back(name, qgetenv(name));
        }
        // The folder watched is config/jotlet below the test's directory: the variable names the
        // parent, and the programs are expected to add the last part.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        if (GetParam() == SettingsPlace::DefaultFolder) {
            // Unset, not emptied, so that both programs fall back on their default file names. In
            // the other case the variables name different files in the same folder.
            qunsetenv(hostui::kHostSettingsVariable);
            qunsetenv(platform::kRegistryFileVariable);
        } else {
            qputenv(hostui::kHostSettingsVariable, (m_folder + "/host.ini").toLocal8Bit());
            qputenv(platform::kRegistryFileVariable, (m_folder + "/addin.ini").toLocal8Bit());
        }
    }
    void TearDown() override {
        // The host goes down first, while the variables still point into the test's folder;
        // settings written during shut-down would otherwise go elsewhere.
        AddinUiTest::TearDown();
        for (const auto& [name, value] : m_saved) {
            // Puts a variable that was not set back to unset; setting it to an empty value would
            // be a different state for later tests.
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }

    // The files each program keeps in the folder.
    QString HostFile() const {
        // The default case expects the host's own file name, the other the name given in
        // UseSettings. The add-in's file is worked out the same way below.
        return m_folder +
               (GetParam() == SettingsPlace::DefaultFolder ? "/jotlet-host.ini" : "/host.ini");
    }
    QString AddinFile() const {
        return m_folder +
               (GetParam() == SettingsPlace::DefaultFolder ? "/registry.ini" : "/addin.ini");
    }

    // Chooses plain text in the options dialog of the pane, or, with
    // `expectPlainText`, checks that the dialog opens on it and cancels.
    void Options(const NotesPane& pane, bool expectPlainText) {
        // Queued before the menu action, which shows the dialog. When checking, it presses Cancel,
        // so looking at the choice cannot be what stores it.
        m_dialogs.QueueScript([expectPlainText](QDialog& dialog) {
            const auto options = dialog.findChildren<QRadioButton*>();
            ASSERT_EQ(options.size(), 2);
            EXPECT_EQ(options[1]->isChecked(), expectPlainText);
            if (!expectPlainText) {
                QTest::mouseClick(options[1], Qt::LeftButton);
            }
            const QString press = expectPlainText ? QStringLiteral("Cancel") : QStringLiteral("OK");
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (button->text() == press) {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        });
        pane.binder->Action("abSubMenuTools", "mnuOptions")->trigger();
        ASSERT_EQ(m_dialogs.Shown(), std::vector<QString>{QStringLiteral("Options")});
        // Clears the record, since each call expects to find a single dialog.
        m_dialogs = {};
    }

    QString m_folder;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

TEST_P(OneSettingsFolder, TheStorageChoiceOutlivesASaveAndAQuitWithoutAnError) {
    {
        hostui::DrawingMainWindow* w = OpenAndStart();
        ASSERT_NE(w, nullptr);
        const NotesPane pane = ThePane(w);
        ASSERT_NE(pane.form, nullptr);
        Options(pane, false);
        w->activateWindow();
        HostMenuItem(w, QStringLiteral("&File"), QStringLiteral("&Save"))->trigger();
        // Quitting with the pane open must still store the option; the pane is not closed first
        // here.
        HostMenuItem(w, QStringLiteral("&File"), QStringLiteral("&Quit"))->trigger();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_ui->Windows().empty());
    }
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_EQ(m_hostQuestions, 0) << "the drawing was saved";
    // Each program wrote its own file, and only its own, into the one folder.
    QStringList expected{QFileInfo(AddinFile()).fileName(), QFileInfo(HostFile()).fileName()};
    // The directory listing comes sorted by name, so the expected names are sorted too. The whole
    // lists are compared, which also catches a stray third file.
    expected.sort();
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name), expected)
        << "a file each, and no other";
    EXPECT_EQ(StoredFormat(), "1");
    // Asks each program's own function for its path, so the file found in the folder is known to
    // be the one that program would use.
    EXPECT_EQ(hostui::HostSettingsFilePath(), HostFile());
    EXPECT_EQ(QString::fromStdString(platform::DefaultRegistryFilePath()), AddinFile());

    // Started again: the choice is still plain text, and notes are stored so.
    TearDownHost();
    StartHost();
    EXPECT_EQ(m_ui->RecentFiles(), QStringList{m_path}) << "the host kept its settings too";
    hostui::DrawingMainWindow* w = OpenAndStart();
    ASSERT_NE(w, nullptr);
    const NotesPane pane = ThePane(w);
    ASSERT_NE(pane.form, nullptr);
    // Checks that the dialog opens on plain text and cancels. The note saved afterwards shows that
    // the loaded choice is applied as well as displayed.
    Options(pane, true);
    w->activateWindow();
    ClickShape(w, 0);
    Type(pane, QStringLiteral("kept plain"));
    Key(pane.Edit(), Qt::Key_S, Qt::ControlModifier);
    const std::string stored = Stored(w, 0, 1);
    EXPECT_NE(stored.find("kept plain"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("rtf"), std::string::npos) << stored;
    // The saved note changed the drawing, so quitting asks this time. DontSave discards the note,
    // while the stored option must remain.
    m_answers = {host::SaveAnswer::DontSave};
    HostMenuItem(w, QStringLiteral("&File"), QStringLiteral("&Quit"))->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join('\n').toStdString();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_EQ(StoredFormat(), "1");
}

// Both places run through the same test; the last argument gives each case a readable name in
// place of a number.
INSTANTIATE_TEST_SUITE_P(Places, OneSettingsFolder,
                         ::testing::Values(SettingsPlace::DefaultFolder, SettingsPlace::Variables),
                         [](const ::testing::TestParamInfo<SettingsPlace>& place) {
                             return place.param == SettingsPlace::DefaultFolder
                                        ? std::string("DefaultFolder")
                                        : std::string("Variables");
                         });

}  // namespace

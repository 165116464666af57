// The drawing windows of jotlet-host driven offscreen over the real host
// core: selection, editing, undo by name, the close question, anchored
// panes, keystroke routing, idle and add-ins, with the events add-ins hear.

#include "QtTestApp.h"
#include "TestDrawing.h"
#include "host/ui/DrawingMainWindow.h"
#include "host/ui/DrawingView.h"
#include "host/ui/HelpDialogs.h"
#include "host/ui/HostSettings.h"
#include "host/ui/HostUi.h"

#include "host/core/HostShape.h"
#include "hostapi/HostRef.h"
#include "platform/window/WindowRegistry.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString kCorpus = QStringLiteral(JOTLET_TEST_DATA "/vsdx/");

// A file that cannot be opened gives empty bytes, the same as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything the host tells an add-in, in order.
struct EventLog : hostapi::ApplicationEvents,
                  hostapi::DocumentEvents,
                  hostapi::WindowEvents,
                  hostapi::ShapeEvents {
    // Names in the order of arrival, from every object the log is subscribed to. Keystrokes and
    // idle notices are kept in members of their own, so that they cannot disturb a comparison of
    // the whole list.
    std::vector<std::string> events;
    std::vector<hostapi::KeystrokeMessage> keys;
    std::vector<std::uintptr_t> consume;  // virtual keys answered with true
    int idles = 0;

    void BeforeDocumentClose(hostapi::IDocument&) override {
        events.push_back("BeforeDocumentClose");
    }
    // Records the key before answering, so keys that are offered but declined are in the list too.
    // With an empty consume list every key is declined.
    bool OnKeystrokeMessageForAddon(const hostapi::KeystrokeMessage& m) override {
        keys.push_back(m);
        return std::find(consume.begin(), consume.end(), m.wParam) != consume.end();
    }
    // Only counted: how many idle notices arrive depends on timing, so their names would make
    // exact comparisons of events unstable.
    void VisioIsIdle(hostapi::IApplication&) override { ++idles; }
    void BeforeDocumentSave(hostapi::IDocument&) override {
        events.push_back("BeforeDocumentSave");
    }
    void BeforeDocumentSaveAs(hostapi::IDocument&) override {
        events.push_back("BeforeDocumentSaveAs");
    }
    void DocumentCloseCanceled(hostapi::IDocument&) override {
        events.push_back("DocumentCloseCanceled");
    }
    // Does not object to the close, so in these tests it is the answer to the save question that
    // decides whether the window goes.
    bool QueryCancelDocumentClose(hostapi::IDocument&) override {
        events.push_back("QueryCancelDocumentClose");
        return false;
    }
    void SelectionChanged(hostapi::IWindow&) override { events.push_back("SelectionChanged"); }
    void BeforeWindowSelDelete(hostapi::IWindow&) override {
        events.push_back("BeforeWindowSelDelete");
    }
    void BeforeWindowClosed(hostapi::IWindow&) override { events.push_back("BeforeWindowClosed"); }
    void ShapeChanged(hostapi::IShape&) override { events.push_back("ShapeChanged"); }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
};

// Gives each test its own host core, user interface and copy of a drawing. Questions meant for the
// user are answered from m_answers and error messages are gathered in m_errors, so no test waits
// for a click. The HostRef members all report to the one m_log; assigning an object to one of them
// subscribes the log to that object.
class HostWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Recent files go to this test's own settings, not those of tests running beside it.
        qputenv(hostui::kHostSettingsVariable,
                m_dir.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        m_app = host::HostApplication::Create();
        m_ui = std::make_unique<hostui::HostUi>(m_app);
        m_ui->SetErrorReporter([this](const QString&, const QString& text) { m_errors << text; });
        // Takes the prepared answers from the front, one for each question. With none left it
        // answers Cancel, so a question the test did not prepare for keeps the window open instead
        // of throwing changes away. The second check is needed because an empty deque must not be
        // popped.
        m_ui->SetSaveQuestion([this](host::HostDocument&) {
            const host::SaveAnswer a =
                m_answers.empty() ? host::SaveAnswer::Cancel : m_answers.front();
            if (!m_answers.empty()) {
                m_answers.pop_front();
            }
            return a;
        });
        // Subscribes the log to the application right away. The document and window references
        // stay empty until Open, as there is no drawing yet.
        m_appEvents = m_app;
    }
    // Goes from the inside out: the subscriptions are given up first, while their objects still
    // exist, then the user interface, and last the core it was built on.
    void TearDown() override {
        m_shapeEvents.reset();
        m_windowEvents.reset();
        m_docEvents.reset();
        m_appEvents.reset();
        m_ui.reset();
        m_app.reset();
    }

    // Opens the test's drawing and turns the log to it. When the file is not opened it returns
    // null and the subscriptions stay as they were. On a later call the references move on to the
    // new document and window, which ends the subscriptions to the earlier ones.
    hostui::DrawingMainWindow* Open() {
        hostui::DrawingMainWindow* w = m_ui->OpenFile(m_path);
        if (w != nullptr) {
            // A set size and one round of the event loop give the view its layout before any test
            // turns page positions into widget positions.
            w->resize(1000, 700);
            QApplication::processEvents();
            // CoreDocument and CoreWindow return plain references; shared_from_this turns them
            // into the shared pointers that a HostRef holds.
            m_docEvents = w->CoreDocument().shared_from_this();
            m_windowEvents = w->CoreWindow().shared_from_this();
        }
        return w;
    }
    // Looks the page up anew through the current index. The reference belongs to the present
    // model, so it must not be kept across a reload from disk, which gives the document another
    // model.
    static host::Page& PageOf(hostui::DrawingMainWindow* w) {
        return *w->CoreDocument().Model().Pages()[w->CoreWindow().PageIndex()];
    }
    // The widget position of the middle of a top-level shape.
    static QPoint CentreOf(hostui::DrawingMainWindow* w, int shapeId) {
        // Searches the page as drawn, not the model, so the shape must already be on the view's
        // page. An unknown id fails the test and gives the point (0, 0), but the test goes on.
        for (const render::RenderTopShape& t : w->View()->Page()->tops) {
            if (t.id == shapeId) {
                return w->View()->ToWidget(t.outline.boundingRect().center()).toPoint();
            }
        }
        ADD_FAILURE() << "no shape " << shapeId;
        return {};
    }
    // Another program deletes the first shape of page `page` of the drawing and saves.
    void AnotherProgramDeletesAShape(std::size_t page) const {
        // A second application in the same process plays the other program. It has a document of
        // its own over the same path, so the host under test can learn of the deletion only from
        // the file. The page must have at least one shape, because the first one is taken.
        auto other = host::HostApplication::Create();
        auto doc = other->Open(m_path.toStdString());
        doc->DrawingWindow()->SetPageIndex(page);
        doc->DrawingWindow()->Select({doc->Model().Pages()[page]->Shapes().front()});
        doc->DrawingWindow()->DeleteSelection();
        ASSERT_TRUE(doc->Save());
    }
    // Keeps the order of the core's selection. Tests compare it exactly, so {a, b} and {b, a} are
    // different results.
    static std::vector<int> SelectedIds(hostui::DrawingMainWindow* w) {
        std::vector<int> ids;
        for (host::ShapeNode* s : w->CoreWindow().SelectedShapes()) {
            ids.push_back(s->Id());
        }
        return ids;
    }

    // Must stay ahead of m_dir and m_path, which are initialised from it: members are set up in
    // the order of their declaration.
    testcommon::DrawingCopy m_drawing{"libvisio__color-boxes.vsdx", "drawing.vsdx"};
    const QTemporaryDir& m_dir = m_drawing.Folder();
    const QString m_path = m_drawing.QPath();
    std::shared_ptr<host::HostApplication> m_app;
    std::unique_ptr<hostui::HostUi> m_ui;
    QStringList m_errors;
    std::deque<host::SaveAnswer> m_answers;
    // Stands before the references that are given its address. Members are destroyed in reverse
    // order, so the log outlives every subscription to it.
    EventLog m_log;
    hostapi::HostRef<hostapi::IApplication> m_appEvents{&m_log};
    hostapi::HostRef<hostapi::IDocument> m_docEvents{&m_log};
    hostapi::HostRef<hostapi::IWindow> m_windowEvents{&m_log};
    hostapi::HostRef<hostapi::IShape> m_shapeEvents{&m_log};
};

TEST_F(HostWindowTest, SelectionLikeADiagramEditorRaisesSelectionChanged) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const auto& shapes = PageOf(w).Shapes();
    // The sample drawing has seven top-level shapes; the counts in this and other tests start from
    // that number.
    ASSERT_EQ(shapes.size(), 7u);
    const int a = shapes[0]->Id();
    const int b = shapes[1]->Id();
    hostui::DrawingView* view = w->View();

    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, CentreOf(w, a));
    EXPECT_EQ(SelectedIds(w), std::vector<int>{a});
    // Shift adds the clicked shape to the selection. Ctrl, two lines on, takes out a shape that is
    // already selected.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, CentreOf(w, b));
    EXPECT_EQ(SelectedIds(w), (std::vector<int>{a, b}));
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, CentreOf(w, a));
    EXPECT_EQ(SelectedIds(w), std::vector<int>{b});
    EXPECT_EQ(view->Selection(), std::vector<int>{b});  // handles follow the core
    // One event for each of the three clicks.
    EXPECT_EQ(m_log.Count("SelectionChanged"), 3);

    // A rubber band from the page's corner around every box.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier,
                      view->ToWidget(QPointF(0.01, 8.2)).toPoint());
    // Page positions have y running upwards, so the band goes from near the top left corner (0.01,
    // 8.2) to near the bottom right one (11.6, 0.05) and takes in all seven shapes.
    QTest::mouseMove(view, view->ToWidget(QPointF(11.6, 0.05)).toPoint());
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier,
                        view->ToWidget(QPointF(11.6, 0.05)).toPoint());
    EXPECT_EQ(SelectedIds(w).size(), 7u);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_TRUE(SelectedIds(w).empty());
    w->SelectAll();
    EXPECT_EQ(SelectedIds(w).size(), 7u);
    // A click on empty paper clears it.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                      view->ToWidget(QPointF(6, 1)).toPoint());
    EXPECT_TRUE(SelectedIds(w).empty());
    // Three clicks before, then the rubber band, Escape, SelectAll and the click on empty paper: 3
    // + 4 = 7.
    EXPECT_EQ(m_log.Count("SelectionChanged"), 7);
}

TEST_F(HostWindowTest, DeleteRaisesItsPreEventAndUndoesByName) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->CoreWindow().Select({PageOf(w).Shapes()[2]});
    // Selecting the shape raised an event of its own. Clearing the log here leaves just those of
    // the deletion to compare.
    m_log.events.clear();
    w->DeleteSelection();
    // The order matters: the first event announces the deletion, the second follows because the
    // deleted shape has left the selection.
    EXPECT_EQ(m_log.events,
              (std::vector<std::string>{"BeforeWindowSelDelete", "SelectionChanged"}));
    EXPECT_EQ(PageOf(w).Shapes().size(), 6u);
    // The model has lost the shape at once, but the view draws from a page of its own. This brings
    // that page up to date without waiting for the event loop, which does the same job at the end
    // of the test.
    w->RefreshPage();
    EXPECT_EQ(w->View()->Page()->tops.size(), 6u);
    // The text of the action carries the name of the newest undo step, and Redo takes over the
    // name once the step is undone.
    EXPECT_EQ(w->UndoAction()->text(), QStringLiteral("&Undo Delete"));
    w->UndoAction()->trigger();
    EXPECT_EQ(PageOf(w).Shapes().size(), 7u);
    EXPECT_EQ(w->RedoAction()->text(), QStringLiteral("&Redo Delete"));
    w->RedoAction()->trigger();
    EXPECT_EQ(PageOf(w).Shapes().size(), 6u);
    QApplication::processEvents();
    EXPECT_EQ(w->View()->Page()->tops.size(), 6u);  // the page redraws after each step
}

TEST_F(HostWindowTest, RenameRaisesShapeChanged) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    host::ShapeNode* shape = PageOf(w).Shapes()[0];
    w->CoreWindow().Select({shape});
    // Assigning subscribes the log to this one shape, and it has to happen before the rename for
    // the event to be heard.
    m_shapeEvents = w->CoreDocument().ShapeObject(*shape);
    w->RenameSelection(QStringLiteral("Renamed box"));
    EXPECT_EQ(m_log.Count("ShapeChanged"), 1);
    EXPECT_EQ(shape->Name(), "Renamed box");
    EXPECT_EQ(w->UndoAction()->text(), QStringLiteral("&Undo Rename"));
}

TEST_F(HostWindowTest, ABurstOfChangesIsShownOnceAndNotesKeepThePageAsItIs) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Each change, on every top shape, in its own undo step; then the event loop runs.
    struct Case {
        const char* what;
        std::function<void(host::HostShape&)> change;
        // True when the change shows on the paper. The view then gets a new page object; otherwise
        // it must keep the very one it has.
        bool rebuildsThePage;
    };
    const std::vector<Case> cases = {
        {"a note",
         [](host::HostShape& s) {
             // The section and the row are added only where they are missing, so the change also
             // works on a shape that has them already.
             if (!s.SectionExists(hostapi::visSectionUser, 0)) {
                 s.AddSection(hostapi::visSectionUser);
             }
             if (!s.CellExists("User.JotNote1", 0)) {
                 s.AddNamedRow(hostapi::visSectionUser, "JotNote1", hostapi::visTagDefault);
             }
             // The inner quotes belong to the formula: they make it a text value.
             s.Cells("User.JotNote1")->SetFormula("\"a note\"");
         },
         false},
        {"a name", [](host::HostShape& s) { s.Rename(s.Name() + " renamed"); }, false},
        {"a place", [](host::HostShape& s) { s.Cells("PinX")->SetFormula("1.5"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept as an address: whether the page was rebuilt is told by the view pointing to another
        // object, not by comparing what is drawn.
        const render::RenderPage* before = w->View()->Page();
        // Made anew for each case, so that title changes from the case before are not counted.
        QSignalSpy titles(w, &QWidget::windowTitleChanged);
        for (host::ShapeNode* node : PageOf(w).Shapes()) {
            auto shape = w->CoreDocument().ShapeObject(*node);
            // Every shape gets a scope of its own, so each case leaves as many undo steps as there
            // are shapes, all with the same name.
            const std::int32_t scope = m_app->BeginUndoScope(std::string("Change ") + c.what);
            c.change(*shape);
            m_app->EndUndoScope(scope, true);
        }
        EXPECT_EQ(titles.count(), 0) << "nothing is shown while the burst goes on";
        w->FlushPendingChanges();  // what the event loop does once it is over
        EXPECT_EQ(w->View()->Page() != before, c.rebuildsThePage);
        EXPECT_TRUE(w->isWindowModified());
        EXPECT_EQ(w->UndoAction()->text(), QStringLiteral("&Undo Change %1").arg(c.what));
    }
    // Undoing a move shows the shape where it was.
    const render::RenderPage* moved = w->View()->Page();
    // The last case was the move, so the newest step is the move of the last shape and only that
    // shape goes back. The view has its new page right after the call, with no event loop run in
    // between.
    w->Undo();
    EXPECT_NE(w->View()->Page(), moved);
}

TEST_F(HostWindowTest, CopyPasteAndDuplicateCarryUserCellsUnderNewIdsAndSurviveSave) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    host::ShapeNode* shape = PageOf(w).Shapes()[0];
    auto obj = w->CoreDocument().ShapeObject(*shape);
    // The three calls inside the scope become a single undo step under the scope's name, as the
    // check of the Undo text shows.
    const std::int32_t scope = m_app->BeginUndoScope("Save Note 2");
    obj->AddSection(hostapi::visSectionUser);
    obj->AddNamedRow(hostapi::visSectionUser, "JotNote2", hostapi::visTagDefault);
    // Two layers of escaping: the cell's formula is "a ""note""", which stands for the text a
    // "note", as quotes inside a formula's text are doubled.
    obj->Cells("User.JotNote2")->SetFormula("\"a \"\"note\"\"\"");
    m_app->EndUndoScope(scope, true);
    EXPECT_EQ(w->UndoAction()->text(), QStringLiteral("&Undo Save Note 2"));

    w->CoreWindow().Select({shape});
    w->CopySelection();
    w->PasteClipboard();
    // Pasting leaves the new shape as the selection, and this is how the test gets hold of it. The
    // original must therefore no longer be selected.
    ASSERT_EQ(w->CoreWindow().SelectedShapes().size(), 1u);
    host::ShapeNode* pasted = w->CoreWindow().SelectedShapes()[0];
    EXPECT_NE(pasted->Id(), shape->Id());
    EXPECT_EQ(w->CoreDocument().ShapeObject(*pasted)->Cells("User.JotNote2")->Formula(),
              "\"a \"\"note\"\"\"");
    // Acts on the selection, which is now the pasted shape. So the user cell is carried through
    // two generations, and the page has 7 + 1 + 1 = 9 shapes.
    w->DuplicateSelection();
    EXPECT_EQ(PageOf(w).Shapes().size(), 9u);
    EXPECT_EQ(w->UndoAction()->text(), QStringLiteral("&Undo Duplicate"));
    const int duplicateId = w->CoreWindow().SelectedShapes()[0]->Id();

    w->SaveDocument();
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_EQ(m_log.Count("BeforeDocumentSave"), 1);
    // Reads the file into a separate model, so the checks below see what was written and not what
    // the open document still has in memory. Finding the duplicate by its id shows that ids are
    // kept by the save.
    auto again = host::Drawing::Open(m_path.toStdString());
    host::ShapeNode* reread = again->Pages()[0]->FindShape(duplicateId);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->Formula("User.JotNote2"), "\"a \"\"note\"\"\"");
    EXPECT_EQ(again->Pages()[0]->Shapes().size(), 9u);
}

// One round for each possible answer. A window that stays open tells add-ins that the close was
// cancelled; a close that goes on announces the document before the window, and a save comes ahead
// of both.
TEST_F(HostWindowTest, ClosingAChangedDrawingAsksAndRaisesTheCloseEventsInOrder) {
    const QByteArray original = ReadAll(m_path);
    const struct {
        host::SaveAnswer answer;
        std::vector<std::string> events;
        bool closed;
        bool written;
    } cases[] = {
        {host::SaveAnswer::Cancel,
         {"QueryCancelDocumentClose", "DocumentCloseCanceled"},
         false,
         false},
        {host::SaveAnswer::DontSave,
         {"QueryCancelDocumentClose", "BeforeDocumentClose", "BeforeWindowClosed"},
         true,
         false},
        {host::SaveAnswer::Save,
         {"QueryCancelDocumentClose", "BeforeDocumentSave", "BeforeDocumentClose",
          "BeforeWindowClosed"},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Puts the original bytes back, so that no round starts from a file which an earlier one
        // has written.
        QFile::remove(m_path);
        QFile out(m_path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(original);
        out.close();
        hostui::DrawingMainWindow* w = Open();
        ASSERT_NE(w, nullptr);
        w->CoreWindow().Select({PageOf(w).Shapes()[0]});
        // Only an unsaved change makes the close ask, and the log is cleared after it so that the
        // deletion's events do not count.
        w->DeleteSelection();
        m_log.events.clear();
        m_answers = {c.answer};
        // Turns null when the window is destroyed. After the close it is the guard that tells
        // whether w may still be used.
        QPointer<hostui::DrawingMainWindow> guard(w);
        w->close();
        QApplication::processEvents();
        // The closed window is deleted through a posted event, which processEvents does not
        // deliver for code running outside an event loop. Without this line the guard would still
        // point to the window.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(m_log.events, c.events);
        EXPECT_EQ(guard.isNull(), c.closed);
        EXPECT_EQ(m_ui->Windows().size(), c.closed ? 0u : 1u);
        EXPECT_EQ(ReadAll(m_path) != original, c.written);
        // After Cancel the window is still there. It is closed without saving, so that the next
        // round begins with no window open.
        if (!c.closed) {
            m_answers = {host::SaveAnswer::DontSave};
            w->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // These references would otherwise keep the closed drawing's document and window into the
        // next round.
        m_docEvents.reset();
        m_windowEvents.reset();
    }
}

// Drawings dragged from a file manager onto a window open as File > Open
// opens them; other files and remote addresses are not taken.
TEST_F(HostWindowTest, DroppedDrawingsOpenInWindowsOfTheirOwn) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QString second = m_dir.filePath(QStringLiteral("second.vsdx"));
    const QString upper = m_dir.filePath(QStringLiteral("UPPER.VSDM"));
    const QString text = m_dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QFile::copy(m_path, second));
    ASSERT_TRUE(QFile::copy(m_path, upper));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto local = [](const QString& path) { return QUrl::fromLocalFile(path); };
    const struct {
        const char* what;
        QList<QUrl> urls;
        // The files that must be open afterwards. An empty list means as well that both the drag
        // and the drop have to be refused.
        QStringList opened;
    } cases[] = {
        {"a drawing", {local(second)}, {second}},
        {"a drawing with macros, named in capitals", {local(upper)}, {upper}},
        {"a drawing among other files", {local(text), local(second)}, {second}},
        {"a text file", {local(text)}, {}},
        {"a folder", {local(m_dir.path())}, {}},
        {"a drawing on a web server", {QUrl(QStringLiteral("https://example.org/a.vsdx"))}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QMimeData data;
        data.setUrls(c.urls);
        const QPoint at = w->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        EXPECT_EQ(enter.isAccepted(), !c.opened.isEmpty());
        // The drop is sent even when the drag was refused, so the window has to turn it down on
        // its own account too.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &drop);
        EXPECT_EQ(drop.isAccepted(), !c.opened.isEmpty());
        QApplication::processEvents();
        QStringList open;
        for (hostui::DrawingMainWindow* v : m_ui->Windows()) {
            // Absolute paths are compared, so it does not matter in which form the document keeps
            // its name.
            open << QFileInfo(QString::fromStdString(v->CoreDocument().Name())).absoluteFilePath();
        }
        for (const QString& file : c.opened) {
            EXPECT_TRUE(open.contains(QFileInfo(file).absoluteFilePath()))
                << open.join(' ').toStdString();
        }
        EXPECT_FALSE(open.contains(QFileInfo(text).absoluteFilePath()));
    }
    // A drawing open already is shown again, not opened twice.
    EXPECT_EQ(m_ui->Windows().size(), 3u);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(' ').toStdString();
}

TEST_F(HostWindowTest, FilesThatCannotBeOpenedOrWrittenAreReportedAndLeftAlone) {
    // Two failures of different kinds, one by the file's format and one because nothing is there.
    // Each returns null and adds one message, in this order.
    EXPECT_EQ(m_ui->OpenFile(kCorpus + QStringLiteral("libvisio__fdo86729-utf8.vsd")), nullptr);
    EXPECT_EQ(m_ui->OpenFile(m_dir.filePath(QStringLiteral("missing.vsdx"))), nullptr);
    ASSERT_EQ(m_errors.size(), 2);
    EXPECT_TRUE(m_errors[0].contains(QStringLiteral(".vsd"))) << m_errors[0].toStdString();
    EXPECT_TRUE(m_errors[1].contains(QStringLiteral("missing.vsdx"))) << m_errors[1].toStdString();
    EXPECT_TRUE(m_ui->Windows().empty());

    const QByteArray original = ReadAll(m_path);
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->SelectAll();
    w->DeleteSelection();
    // The target folder does not exist, so the write must fail and add the third message. The
    // lines below check that the file on disk is unchanged and that the deletion still counts as
    // unsaved.
    EXPECT_FALSE(w->SaveDocumentAs(m_dir.filePath(QStringLiteral("no/such/folder/x.vsdx"))));
    EXPECT_EQ(m_errors.size(), 3);
    EXPECT_EQ(ReadAll(m_path), original);
    EXPECT_FALSE(w->CoreDocument().Saved());
    EXPECT_TRUE(w->isWindowModified());
    // The two files that failed to open have not entered the list, so the drawing is at its head.
    // On an empty list value(0) gives an empty string and the check fails without a crash.
    EXPECT_EQ(m_ui->RecentFiles().value(0), QFileInfo(m_path).absoluteFilePath());
}

TEST_F(HostWindowTest, AnchoredPaneIsADockWithCaptionStateRectAndClientArea) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->resize(800, 600);
    QApplication::processEvents();
    std::int32_t l = 0, t = 0, width = 0, height = 0;
    // The last two results are a width and a height, not the right and bottom edges.
    w->CoreWindow().GetWindowRect(l, t, width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    std::shared_ptr<hostapi::IWindow> pane =
        m_app->ActiveWindow()->Windows()->Add(hostapi::visAnchorBarAddon);
    EXPECT_THROW(m_app->ActiveWindow()->Windows()->Add(2), base::RuntimeError);
    pane->SetCaption("Jotlet");
    // The interface hides the concrete window type that DockOf needs. The cast holds because the
    // host's own core made this pane.
    auto& hostPane = static_cast<host::HostWindow&>(*pane);
    QDockWidget* dock = w->DockOf(hostPane);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Jotlet"));
    EXPECT_EQ(w->dockWidgetArea(dock), Qt::RightDockWidgetArea);

    // The handle is the client area: an add-in parents its own widget there.
    QWidget* client = platform::WidgetOf(pane->WindowHandle32());
    ASSERT_EQ(client, dock->widget());
    auto* form = new QLabel(QStringLiteral("notes"));
    // Once parented, the label belongs to the client widget, which deletes it along with itself,
    // so the test does not.
    platform::SetWindowStyle(platform::HandleOf(form), platform::kWindowStyleChild);
    ASSERT_TRUE(platform::SetParent(platform::HandleOf(form), pane->WindowHandle32()));
    EXPECT_EQ(form->parentWidget(), client);

    // Sets a single bit and leaves the rest of the state as it is; two lines on, the same bit is
    // cleared through its complement.
    pane->SetWindowState(pane->WindowState() | hostapi::visWSCollapsed);
    EXPECT_TRUE(client->isHidden());
    pane->SetWindowState(pane->WindowState() & ~hostapi::visWSCollapsed);
    EXPECT_FALSE(client->isHidden());

    pane->SetWindowRect(10, 320, 260, 250);
    QApplication::processEvents();
    // The width is a request to the dock layout, so a difference of up to 12 pixels is accepted.
    // The rectangle read back must match the dock exactly all the same.
    EXPECT_NEAR(dock->width(), 260, 12);
    pane->GetWindowRect(l, t, width, height);
    EXPECT_EQ(QRect(l, t, width, height),
              dock->geometry());  // where it really is, in window pixels
}

TEST_F(HostWindowTest, ClosingTheLastDrawingWindowIsAnnouncedButQuittingIsNot) {
    const QString second = m_dir.filePath(QStringLiteral("second.vsdx"));
    ASSERT_TRUE(QFile::copy(m_path, second));
    // Listens from before the first window opens, so the counts below cover the whole test.
    QSignalSpy last(m_ui.get(), &hostui::HostUi::LastDrawingWindowClosed);
    // Finds the command by its shortcut, as the window offers no accessor for it here, and gives
    // null when there is none.
    auto closeAction = [](hostui::DrawingMainWindow* w) -> QAction* {
        for (QAction* a : w->findChildren<QAction*>()) {
            if (a->shortcut() == QKeySequence(QKeySequence::Close)) {
                return a;
            }
        }
        return nullptr;
    };
    hostui::DrawingMainWindow* first = Open();
    hostui::DrawingMainWindow* other = m_ui->OpenFile(second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(closeAction(first), nullptr);
    closeAction(first)->trigger();  // File > Close, Ctrl+W
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(last.count(), 0) << "another drawing is still open";
    ASSERT_EQ(m_ui->Windows().size(), 1u);
    // The second close leaves no window, and only now does the signal come, once.
    closeAction(other)->trigger();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_ui->Windows().empty());
    EXPECT_EQ(last.count(), 1);

    // Opens a window again so that Quit has one to close. The count staying at 1 shows that the
    // windows closed by quitting do not raise the signal.
    ASSERT_NE(m_ui->OpenFile(second), nullptr);
    EXPECT_TRUE(m_ui->Quit());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_ui->Windows().empty());
    EXPECT_EQ(last.count(), 1) << "quitting ends the program instead";
}

TEST_F(HostWindowTest, RecentFilesThatNoLongerExistLeaveTheList) {
    const QString gone = m_dir.filePath(QStringLiteral("gone.vsdx"));
    ASSERT_TRUE(QFile::copy(m_path, gone));
    m_ui->NoteRecentFile(QFileInfo(m_path).absoluteFilePath());
    m_ui->NoteRecentFile(QFileInfo(gone).absoluteFilePath());
    ASSERT_EQ(m_ui->RecentFiles().size(), 2);
    ASSERT_TRUE(QFile::remove(gone));
    // The missing file is noticed when the list is read. The copy made next brings the file back
    // but not its entry, which shows that reading has also removed it from what is stored.
    EXPECT_EQ(m_ui->RecentFiles(), QStringList{QFileInfo(m_path).absoluteFilePath()});
    ASSERT_TRUE(QFile::copy(m_path, gone));
    EXPECT_EQ(m_ui->RecentFiles().size(), 1) << "dropped for good, not only hidden";
}

TEST_F(HostWindowTest, SettingsAnEarlierVersionKeptElsewhereAreTakenOver) {
    // The earlier place: Qt's own file for the organisation "Jotlet".
    const QString config = m_dir.filePath(QStringLiteral("config"));
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedFile = qgetenv(hostui::kHostSettingsVariable);
    // Points Qt's per-user settings into the test's folder. With the host's own variable unset as
    // well, the host falls back to its default path, which is what this test is about.
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qunsetenv(hostui::kHostSettingsVariable);
    const QString path = QFileInfo(m_path).absoluteFilePath();
    {
        // The block ends this object before the host reads: its destructor writes the value out to
        // the file.
        QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Jotlet"),
                          QStringLiteral("jotlet-host"));
        earlier.setValue(QStringLiteral("RecentFiles"), QStringList{path});
    }
    // This first read does the takeover. It finds the earlier list, and the checks after it show
    // the host's own file in place.
    EXPECT_EQ(m_ui->RecentFiles(), QStringList{path});
    EXPECT_EQ(hostui::HostSettingsFilePath(), config + QStringLiteral("/jotlet/jotlet-host.ini"));
    EXPECT_TRUE(QFileInfo::exists(hostui::HostSettingsFilePath()));
    // From then on the host's own file is the one it keeps.
    m_ui->NoteRecentFile(m_dir.filePath(QStringLiteral("other.vsdx")));
    // Reads the earlier place again: it must still have the one path, without the file noted just
    // above.
    QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Jotlet"),
                      QStringLiteral("jotlet-host"));
    EXPECT_EQ(earlier.value(QStringLiteral("RecentFiles")).toStringList(), QStringList{path});
    for (const auto& [name, value] : {std::pair{"XDG_CONFIG_HOME", savedConfig},
                                      std::pair{hostui::kHostSettingsVariable, savedFile}}) {
        // qgetenv gives a null array for a variable that was not set. Such a variable is removed
        // again, because setting it to an empty value would not be the same state.
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
}

TEST_F(HostWindowTest, StatusBarCountsShapesInTheSingularAndThePlural) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // Joins the texts of all labels with a bar. The checks with startsWith rely on the shape count
    // being the first label, and the bar after "1 shape" rules out both "1 shapes" and an added
    // count of selected ones.
    auto status = [w] {
        QStringList texts;
        for (QLabel* l : w->statusBar()->findChildren<QLabel*>()) {
            texts << l->text();
        }
        return texts.join(QLatin1Char('|'));
    };
    EXPECT_TRUE(status().contains(QStringLiteral("7 shapes"))) << status().toStdString();
    w->CoreWindow().Select({PageOf(w).Shapes()[0]});
    EXPECT_TRUE(status().contains(QStringLiteral("7 shapes, 1 selected")))
        << status().toStdString();
    // Keep one shape: delete all but the first.
    std::vector<host::ShapeNode*> rest(PageOf(w).Shapes().begin() + 1, PageOf(w).Shapes().end());
    // rest has its own copy of six of the seven pointers, so it does not change when the deletion
    // alters the page's list.
    w->CoreWindow().Select(rest);
    w->DeleteSelection();
    EXPECT_TRUE(status().startsWith(QStringLiteral("1 shape|"))) << status().toStdString();
    w->CoreWindow().Select({PageOf(w).Shapes()[0]});
    EXPECT_TRUE(status().startsWith(QStringLiteral("1 shape, 1 selected|")))
        << status().toStdString();
}

TEST_F(HostWindowTest, TheDrawingHasTheKeysAgainAfterTheRenameDialog) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->activateWindow();
    host::ShapeNode* shape = PageOf(w).Shapes()[0];
    w->CoreWindow().Select({shape});
    // The keys start out on the page tabs and not in the drawing, so the last check cannot pass
    // merely because the focus never moved.
    w->PageTabs()->setFocus();
    QAction* rename = nullptr;
    for (QAction* a : w->findChildren<QAction*>()) {
        if (a->shortcut() == QKeySequence(Qt::Key_F2)) {
            rename = a;
        }
    }
    ASSERT_NE(rename, nullptr);
    // The dialog runs inside trigger(), which returns only when it is closed. The answer is
    // therefore queued first, and the timer fires once the dialog's own event loop is running.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(QStringLiteral("Named in the dialog"));
        dialog->accept();
    });
    rename->trigger();
    EXPECT_EQ(shape->Name(), "Named in the dialog");
    EXPECT_EQ(w->focusWidget(), w->View());
}

// The window cuts the drawing at its page as a picture of the page does: a
// piece reaching past the page shows on the page only.
TEST(DrawingView, DrawingIsCutAtThePageEdge) {
    auto page = std::make_shared<render::RenderPage>();
    page->size = QSizeF(8.5, 11);
    render::RenderItem item;
    // Reaches 3 past the page on every side: from -3 to 11.5 across a width of 8.5, and from -3 to
    // 14 over a height of 11.
    item.fill.addRect(QRectF(-3, -3, 14.5, 17));
    item.fillColor = QColor(255, 0, 0);
    item.fillBrush = QBrush(item.fillColor);
    item.bounds = item.fill.boundingRect();
    page->items.push_back(item);
    hostui::DrawingView view;
    view.resize(500, 400);
    view.SetPage(page);
    const QImage shown = view.grab().toImage();
    // Page y runs upwards, so the paper's top left corner is (0, 11) and its bottom right one
    // (8.5, 0). Taken in this order they give a widget rectangle of positive size.
    const QRectF paper(view.ToWidget(QPointF(0, 11)), view.ToWidget(QPointF(8.5, 0)));
    int red = 0;
    int redOutside = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // Limits instead of the exact colour, so that slightly blended pixels still count as
            // red.
            const bool isRed = c.red() > 200 && c.green() < 80 && c.blue() < 80;
            red += isRed;
            // One pixel of slack on each side allows for rounding and smoothing at the paper's
            // edge.
            redOutside += isRed && !paper.adjusted(-1, -1, 1, 1).contains(QPointF(x, y));
        }
    }
    // Without this check a view that draws nothing would pass, as it has no red outside the page
    // either.
    EXPECT_GT(red, 1000);
    EXPECT_EQ(redOutside, 0);
}

TEST_F(HostWindowTest, ScrollBarsShowAndMoveAZoomedInPage) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    hostui::DrawingView* view = w->View();
    auto bars = [view] {
        std::vector<QScrollBar*> visible;
        for (QScrollBar* b : view->findChildren<QScrollBar*>()) {
            // isVisibleTo asks whether the bar is shown within the view, whether or not the window
            // itself is on the screen.
            if (b->isVisibleTo(view)) {
                visible.push_back(b);
            }
        }
        return visible;
    };
    EXPECT_TRUE(bars().empty()) << "the whole page fits";
    view->ZoomBy(4);
    ASSERT_EQ(bars().size(), 2u);
    for (QScrollBar* bar : bars()) {
        const QPointF before = view->ToWidget(QPointF(1, 1));
        bar->setValue(bar->value() + 50);
        const QPointF moved = view->ToWidget(QPointF(1, 1)) - before;
        // Moving a bar forward by 50 carries the page 50 pixels the other way, to the left or
        // upwards, which is why the value is negative.
        EXPECT_NEAR(bar->orientation() == Qt::Horizontal ? moved.x() : moved.y(), -50, 0.5);
    }
    view->FitPage();
    EXPECT_TRUE(bars().empty());
}

TEST_F(HostWindowTest, TheWheelScrollsShiftScrollsSidewaysAndCtrlZooms) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    hostui::DrawingView* view = w->View();
    // Zoomed in, the page is larger than the view, which leaves room to scroll in the directions
    // tried below.
    view->ZoomBy(4);
    const QPointF pointer(view->width() / 2.0, view->height() / 2.0);
    struct Case {
        const char* what;
        QPoint angle;
        // Filled in only for the touchpad. It then takes precedence over the angle: the page must
        // move by exactly (5, -12), whatever the angle of -24 would give.
        QPoint pixels;
        Qt::KeyboardModifiers modifiers;
        bool zooms;
        QPointF moved;  // where a page point goes on the screen; not for zooms
    };
    // One notch, an angle of 120, moves 20 pixels for each line of the system setting; with a
    // setting of three lines that is 60 pixels.
    const double notch = 20.0 * QApplication::wheelScrollLines();
    const Case cases[] = {
        {"a notch down", {0, -120}, {}, Qt::NoModifier, false, {0, -notch}},
        {"a notch up", {0, 120}, {}, Qt::NoModifier, false, {0, notch}},
        {"Shift and a notch down", {0, -120}, {}, Qt::ShiftModifier, false, {-notch, 0}},
        {"a sideways wheel", {-120, 0}, {}, Qt::NoModifier, false, {-notch, 0}},
        {"a touchpad", {0, -24}, {5, -12}, Qt::NoModifier, false, {5, -12}},
        {"Ctrl and a notch up", {0, 120}, {}, Qt::ControlModifier, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double zoom = view->Zoom();
        // Taken before the wheel turns. After a zoom this same page point must map back to the
        // pointer, which shows that the zoom is centred there and not on the middle of the view.
        const QPointF underPointer = view->ToPage(pointer);
        const QPointF before = view->ToWidget(QPointF(1, 1));
        QWheelEvent wheel(pointer, view->mapToGlobal(pointer), c.pixels, c.angle, Qt::NoButton,
                          c.modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        if (c.zooms) {
            // One notch multiplies the zoom by 1.2. The test measures against the zoom just before
            // the event, not against a fixed value.
            EXPECT_NEAR(view->Zoom(), zoom * 1.2, 1e-6);
            const QPointF kept = view->ToWidget(underPointer);
            EXPECT_NEAR(kept.x(), pointer.x(), 0.5) << "the page point under the pointer stays";
            EXPECT_NEAR(kept.y(), pointer.y(), 0.5);
        } else {
            // Compared exactly, since scrolling has no reason to compute the zoom anew.
            EXPECT_EQ(view->Zoom(), zoom);
            const QPointF moved = view->ToWidget(QPointF(1, 1)) - before;
            EXPECT_NEAR(moved.x(), c.moved.x(), 0.5);
            EXPECT_NEAR(moved.y(), c.moved.y(), 0.5);
        }
    }
}

TEST_F(HostWindowTest, BeforeWindowClosedIsRaisedOnceForEitherWayOfClosing) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton);
        // The pane has a log of its own, so events of the drawing window cannot enter the count.
        // It is declared before the reference that reports to it and so is destroyed after it.
        EventLog paneLog;
        std::shared_ptr<hostapi::IWindow> pane =
            m_app->ActiveWindow()->Windows()->Add(hostapi::visAnchorBarAddon);
        hostapi::HostRef<hostapi::IWindow> held{&paneLog};
        held = pane;
        auto& hostPane = static_cast<host::HostWindow&>(*pane);
        // The dock is deleted by the close, so it is watched through a pointer that turns null by
        // itself.
        QPointer<QDockWidget> dock = w->DockOf(hostPane);
        ASSERT_FALSE(dock.isNull());
        if (byButton) {
            dock->close();  // what the dock's close button does
        } else {
            pane->Close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(paneLog.Count("BeforeWindowClosed"), 1);
        // The shared pointer in the test keeps the core object alive after its dock has gone, so
        // it can still be asked.
        EXPECT_TRUE(hostPane.IsClosed());
        EXPECT_TRUE(dock.isNull());
        EXPECT_EQ(w->DockOf(hostPane), nullptr);
        EXPECT_THROW(pane->Close(), base::RuntimeError);  // already gone: no second event
        EXPECT_EQ(paneLog.Count("BeforeWindowClosed"), 1);
        held.reset();
    }
}

TEST_F(HostWindowTest, KeysInAnAddinPaneGoToTheAddinFirst) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    std::shared_ptr<hostapi::IWindow> pane =
        m_app->ActiveWindow()->Windows()->Add(hostapi::visAnchorBarAddon);
    auto* edit = new QLineEdit;
    // Puts the field into the pane's client area, which is what makes its keys the pane's.
    platform::SetParent(platform::HandleOf(edit), pane->WindowHandle32());
    w->show();
    w->activateWindow();
    edit->setFocus();
    m_log.consume = {0x51, 0x2E};  // Q and Delete
    // With a shape selected, a Delete that got through to the host would leave six shapes; the
    // count further down would show it.
    w->CoreWindow().Select({PageOf(w).Shapes()[0]});

    QTest::keyClick(edit, Qt::Key_Q);
    QTest::keyClick(edit, Qt::Key_W);
    // Two key presses, two entries: the declined W must not be offered a second time on its way to
    // the field.
    ASSERT_EQ(m_log.keys.size(), 2u);  // each key offered once
    EXPECT_EQ(m_log.keys[0].message, hostapi::visKeyDownMessage);
    EXPECT_EQ(m_log.keys[0].wParam, 0x51u);
    EXPECT_EQ(m_log.keys[1].wParam, 0x57u);
    EXPECT_EQ(edit->text(), QStringLiteral("w"));  // Q was consumed

    QTest::keyClick(edit, Qt::Key_Delete);  // consumed: the host's Delete does not run
    EXPECT_EQ(m_log.keys.back().wParam, 0x2Eu);
    EXPECT_EQ(PageOf(w).Shapes().size(), 7u);
    QTest::keyClick(edit, Qt::Key_F7);
    // Function keys are numbered from 0x70 for F1, so F7 is 0x70 + 6 = 0x76.
    EXPECT_EQ(m_log.keys.back().wParam, 0x76u);

    // Keys in the drawing itself are the host's.
    const std::size_t offered = m_log.keys.size();
    // Escape clears the selection made earlier, which shows that the key did reach the drawing
    // while the log got nothing new.
    QTest::keyClick(w->View(), Qt::Key_Escape);
    EXPECT_EQ(m_log.keys.size(), offered);
    EXPECT_TRUE(w->CoreWindow().SelectedShapes().empty());
}

// A dialog opened from a pane is a window of its own: its keys are its own,
// not the pane's, even though its parent is the pane's widget.
TEST_F(HostWindowTest, KeysInADialogOpenedFromAPaneAreNotThePanes) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    std::shared_ptr<hostapi::IWindow> pane =
        m_app->ActiveWindow()->Windows()->Add(hostapi::visAnchorBarAddon);
    auto* paneEdit = new QLineEdit;
    platform::SetParent(platform::HandleOf(paneEdit), pane->WindowHandle32());
    w->show();
    m_log.consume = {0x41, 0x56};  // A and V: the add-in's select-all and paste
    QApplication::clipboard()->setText(QStringLiteral("clip"));

    for (const bool fileDialog : {true, false}) {
        SCOPED_TRACE(fileDialog ? "file dialog" : "dialog");
        std::unique_ptr<QDialog> dialog;
        QLineEdit* box = nullptr;
        if (fileDialog) {
            // Has the pane's field as its parent, which is the point of the test. The unique_ptr
            // still deletes the dialog first, at the end of the round, and a deleted QObject
            // removes itself from its parent.
            auto* files = new QFileDialog(paneEdit);
            // Qt's own dialog is made of widgets, so its name field can be found by object name
            // and typed into; a dialog of the desktop would offer no such field.
            files->setOption(QFileDialog::DontUseNativeDialog);
            dialog.reset(files);
            box = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        } else {
            dialog = std::make_unique<QDialog>(paneEdit);
            box = new QLineEdit(dialog.get());
        }
        ASSERT_NE(box, nullptr);
        // Unlike exec, open returns at once, so the test can go on to send keys.
        dialog->open();
        box->setFocus();
        box->setText(QStringLiteral("name"));
        const std::size_t offered = m_log.keys.size();
        // A and V are both on the consume list. That Ctrl+A selects and Ctrl+V pastes in the box
        // shows that the add-in had no chance to take them.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(box->selectedText(), QStringLiteral("name"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), QStringLiteral("clip"));
        EXPECT_EQ(m_log.keys.size(), offered) << "no key of the dialog offered to the add-in";
        dialog->close();
    }

    // The pane's own widget still offers its keys first.
    paneEdit->setFocus();
    QTest::keyClick(paneEdit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(m_log.keys.empty());
    EXPECT_EQ(m_log.keys.back().wParam, 0x56u);
    EXPECT_TRUE(paneEdit->text().isEmpty()) << "consumed by the add-in";
}

TEST_F(HostWindowTest, IdleIsRaisedOnceTheEventsAreHandled) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    QSignalSpy spy(m_ui.get(), &hostui::HostUi::IdleRaised);
    // Stays at -1 until the queued event has run, so the loop can tell "not handled yet" from
    // "handled with no idle so far".
    int idlesAtEvent = -1;
    // A timer of zero length is an ordinary event for the loop. When it runs, it notes how many
    // idle notices came before it.
    QTimer::singleShot(0, [&] { idlesAtEvent = m_log.idles; });
    // Idle comes once the event has been handled, however the two interleave.
    for (int i = 0; i < 4 && (idlesAtEvent < 0 || m_log.idles <= idlesAtEvent); ++i) {
        spy.wait(1000);
    }
    ASSERT_GE(idlesAtEvent, 0);
    EXPECT_GT(m_log.idles, idlesAtEvent);  // raised after the event was handled
}

// Hands the application it receives back to the test through a pointer to the test's variable,
// which it does not own.
class RecordingAddin : public hostapi::IAddin {
  public:
    explicit RecordingAddin(std::shared_ptr<hostapi::IApplication>* seen) : m_seen(seen) {}
    void Connect(std::shared_ptr<hostapi::IApplication> app) override { *m_seen = std::move(app); }

  private:
    std::shared_ptr<hostapi::IApplication>* m_seen;
};

TEST_F(HostWindowTest, AddinsAreCreatedByProgIdAndHandedTheApplication) {
    std::shared_ptr<hostapi::IApplication> seen;
    m_ui->Addins().Register("Test.Recorder", "Recorder",
                            [&] { return std::make_unique<RecordingAddin>(&seen); });
    EXPECT_TRUE(m_ui->StartAddin(QStringLiteral("Test.Recorder")));
    // Compares pointers: the add-in must be given the very application the window runs on, not a
    // second one.
    EXPECT_EQ(seen, m_app);
    EXPECT_FALSE(m_ui->StartAddin(QStringLiteral("No.Such")));
    EXPECT_TRUE(m_errors.value(0).contains(QStringLiteral("No.Such")));

    // A folder with something that is not an add-in library, and a real one.
    QTemporaryDir bogus;
    QFile fake(bogus.filePath(QStringLiteral("fake.so")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    // A file that is no library gives one message that starts with its name. A folder that does
    // not exist, tried next, counts as having no add-ins and gives none.
    const QStringList problems = m_ui->Addins().LoadFolder(bogus.path());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("fake.so")));
    EXPECT_TRUE(m_ui->Addins().LoadFolder(bogus.filePath(QStringLiteral("none"))).isEmpty());

    EXPECT_TRUE(m_ui->Addins().LoadFolder(QStringLiteral(JOTLET_TEST_ADDONS)).isEmpty());
    ASSERT_TRUE(m_ui->Addins().Contains("Jotlet.TestAddin"));
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(m_ui->StartAddin(QStringLiteral("Jotlet.TestAddin")));
    // Starting the add-in has opened exactly one pane, and the title of its dock is the caption it
    // was given.
    ASSERT_EQ(w->CoreWindow().Panes().size(), 1u);
    EXPECT_EQ(w->DockOf(*w->CoreWindow().Panes()[0])->windowTitle(), QStringLiteral("Test add-in"));
}

TEST_F(HostWindowTest, PagesAreTabsAndTheCoreFollowsTheTab) {
    // Replaces drawing.vsdx before anything is opened, so Open, which goes by m_path, finds a
    // drawing with three pages.
    testcommon::CopyTestDrawing(m_dir, "aspose__Working-with-Pages__Drawing1.vsdx", "drawing.vsdx");
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->PageTabs()->count(), 3);
    EXPECT_EQ(w->PageTabs()->tabText(0), QStringLiteral("Flow 1"));
    EXPECT_EQ(w->PageTabs()->tabText(2), QStringLiteral("VBackground"));  // background pages last
    // The core shows the page of the first tab: a click selects shapes of that page.
    EXPECT_EQ(PageOf(w).Name(), "Flow 1");
    host::ShapeNode* first = PageOf(w).Shapes()[0];
    QTest::mouseClick(w->View(), Qt::LeftButton, Qt::NoModifier, CentreOf(w, first->Id()));
    ASSERT_EQ(w->CoreWindow().SelectedShapes().size(), 1u);
    // The shape clicked must belong to the page the core shows; a core still on another page would
    // select from the wrong one.
    EXPECT_EQ(w->CoreWindow().SelectedShapes()[0]->OwnerPage(), &PageOf(w));
    w->PageTabs()->setCurrentIndex(1);
    EXPECT_EQ(w->CoreDocument().Model().Pages()[w->CoreWindow().PageIndex()]->Name(), "Flow 2");
    // The view has followed the tab as well: it draws as many top-level shapes as the core's page
    // has.
    EXPECT_EQ(static_cast<int>(w->View()->Page()->tops.size()),
              static_cast<int>(PageOf(w).Shapes().size()));
}

}  // namespace

// A drawing another program holds opens read-only when the user agrees (and
// is never saved over); one another program changed while it was open with
// nothing unsaved is shown as the file is now.
TEST_F(HostWindowTest, DrawingsOthersHoldOpenReadOnlyAndOthersChangesAreShown) {
    // The name and the comma-separated contents follow the lock files of LibreOffice, which lie
    // beside the document; the first field is the holder's full name.
    const QString lockFile = m_dir.filePath(QStringLiteral(".~lock.drawing.vsdx#"));
    {
        QFile f(lockFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Jane Doe,jdoe,far-away,18.12.2024 13:56,file:///home/jdoe/.config/x;");
    }
    std::vector<std::string> holders;
    bool agree = false;
    // Captures agree by reference, so the same handler refuses the first opening and allows the
    // second. The holders gathered show that each opening asked once.
    m_ui->SetReadOnlyQuestion([&](const QString&, const host::LockHolder& holder) {
        holders.push_back(holder.fullName);
        return agree;
    });
    EXPECT_EQ(Open(), nullptr);
    agree = true;
    const QByteArray original = ReadAll(m_path);
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(holders, (std::vector<std::string>{"Jane Doe", "Jane Doe"}));
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("(read-only)")))
        << w->windowTitle().toStdString();
    w->SelectAll();
    w->DeleteSelection();
    // The shapes were deleted in the window, but the save is refused with one message, and the
    // file keeps its bytes.
    w->SaveDocument();
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors[0].contains(QStringLiteral("read-only"))) << m_errors[0].toStdString();
    EXPECT_EQ(ReadAll(m_path), original);
    // The deletion is still unsaved, so closing asks; without this prepared answer the question
    // would be answered with Cancel.
    m_answers.push_back(host::SaveAnswer::DontSave);
    ASSERT_TRUE(w->CoreDocument().RequestClose());
    QApplication::processEvents();
    // The other program's lock file must still be there: the removal would fail if opening
    // read-only or closing had taken it away.
    ASSERT_TRUE(QFile::remove(lockFile));

    w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->windowTitle().contains(QStringLiteral("(read-only)")));
    const std::size_t page = w->CoreWindow().PageIndex();
    const std::size_t before = w->View()->Page()->tops.size();
    // At least two shapes, so that the page still has one after the other program's deletion.
    ASSERT_GT(before, 1u);
    AnotherProgramDeletesAShape(page);
    // Reading the file again gives the document a new model, so the address tells whether that
    // happened. Page and shape pointers from the old model are not to be used afterwards.
    const host::Drawing* old = &w->CoreDocument().Model();
    // Calls the check directly, so the result does not hang on the timing of window or file
    // events.
    w->CheckDisk();
    EXPECT_NE(&w->CoreDocument().Model(), old);
    EXPECT_EQ(w->CoreWindow().PageIndex(), page);
    QApplication::processEvents();
    EXPECT_EQ(w->View()->Page()->tops.size(), before - 1);
    EXPECT_TRUE(w->CoreDocument().Saved());
    // Still the single message from the read-only save; the reload has added none.
    EXPECT_EQ(m_errors.size(), 1);
}

// While the window is the active one, a change of its file by another
// program is seen without a change of focus: a drawing without changes of
// its own is read again soon after the file settles.
TEST_F(HostWindowTest, AnotherProgramsSaveIsReadWhileTheWindowIsActive) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    // The window has to be the active one before the file changes, which the assertion below makes
    // sure of.
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    ASSERT_TRUE(w->isActiveWindow());
    const host::Drawing* old = &w->CoreDocument().Model();
    const std::size_t before = w->View()->Page()->tops.size();
    AnotherProgramDeletesAShape(w->CoreWindow().PageIndex());
    // Runs the event loop until the model is another one, for five seconds at most. Nothing in
    // this test calls CheckDisk, so the host must notice the file by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return &w->CoreDocument().Model() != old; }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(w->View()->Page()->tops.size(), before - 1);
    // Once read again, the new state of the file is the known one and no longer counts as a
    // change.
    EXPECT_FALSE(w->CoreDocument().ChangedOnDisk());
    EXPECT_TRUE(m_errors.isEmpty());
}

// Saving over another program's change asks once: the window coming back to
// the front while the question is open asks nothing more, and no progress
// bar stands over the question before any work has begun.
TEST_F(HostWindowTest, ASaveOverAnotherProgramsChangeAsksOnce) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    ASSERT_TRUE(w->isActiveWindow());
    const std::size_t page = w->CoreWindow().PageIndex();
    AnotherProgramDeletesAShape(page);
    // A change of the host's own, then Save (no activation in between).
    w->CoreWindow().Select({PageOf(w).Shapes().back()});
    // Now the file lacks its first shape and the window its last, each without the other's change.
    // That is the conflict the save has to ask about.
    w->DeleteSelection();
    int questions = 0;
    int progressShown = 0;
    m_ui->SetDiskChangeQuestion([&](host::HostDocument&) {
        ++questions;
        // Looks at every progress dialog of the window, both when the question opens and again
        // after the wait, since one might appear only with a delay.
        for (QProgressDialog* p : w->findChildren<QProgressDialog*>()) {
            progressShown += p->isVisible() ? 1 : 0;
        }
        // Only the first question brings the window back to the front. If that did raise a second
        // one, it is counted and answered instead of nesting further.
        if (questions == 1) {
            QEvent activation(QEvent::ActivationChange);
            QApplication::sendEvent(w, &activation);
            QTest::qWait(600);  // past the progress bar's delay
            for (QProgressDialog* p : w->findChildren<QProgressDialog*>()) {
                progressShown += p->isVisible() ? 1 : 0;
            }
        }
        host::DiskChangeAnswer keep;
        // Answers for the host's own version, so the save goes through and the document ends up
        // saved.
        keep.kind = host::DiskChangeAnswer::KeepMine;
        return keep;
    });
    w->SaveDocument();
    QApplication::processEvents();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(progressShown, 0);
    EXPECT_TRUE(w->CoreDocument().Saved());
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
}

namespace {

// The drawing's keyboard: Tab and Shift+Tab step through the shapes in
// stacking order, round at the ends, Ctrl adds to the selection, and the
// shape reached is scrolled into view.
TEST_F(HostWindowTest, TabStepsThroughTheShapesAndScrollsThemIntoView) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    w->show();
    w->activateWindow();
    hostui::DrawingView* view = w->View();
    view->setFocus();
    const auto& shapes = PageOf(w).Shapes();
    ASSERT_EQ(shapes.size(), 7u);
    auto id = [&](std::size_t i) { return shapes[i]->Id(); };

    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(SelectedIds(w), std::vector<int>{id(0)});
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(SelectedIds(w), std::vector<int>{id(1)});
    // Qt reports Shift with Tab as a key of its own, Backtab, so the test sends that one and not
    // Tab with a modifier.
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(w), std::vector<int>{id(0)});
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(SelectedIds(w), std::vector<int>{id(6)}) << "round from the first to the last";
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(SelectedIds(w), std::vector<int>{id(0)}) << "and from the last to the first";
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
    // Starts with the first shape selected from the step before; each Ctrl+Tab then adds the next
    // one.
    EXPECT_EQ(SelectedIds(w), (std::vector<int>{id(0), id(1), id(2)}));
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // The shape last reached was id(2), so one step back is id(1). It is selected already and
    // moves to the end of the list, as the new place to go on from.
    EXPECT_EQ(SelectedIds(w), (std::vector<int>{id(0), id(2), id(1)}))
        << "backwards from the shape last reached";
    EXPECT_EQ(view->hasFocus(), true) << "Tab stays in the drawing";

    // Zoomed in far, the next shape is off the view until Tab reaches it.
    view->SetZoom(2000, QPointF(0, 0));
    QTest::keyClick(view, Qt::Key_Tab);
    // The shape last reached was id(1), so a plain Tab goes on to id(2) and leaves only that one
    // selected.
    ASSERT_EQ(SelectedIds(w), std::vector<int>{id(2)});
    const QRectF box = view->Page()->tops[2].outline.boundingRect();
    const QPointF centre = view->ToWidget(box.center());
    // Checks only the centre, because at this zoom a shape can be larger than the view.
    EXPECT_TRUE(QRectF(view->rect()).contains(centre))
        << centre.x() << "," << centre.y() << " in " << view->width() << "x" << view->height();
}

// F6 takes the keys from the drawing to each visible pane in turn and back;
// Shift+F6 the other way. A pane gets them where it had them last.
TEST_F(HostWindowTest, F6MovesTheKeysBetweenTheDrawingAndEachPane) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    std::vector<QLineEdit*> edits;
    for (const char* caption : {"First", "Second"}) {
        std::shared_ptr<hostapi::IWindow> pane =
            m_app->ActiveWindow()->Windows()->Add(hostapi::visAnchorBarAddon);
        pane->SetCaption(caption);
        auto* box = new QWidget;
        auto* layout = new QVBoxLayout(box);
        // Each pane gets two fields. The one kept in edits is created first and also put at the
        // top of the layout, so it comes first by creation and by position.
        edits.push_back(new QLineEdit(box));
        layout->addWidget(new QLineEdit(box));
        layout->insertWidget(0, edits.back());
        platform::SetParent(platform::HandleOf(box), pane->WindowHandle32());
    }
    w->show();
    w->activateWindow();
    QApplication::processEvents();
    w->View()->setFocus();
    m_log.consume = {0x75};  // an add-in that swallows F6 cannot keep the keys in its pane
    // Sends the key to whichever widget has the focus now and returns the one that has it
    // afterwards, so that the calls below can be read as a round trip.
    auto f6 = [&](Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, m);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(f6(), edits[0]);
    EXPECT_EQ(f6(), edits[1]);
    // The third press closes the circle: drawing, first pane, second pane, drawing.
    EXPECT_EQ(f6(), w->View());
    EXPECT_EQ(f6(Qt::ShiftModifier), edits[1]);
    // The pane's second field had the keys last: F6 returns there.
    QWidget* second = edits[1]->parentWidget()->findChildren<QLineEdit*>().at(1);
    // findChildren lists the fields in the order of their creation, so the one at index 1 is the
    // field that is not in edits.
    ASSERT_NE(second, edits[1]);
    second->setFocus();
    EXPECT_EQ(f6(Qt::ShiftModifier), edits[0]);
    EXPECT_EQ(f6(), second);
    // A hidden pane is passed over.
    for (QDockWidget* dock : w->findChildren<QDockWidget*>()) {
        if (dock->windowTitle() == QStringLiteral("First")) {
            dock->hide();
        }
    }
    // The keys were in the second pane, so the next stop is the drawing. The press after it would
    // reach the first pane, but that one is hidden, so the second pane gets them, in the field
    // used last.
    EXPECT_EQ(f6(), w->View());
    EXPECT_EQ(f6(), second);
    EXPECT_TRUE(std::none_of(m_log.keys.begin(), m_log.keys.end(),
                             [](const hostapi::KeystrokeMessage& k) { return k.wParam == 0x75; }))
        << "F6 is never offered to the add-in";
}

// Every entry of the menus can be reached from the keyboard: a shortcut or
// an access key.
TEST_F(HostWindowTest, EveryMenuCommandHasAShortcutOrAnAccessKey) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    // A pane is open during the check, so any entries that depend on one are included.
    m_app->ActiveWindow()->Windows()->Add(hostapi::visAnchorBarAddon)->SetCaption("Pane");
    // A std::function and not a plain lambda, because the check calls itself for submenus.
    std::function<void(QMenu*)> check = [&](QMenu* menu) {
        // Gives a menu that fills itself on opening the chance to do so, without showing it. It
        // must come before the entries are read.
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            // Entries that are disabled at the moment are passed over, so the check covers what
            // can be chosen in this state.
            if (a->isSeparator() || !a->isEnabled()) {
                continue;
            }
            // An ampersand before a character marks the access key, as the "&U" in "&Undo Delete"
            // does. Either this or a shortcut is enough.
            EXPECT_TRUE(!a->shortcut().isEmpty() ||
                        a->text().contains(QRegularExpression(QStringLiteral("&[^&]"))))
                << menu->title().toStdString() << " > " << a->text().toStdString();
            if (a->menu() != nullptr) {
                check(a->menu());
            }
        }
    };
    for (QAction* top : w->menuBar()->actions()) {
        ASSERT_NE(top->menu(), nullptr);
        EXPECT_TRUE(top->text().contains(QLatin1Char('&'))) << top->text().toStdString();
        check(top->menu());
    }
}

// The Help menu comes last; F1 is its manual's key in the drawing and in a
// pane whose add-in leaves F1 alone, and the add-in's where it takes F1.
TEST_F(HostWindowTest, F1IsTheManualsKeyUnlessThePanesAddinTakesIt) {
    hostui::DrawingMainWindow* w = Open();
    ASSERT_NE(w, nullptr);
    const QList<QAction*> menus = w->menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.back()->text(), QStringLiteral("&Help"));
    QStringList entries;
    for (QAction* a : menus.back()->menu()->actions()) {
        if (!a->isSeparator()) {
            entries << a->text();
        }
    }
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("Jotlet Host &Manual"), QStringLiteral("&Add-ins..."),
                           QStringLiteral("&About Jotlet Host")}));
    auto* manual = w->findChild<QAction*>(QStringLiteral("helpManual"));
    ASSERT_NE(manual, nullptr);
    // The manual itself is not shown here: only whether F1 reaches it.
    QObject::disconnect(manual, &QAction::triggered, nullptr, nullptr);
    // Has to be made after the disconnect above, which removes every receiver of the signal and
    // would take the spy with it.
    QSignalSpy opened(manual, &QAction::triggered);

    std::shared_ptr<hostapi::IWindow> pane =
        m_app->ActiveWindow()->Windows()->Add(hostapi::visAnchorBarAddon);
    auto* edit = new QLineEdit;
    platform::SetParent(platform::HandleOf(edit), pane->WindowHandle32());
    w->show();
    w->activateWindow();
    // Shortcuts are matched for the active window, so no key is sent until the window is really
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    w->View()->setFocus();
    QTest::keyClick(w->View(), Qt::Key_F1);
    EXPECT_EQ(opened.count(), 1);

    edit->setFocus();
    m_log.consume = {};
    QTest::keyClick(edit, Qt::Key_F1);  // offered, left alone: the host's
    // F1 is 0x70. The add-in was asked first and declined, and only then did the key become the
    // host's, which raises the count to 2.
    EXPECT_EQ(m_log.keys.back().wParam, 0x70u);
    EXPECT_EQ(opened.count(), 2);

    m_log.consume = {0x70};
    const std::size_t offered = m_log.keys.size();
    QTest::keyClick(edit, Qt::Key_F1);  // taken by the add-in
    // The key was offered again, but the add-in took it, so the manual's count must stay at 2.
    EXPECT_EQ(m_log.keys.size(), offered + 1);
    EXPECT_EQ(opened.count(), 2);
}

TEST_F(HostWindowTest, TheAddinsWindowListsTheRegisteredAddins) {
    hostui::AddinRegistry registry;
    // The factories return null: the checks below need only the ids and the names.
    registry.Register("Test.First", "The first add-in", [] { return nullptr; });
    registry.Register("Test.Bare", "", [] { return nullptr; });
    std::unique_ptr<QDialog> dialog(hostui::CreateAddinsDialog(nullptr, registry));
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("addinList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("The first add-in"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Test.First"));
    // An add-in registered without a name is listed under its program id, so no row is blank in
    // the first column.
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Test.Bare"));
    auto* details = dialog->findChild<QLabel*>(QStringLiteral("addinDetails"));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->text().contains(QString::number(hostapi::kAddinInterfaceVersion)));
}

TEST(HelpAbout, NamesTheProgramItsVersionAndQts) {
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    const QString text = hostui::AboutText();
    // The version is global to the process, so it is put back as soon as the text has been made,
    // before any check.
    QCoreApplication::setApplicationVersion(saved);
    EXPECT_TRUE(text.contains(QStringLiteral("Jotlet Host 9.8.7")));
    // qVersion() is the Qt the program runs with, QT_VERSION_STR the one it was compiled against.
    // The two can differ, so the text must name both.
    EXPECT_TRUE(text.contains(QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()))));
    EXPECT_TRUE(text.contains(QStringLiteral(QT_VERSION_STR)));
}

}  // namespace

// The notes add-in inside the real jotlet-host windows, offscreen: the add-in
// library loaded from the add-ons folder and started the way a user starts
// it, the pane as a dock of the drawing window, and everything driven by the
// host's own user actions (clicks on the drawing, keys and clicks in the
// pane, the host's menus, the dock's close button). Questions a person would
// answer go to scripted message boxes, the host's save question and scripted
// dialogs.

#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HostUi.h"

#include "platform/commandbar/CommandBar.h"
#include "platform/commandbar/CommandBarBinder.h"
#include "platform/editor/RichTextBox.h"
#include "platform/fontdialog/FontDialog.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "platform/pointer/MousePointer.h"
#include "platform/pump/ModalShow.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <deque>
#include <memory>
#include <string>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

class QtAppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (QApplication::instance() == nullptr) {
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
        }
    }
    void TearDown() override { m_app.reset(); }

  private:
    int m_argc = 1;
    char m_name[16] = "test_addinui";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

constexpr int kYes = 6;
constexpr int kNo = 7;

const char* const kFileMenu = "abSubMenuFile";
const char* const kToolbar = "abStandardToolbar";

// The notes window as it sits in its dock, reached through its widgets.
struct NotesPane {
    QDockWidget* dock = nullptr;
    QWidget* form = nullptr;
    platform::CommandBar* bar = nullptr;
    platform::CommandBarBinder* binder = nullptr;
    platform::RichTextBox* editor = nullptr;

    platform::Tool& Tool(const char* band, const char* name) const { return bar->Tool(band, name); }
    QString Status() const { return Tool("abStatusBar", "lblStatus").Caption(); }
    // What the status pane's label really shows.
    QString StatusShown() const {
        auto* label = qobject_cast<QLabel*>(binder->ToolWidget("abStatusBar", "lblStatus"));
        return label != nullptr ? label->text() : QString();
    }
    QTextEdit* Edit() const { return editor->Editor(); }
    // The toolbar button of a tool, as the user clicks it.
    QToolButton* Button(const char* name) const {
        return qobject_cast<QToolButton*>(
            binder->ToolBar(kToolbar)->widgetForAction(binder->Action(kToolbar, name)));
    }
};

class AddinUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("JOTLET_SETTINGS_FILE", m_dir.filePath(QStringLiteral("host.ini")).toLocal8Bit());
        qputenv("JOTLET_ADDONS_DIR", JOTLET_ADDONS);
        m_path = m_dir.filePath(QStringLiteral("boxes.vsdx"));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(JOTLET_TEST_DATA "/addinui/color-boxes.vsdx"), m_path));
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        m_registryFile = std::make_unique<platform::FileRegistry>(
            m_dir.filePath(QStringLiteral("registry.ini")));
        m_registry = std::make_unique<platform::ScopedRegistryOverride>(*m_registryFile);

        m_app = host::HostApplication::Create();
        m_ui = std::make_unique<hostui::HostUi>(m_app);
        m_ui->SetErrorReporter(
            [this](const QString& title, const QString& text) { m_errors << title + ": " + text; });
        m_ui->SetSaveQuestion([this](host::HostDocument&) {
            ++m_hostQuestions;
            const host::SaveAnswer a =
                m_answers.empty() ? host::SaveAnswer::Cancel : m_answers.front();
            if (!m_answers.empty()) {
                m_answers.pop_front();
            }
            return a;
        });
        // As jotlet-host does at start.
        const QStringList problems = m_ui->LoadAddinFolders();
        ASSERT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        ASSERT_TRUE(m_ui->Addins().Contains("Jotlet.Application"));
    }

    void TearDown() override {
        m_ui.reset();
        m_app.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    hostui::DrawingMainWindow* Open(const QString& path) {
        hostui::DrawingMainWindow* w = m_ui->OpenFile(path);
        if (w != nullptr) {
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
                emit menu->aboutToShow();
                for (QAction* a : menu->actions()) {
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
            ADD_FAILURE() << m_errors.join('\n').toStdString();
            return nullptr;
        }
        QAction* entry = AddonsEntry(w);
        if (entry == nullptr) {
            ADD_FAILURE() << "no Add-ons entry";
            return nullptr;
        }
        entry->trigger();
        QApplication::processEvents();
        return w;
    }

    // The open notes panes of a window.
    static std::vector<NotesPane> Panes(hostui::DrawingMainWindow* w) {
        std::vector<NotesPane> out;
        for (const auto& pane : w->CoreWindow().Panes()) {
            if (pane->IsClosed()) {
                continue;
            }
            NotesPane p;
            p.dock = w->DockOf(*pane);
            if (p.dock == nullptr || p.dock->widget() == nullptr) {
                continue;
            }
            for (QWidget* child : p.dock->widget()->findChildren<QWidget*>()) {
                if (QByteArray(child->metaObject()->className()) == "jotlet::frmJotNotesMain") {
                    p.form = child;
                    break;
                }
            }
            if (p.form != nullptr) {
                p.bar = p.form->findChild<platform::CommandBar*>();
                p.binder = p.form->findChild<platform::CommandBarBinder*>();
                p.editor = p.form->findChild<platform::RichTextBox*>();
            }
            out.push_back(p);
        }
        return out;
    }
    static NotesPane ThePane(hostui::DrawingMainWindow* w) {
        std::vector<NotesPane> panes = Panes(w);
        if (panes.size() != 1 || panes[0].form == nullptr || panes[0].bar == nullptr ||
            panes[0].binder == nullptr || panes[0].editor == nullptr) {
            ADD_FAILURE() << panes.size() << " notes panes";
            return {};
        }
        return panes[0];
    }

    static host::Page& PageOf(hostui::DrawingMainWindow* w) {
        return *w->CoreDocument().Model().Pages()[w->CoreWindow().PageIndex()];
    }
    static host::ShapeNode* ShapeAt(hostui::DrawingMainWindow* w, std::size_t i) {
        return PageOf(w).Shapes().at(i);
    }
    // Clicks the middle of a top-level shape on the drawing view.
    static void ClickShape(hostui::DrawingMainWindow* w, std::size_t i,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const int id = ShapeAt(w, i)->Id();
        for (const hostui::RenderTopShape& t : w->View()->Page()->tops) {
            if (t.id == id) {
                QTest::mouseClick(w->View(), Qt::LeftButton, modifiers,
                                  w->View()->ToWidget(t.outline.boundingRect().center()).toPoint());
                return;
            }
        }
        ADD_FAILURE() << "shape " << id << " is not drawn";
    }
    static void ClickPaper(hostui::DrawingMainWindow* w) {
        QTest::mouseClick(w->View(), Qt::LeftButton, Qt::NoModifier,
                          w->View()->ToWidget(QPointF(6, 1)).toPoint());
    }
    // The note's cell formula as the drawing holds it; empty when missing.
    static std::string Stored(hostui::DrawingMainWindow* w, std::size_t i, int note) {
        auto shape = w->CoreDocument().ShapeObject(*ShapeAt(w, i));
        const std::string cell = "User.JotNote" + std::to_string(note);
        return shape->CellExists(cell, 0) ? shape->Cells(cell)->Formula() : std::string();
    }
    static std::string Name(hostui::DrawingMainWindow* w, std::size_t i) {
        return ShapeAt(w, i)->Name();
    }

    // Types into the pane's editor with the keyboard.
    static void Type(const NotesPane& pane, const QString& text) {
        pane.Edit()->setFocus();
        pane.Edit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(pane.Edit(), text);
    }
    // A key with modifiers, held down for the add-in's key-state query too.
    void Key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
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
        QSignalSpy idle(m_ui.get(), &hostui::HostUi::IdleRaised);
        QTimer::singleShot(0, [] {});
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

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<platform::FileRegistry> m_registryFile;
    std::unique_ptr<platform::ScopedRegistryOverride> m_registry;
    platform::ScriptedMessageBoxService m_boxes;
    platform::ScopedMessageBoxOverride m_boxesOverride{m_boxes};
    platform::ScriptedMousePointerService m_pointer;
    platform::ScopedMousePointerOverride m_pointerOverride{m_pointer};
    platform::ScriptedKeyboardService m_keys;
    platform::ScopedKeyboardOverride m_keysOverride{m_keys};
    platform::ScriptedFontDialogService m_fonts;
    platform::ScopedFontDialogOverride m_fontsOverride{m_fonts};
    platform::ScriptedModalShowService m_dialogs;
    platform::ScopedModalShowOverride m_dialogsOverride{m_dialogs};
    std::shared_ptr<host::HostApplication> m_app;
    std::unique_ptr<hostui::HostUi> m_ui;
    QStringList m_errors;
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
    EXPECT_FALSE(pane.form->isWindow());
    EXPECT_TRUE(pane.form->isVisible());
    EXPECT_EQ(pane.Status(), QStringLiteral("[No Shape Selected]"));
    EXPECT_EQ(pane.StatusShown(), QStringLiteral("[No Shape Selected]"));
    EXPECT_EQ(pane.editor->Text(), QStringLiteral("No Shapes Selected"));
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_TRUE(m_boxes.Shown().empty());
}

}  // namespace

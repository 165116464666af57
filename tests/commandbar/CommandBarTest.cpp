/*
 * Checks a command bar model and the Qt widgets built from it. The model is a CommandBar of named
 * bands, each holding named tools. A CommandBarBinder turns the bands into menus, toolbars and
 * status bars inside a host widget. Property changes travel from the model to the widgets, and a
 * triggered QAction travels back as the bar's ToolClick signal. The first group of tests uses the
 * model alone, the second a bound bar in a shown host, and the last the order in which bar, binder
 * and host are destroyed. Nearly all of them start from BuildSample, so its names, order and
 * counts are expected values throughout.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <memory>
#include <stdexcept>
#include <vector>

#include "QtTestApp.h"
#include "platform/commandbar/CommandBar.h"
#include "platform/commandbar/CommandBarBinder.h"

namespace {

using platform::BandKind;
using platform::ClientAreaSizing;
using platform::CommandBar;
using platform::CommandBarBinder;
using platform::DockPosition;
using platform::Tool;
using platform::ToolKind;

// QPixmap needs a running QGuiApplication, so even the tests that show no widget depend on one
// once they build the sample bar.
QPixmap Swatch(QColor color) {
    QPixmap p(16, 16);
    p.fill(color);
    return p;
}

// A small bar with every band kind and a tool name used in two bands.
void BuildSample(CommandBar& bar) {
    // All five references are held while more bands are added, so AddBand must not move bands that
    // already exist.
    auto& menu = bar.AddBand("abMenuBar", BandKind::MenuBar, DockPosition::Top, "Menu");
    auto& file = bar.AddBand("abSubFile", BandKind::Popup, DockPosition::None, "File Menu");
    auto& help = bar.AddBand("abSubHelp", BandKind::Popup, DockPosition::None, "Help Menu");
    auto& toolbar = bar.AddBand("abTools", BandKind::Toolbar, DockPosition::Top, "Standard");
    auto& status = bar.AddBand("abStatus", BandKind::StatusBar, DockPosition::Bottom);

    // A menu title is a button in the menu bar band that names its popup band; the popup's own
    // caption is separate from the title's.
    Tool& fileTitle = menu.AddTool("mnuFile", ToolKind::Button);
    fileTitle.SetCaption("&File");
    fileTitle.SetSubBand("abSubFile");
    Tool& helpTitle = menu.AddTool("mnuHelp", ToolKind::Button);
    helpTitle.SetCaption("&Help");
    helpTitle.SetSubBand("abSubHelp");

    Tool& open = file.AddTool("mnuOpen", ToolKind::Button);
    open.SetCaption("&Open...");
    open.SetShortcutText("Ctrl+O");
    file.AddTool("mnuSep1", ToolKind::Separator);
    file.AddTool("mnuExit", ToolKind::Button).SetCaption("E&xit");

    // Repeats the name of the title in abMenuBar on purpose: a tool is identified by band and name
    // together, and several tests rely on this pair.
    help.AddTool("mnuHelp", ToolKind::Button).SetCaption("&Contents");

    Tool& bold = toolbar.AddTool("tbBold", ToolKind::Button);
    bold.SetToolTipText("Bold");
    // Fills each slot, so tbBold shows an icon. tbPlain below gets no picture and has to fall back
    // to its tip, whose ampersand tests the escaping.
    for (int slot = 0; slot < platform::PictureSlotCount; ++slot) {
        bold.SetPicture(slot, Swatch(Qt::black));
    }
    toolbar.AddTool("tbSep1", ToolKind::Separator);
    toolbar.AddTool("tbPlain", ToolKind::Button).SetToolTipText("Plain & simple");

    Tool& pane = status.AddTool("lblStatus", ToolKind::Label);
    pane.SetStretch(true);
    status.AddTool("lblCaps", ToolKind::Label).SetCaption("CAPS");
}

// Gives each test a fresh sample bar with no binder, so what is checked here is the model's own
// behaviour.
class CommandBarModel : public ::testing::Test {
  protected:
    void SetUp() override { BuildSample(m_bar); }
    CommandBar m_bar;
};

TEST_F(CommandBarModel, SameNameInTwoBandsIsTwoTools) {
    Tool& title = m_bar.Tool("abMenuBar", "mnuHelp");
    Tool& contents = m_bar.Tool("abSubHelp", "mnuHelp");
    ASSERT_NE(&title, &contents);
    // Changing one caption must leave the other tool alone, which would fail if tools were shared
    // by name across bands.
    title.SetCaption("&Hilfe");
    EXPECT_EQ(contents.Caption(), "&Contents");
    EXPECT_EQ(&m_bar.Band("abSubHelp").Tool("mnuHelp"), &contents);
    EXPECT_EQ(&contents.Band(), &m_bar.Band("abSubHelp"));
}

TEST_F(CommandBarModel, BandsAndToolsKeepTheirOrder) {
    std::vector<QString> bands;
    for (const auto& band : m_bar.Bands()) {
        bands.push_back(band->Name());
    }
    EXPECT_EQ(bands,
              (std::vector<QString>{"abMenuBar", "abSubFile", "abSubHelp", "abTools", "abStatus"}));
    std::vector<QString> tools;
    for (const auto& tool : m_bar.Band("abSubFile").Tools()) {
        tools.push_back(tool->Name());
    }
    EXPECT_EQ(tools, (std::vector<QString>{"mnuOpen", "mnuSep1", "mnuExit"}));
}

TEST_F(CommandBarModel, MissingLookupsThrowAndFindsGiveNull) {
    struct Case {
        const char* band;
        const char* tool;
    };
    const Case cases[] = {
        {"abNoSuchBand", "mnuOpen"},  // no band
        {"abSubFile", "mnuNoSuch"},   // no tool
        {"abSubHelp", "mnuOpen"},     // the tool lives in another band only
        {"absubfile", "mnuOpen"},     // names are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.band) + "/" + c.tool);
        // Caught by hand instead of with EXPECT_THROW because the error's number and description
        // are checked too. If nothing is thrown, ADD_FAILURE records it and the loop still goes on
        // to the FindTool check, which must give null for the same pair.
        try {
            m_bar.Tool(c.band, c.tool);
            ADD_FAILURE() << "no error";
        } catch (const base::RuntimeError& e) {
            EXPECT_EQ(e.Number(), platform::CommandBarError::NoSuchItem);
            EXPECT_FALSE(e.Description().empty());
        }
        EXPECT_EQ(m_bar.FindTool(c.band, c.tool), nullptr);
    }
}

TEST_F(CommandBarModel, TakenNamesAndBadSlotsAreRefused) {
    // Runs the call and passes only if it throws a RuntimeError numbered InvalidValue; an error
    // with another number fails the test.
    auto expectInvalid = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const base::RuntimeError& e) {
            EXPECT_EQ(e.Number(), platform::CommandBarError::InvalidValue);
        }
    };
    expectInvalid([&] { m_bar.AddBand("abTools", BandKind::Toolbar, DockPosition::Top); });
    expectInvalid([&] { m_bar.AddBand("", BandKind::Toolbar, DockPosition::Top); });
    expectInvalid([&] { m_bar.Band("abTools").AddTool("tbBold", ToolKind::Button); });
    expectInvalid([&] { m_bar.Band("abTools").AddTool("", ToolKind::Button); });
    Tool& bold = m_bar.Tool("abTools", "tbBold");
    // Slot 4 and slot -1 lie just outside the accepted range on either side. Reading a bad slot is
    // refused in the same way as writing one.
    expectInvalid([&] { bold.SetPicture(4, Swatch(Qt::red)); });
    expectInvalid([&] { bold.SetPicture(-1, Swatch(Qt::red)); });
    expectInvalid([&] { (void)bold.Picture(4); });
    // tbBold, tbSep1 and tbPlain: the refused AddTool calls must not have left a half-added tool
    // behind.
    EXPECT_EQ(m_bar.Band("abTools").Tools().size(), 3u);
}

// ClickTool reports whether the click was accepted. Each refusal has a single cause, which is why
// open is enabled again before it is hidden.
TEST_F(CommandBarModel, ClicksOnlyFromUsableTools) {
    std::vector<const Tool*> clicked;
    QObject::connect(&m_bar, &CommandBar::ToolClick, [&](Tool& t) { clicked.push_back(&t); });
    Tool& open = m_bar.Tool("abSubFile", "mnuOpen");
    EXPECT_TRUE(m_bar.ClickTool(open));
    open.SetEnabled(false);
    EXPECT_FALSE(m_bar.ClickTool(open));
    open.SetEnabled(true);
    open.SetVisible(false);
    EXPECT_FALSE(m_bar.ClickTool(open));
    EXPECT_FALSE(m_bar.ClickTool(m_bar.Tool("abSubFile", "mnuSep1")));
    // The tool itself is still visible and enabled here; hiding its band is enough to refuse the
    // click.
    m_bar.Band("abTools").SetVisible(false);
    EXPECT_FALSE(m_bar.ClickTool(m_bar.Tool("abTools", "tbBold")));
    CommandBar other;
    BuildSample(other);
    // The other bar has a tool with the same band and name, so the check must go by the tool's
    // identity and not by its names.
    EXPECT_FALSE(m_bar.ClickTool(other.Tool("abSubFile", "mnuOpen")));
    // Only the first click may have raised the signal; the refused ones must return false without
    // calling the handler.
    EXPECT_EQ(clicked, (std::vector<const Tool*>{&open}));
}

// A bound bar inside a shown host; the host is a child so that resizes are
// delivered at once.
class CommandBarWidgets : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildSample(m_bar);
        m_top.resize(400, 300);
        m_host = new QWidget(&m_top);
        m_host->resize(400, 300);
        m_binder = new CommandBarBinder(m_bar, *m_host);
        m_top.show();
        QApplication::processEvents();
    }

    // The ASSERT macros return without a value and so can't be used in a function that returns
    // one. A missing action is recorded as a failure and the null is still returned, so callers
    // that use the result at once depend on the tool being bound.
    QAction* ActionOf(const char* band, const char* tool) {
        QAction* a = m_binder->Action(band, tool);
        EXPECT_NE(a, nullptr) << band << "/" << tool;
        return a;
    }

    // Members are destroyed in reverse order, so m_top takes the host down while m_bar still
    // exists. Moving m_bar below m_top would turn this round.
    CommandBar m_bar;
    QWidget m_top;
    QWidget* m_host = nullptr;
    CommandBarBinder* m_binder = nullptr;
};

TEST_F(CommandBarWidgets, MenusFollowTheBands) {
    QMenuBar* menuBar = m_binder->MenuBar("abMenuBar");
    ASSERT_NE(menuBar, nullptr);
    ASSERT_EQ(menuBar->actions().size(), 2);
    EXPECT_EQ(menuBar->actions()[0]->text(), "&File");
    EXPECT_EQ(menuBar->actions()[0]->menu(), m_binder->Menu("abSubFile"));
    EXPECT_EQ(menuBar->actions()[1]->menu(), m_binder->Menu("abSubHelp"));

    QMenu* file = m_binder->Menu("abSubFile");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 3);
    // The shortcut is shown after a tab; the caption itself stays as it is.
    EXPECT_EQ(file->actions()[0]->text(), "&Open...\tCtrl+O");
    EXPECT_EQ(m_bar.Tool("abSubFile", "mnuOpen").Caption(), "&Open...");
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    EXPECT_EQ(m_binder->Menu("abSubHelp")->actions()[0]->text(), "&Contents");

    // A lookup gives null for a band of another kind just as it does for an unknown band; it
    // doesn't throw as the model's Tool does.
    EXPECT_EQ(m_binder->Menu("abTools"), nullptr);
    EXPECT_EQ(m_binder->ToolBar("abMenuBar"), nullptr);
    EXPECT_EQ(m_binder->Action("abNoSuch", "mnuOpen"), nullptr);
}

TEST_F(CommandBarWidgets, PropertyChangesReachTheWidgets) {
    Tool& exit = m_bar.Tool("abSubFile", "mnuExit");
    Tool& bold = m_bar.Tool("abTools", "tbBold");
    // The actions are fetched once, before the changes, so the checks below also require that a
    // property change updates the existing action and doesn't replace it.
    QAction* exitAction = ActionOf("abSubFile", "mnuExit");
    QAction* boldAction = ActionOf("abTools", "tbBold");

    exit.SetCaption("&Quit");
    exit.SetEnabled(false);
    exit.SetVisible(false);
    EXPECT_EQ(exitAction->text(), "&Quit");
    EXPECT_FALSE(exitAction->isEnabled());
    EXPECT_FALSE(exitAction->isVisible());

    EXPECT_FALSE(boldAction->isChecked());
    bold.SetChecked(true);
    // A QAction can be checked only while it is checkable, and the sample never asks for that, so
    // SetChecked(true) has to turn on both.
    EXPECT_TRUE(boldAction->isCheckable());
    EXPECT_TRUE(boldAction->isChecked());
    bold.SetChecked(false);
    EXPECT_FALSE(boldAction->isChecked());
    bold.SetToolTipText("Fett");
    EXPECT_EQ(boldAction->toolTip(), "Fett");

    auto* pane = qobject_cast<QLabel*>(m_binder->ToolWidget("abStatus", "lblStatus"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(m_binder->StatusBar("abStatus"), pane->parentWidget());
    // Shape names are shown as they are: no markup, no access keys.
    m_bar.Tool("abStatus", "lblStatus").SetCaption("[<b>A&B</b>]");
    EXPECT_EQ(pane->text(), "[<b>A&B</b>]");
    EXPECT_EQ(pane->textFormat(), Qt::PlainText);
    m_bar.Tool("abStatus", "lblCaps").SetVisible(false);
    // isHidden tells whether the widget itself was hidden, whereas isVisible would also depend on
    // its parents being shown.
    EXPECT_TRUE(m_binder->ToolWidget("abStatus", "lblCaps")->isHidden());
}

TEST_F(CommandBarWidgets, ToolbarButtonWithoutPictureShowsItsTip) {
    QToolBar* toolBar = m_binder->ToolBar("abTools");
    ASSERT_NE(toolBar, nullptr);
    auto* plain =
        qobject_cast<QToolButton*>(toolBar->widgetForAction(ActionOf("abTools", "tbPlain")));
    auto* bold =
        qobject_cast<QToolButton*>(toolBar->widgetForAction(ActionOf("abTools", "tbBold")));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(plain->toolButtonStyle(), Qt::ToolButtonTextOnly);
    // The button reads access keys, so the tip's ampersand is doubled to show.
    EXPECT_EQ(plain->text(), "Plain && simple");

    // Setting slot 0 alone switches the existing button to its icon, and a null pixmap in that
    // slot brings the text back.
    m_bar.Tool("abTools", "tbPlain").SetPicture(0, Swatch(Qt::blue));
    EXPECT_EQ(plain->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(plain->icon().isNull());
    m_bar.Tool("abTools", "tbPlain").SetPicture(0, QPixmap());
    EXPECT_EQ(plain->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

TEST_F(CommandBarWidgets, ClicksReachTheHandlerAndCheckMarksStayWithTheModel) {
    std::vector<Tool*> clicked;
    // The handler changes the model and never the action, so a check mark on screen can only
    // follow from what the model says.
    QObject::connect(&m_bar, &CommandBar::ToolClick, [&](Tool& t) {
        clicked.push_back(&t);
        if (t.Name() == "tbBold") {
            t.SetChecked(!t.Checked());
        }
    });
    ActionOf("abSubHelp", "mnuHelp")->trigger();
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0], &m_bar.Tool("abSubHelp", "mnuHelp"));

    Tool& bold = m_bar.Tool("abTools", "tbBold");
    QAction* boldAction = ActionOf("abTools", "tbBold");
    boldAction->trigger();
    EXPECT_TRUE(bold.Checked());
    EXPECT_TRUE(boldAction->isChecked());
    // Qt flips a checkable action before it emits triggered. The handler flips the model as well,
    // and the two must end up equal rather than flipped twice.
    boldAction->trigger();
    EXPECT_FALSE(bold.Checked());
    EXPECT_FALSE(boldAction->isChecked());

    // A checked tool whose handler leaves it alone stays checked on screen.
    Tool& open = m_bar.Tool("abSubFile", "mnuOpen");
    open.SetChecked(true);
    // Qt's own flip would clear the mark here. The handler ignores this tool, so the action has to
    // be set back to the model's state.
    ActionOf("abSubFile", "mnuOpen")->trigger();
    EXPECT_TRUE(ActionOf("abSubFile", "mnuOpen")->isChecked());

    open.SetEnabled(false);
    ActionOf("abSubFile", "mnuOpen")->trigger();
    // One click on Help, two on tbBold and one on mnuOpen make four; the trigger on the disabled
    // tool adds none.
    EXPECT_EQ(clicked.size(), 4u);
}

TEST_F(CommandBarWidgets, FailingHandlerDoesNotReachTheEventLoop) {
    int calls = 0;
    QObject::connect(&m_bar, &CommandBar::ToolClick, [&](Tool&) {
        // Throws a RuntimeError on the first click and a plain standard exception on the second,
        // as both kinds must be stopped before they leave trigger(). A count of 2 shows that the
        // first failure didn't cut the handler off.
        if (++calls == 1) {
            throw base::RuntimeError{-1, "host failure"};
        }
        throw std::runtime_error("not a run-time error");
    });
    QAction* open = ActionOf("abSubFile", "mnuOpen");
    EXPECT_NO_THROW(open->trigger());
    EXPECT_NO_THROW(open->trigger());
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(open->isEnabled());
}

TEST_F(CommandBarWidgets, ClientAreaFillsTheSpaceBetweenToolbarAndStatusBar) {
    auto* editor = new QWidget;
    m_bar.SetClientAreaSizing(ClientAreaSizing::FillClientArea);
    // The editor is created without a parent; handing it to the bar must make it a child of the
    // host, which then owns it.
    m_bar.SetClientAreaControl(editor);
    m_bar.RecalcLayout();
    EXPECT_EQ(editor->parentWidget(), m_host);

    // Walks down the host from edge to edge: menu bar, toolbar, client area, status bar, with no
    // gap or overlap. QRect::bottom() is top + height - 1, hence the + 1: in a host 300 high the
    // status bar's bottom() is 299.
    auto expectFilled = [&](int width, int height) {
        QToolBar* toolBar = m_binder->ToolBar("abTools");
        QStatusBar* statusBar = m_binder->StatusBar("abStatus");
        QMenuBar* menuBar = m_binder->MenuBar("abMenuBar");
        QRect client = m_binder->ClientArea();
        EXPECT_EQ(menuBar->geometry().top(), 0);
        EXPECT_EQ(toolBar->geometry().top(), menuBar->geometry().bottom() + 1);
        EXPECT_EQ(client.top(), toolBar->geometry().bottom() + 1);
        EXPECT_EQ(client.bottom() + 1, statusBar->geometry().top());
        EXPECT_EQ(statusBar->geometry().bottom() + 1, height);
        EXPECT_EQ(client.width(), width);
        EXPECT_GT(client.height(), 0);
        EXPECT_EQ(editor->geometry(), client);
    };
    expectFilled(400, 300);

    // No RecalcLayout call follows, so the resize alone must lead to a new layout.
    m_host->resize(520, 260);
    QApplication::processEvents();
    expectFilled(520, 260);

    // A hidden toolbar gives its rows to the client area.
    int topWithToolbar = m_binder->ClientArea().top();
    m_bar.Band("abTools").SetVisible(false);
    m_bar.RecalcLayout();
    EXPECT_LT(m_binder->ClientArea().top(), topWithToolbar);
    EXPECT_EQ(editor->geometry(), m_binder->ClientArea());

    // Without fill sizing the control keeps the geometry it is given.
    m_bar.SetClientAreaSizing(ClientAreaSizing::None);
    editor->setGeometry(5, 5, 20, 20);
    m_host->resize(300, 200);
    QApplication::processEvents();
    m_bar.RecalcLayout();
    EXPECT_EQ(editor->geometry(), QRect(5, 5, 20, 20));

    // A destroyed control leaves an empty client area behind.
    m_bar.SetClientAreaSizing(ClientAreaSizing::FillClientArea);
    // Fill sizing is on again when the control goes, so both the explicit layout and the one after
    // the resize must cope with a control that no longer exists.
    delete editor;
    m_bar.RecalcLayout();
    m_host->resize(310, 210);
    QApplication::processEvents();
    EXPECT_EQ(m_binder->ClientArea().width(), 310);
}

TEST_F(CommandBarWidgets, ClientAreaNeverNegative) {
    // Ten pixels are too few for the three bars, so the space left between them would come out
    // below zero; it must be cut off at 0.
    m_host->resize(50, 10);
    QApplication::processEvents();
    QRect client = m_binder->ClientArea();
    EXPECT_EQ(client.height(), 0);
}

TEST_F(CommandBarWidgets, ToolsAddedAfterBindingAppear) {
    Tool& italic = m_bar.Band("abTools").AddTool("tbItalic", ToolKind::Button);
    italic.SetToolTipText("Italic");
    // Looked up only after AddTool, because adding a tool rebuilds the older ones too and an
    // action pointer taken earlier need not survive that.
    QAction* action = m_binder->Action("abTools", "tbItalic");
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(m_binder->ToolBar("abTools")->actions().contains(action));
    EXPECT_EQ(action->toolTip(), "Italic");
    // The older tools are rebuilt with their state.
    EXPECT_EQ(m_binder->Menu("abSubFile")->actions().size(), 3);
}

TEST(CommandBarLifetime, BarDestroyedBeforeTheBinder) {
    QWidget host;
    auto bar = std::make_unique<CommandBar>();
    BuildSample(*bar);
    auto* binder = new CommandBarBinder(*bar, host);
    ASSERT_NE(binder->Action("abSubFile", "mnuOpen"), nullptr);
    // The binder outlives its bar here. From now on its lookups must answer null instead of
    // reaching into the destroyed model.
    bar.reset();
    EXPECT_EQ(binder->Action("abSubFile", "mnuOpen"), nullptr);
    EXPECT_EQ(binder->MenuBar("abMenuBar"), nullptr);
    QApplication::processEvents();
}

// The window's own arrangement: the form owns bar, binder and editor, and
// takes them all down with it, in either order of creation.
TEST(CommandBarLifetime, FormOwnsBarAndBinder) {
    // Qt deletes children in the order they were added. With barFirst the bar goes before the
    // binder; otherwise the bar joins the form after the binder was made and goes after it.
    for (bool barFirst : {true, false}) {
        auto form = std::make_unique<QWidget>();
        CommandBar* bar = barFirst ? new CommandBar(form.get()) : nullptr;
        auto* detached = barFirst ? nullptr : new CommandBar;
        CommandBar& used = barFirst ? *bar : *detached;
        BuildSample(used);
        auto* binder = new CommandBarBinder(used, *form);
        if (!barFirst) {
            // Must happen before the form is reset, since until then nothing owns the detached
            // bar.
            detached->setParent(form.get());
        }
        used.SetClientAreaSizing(ClientAreaSizing::FillClientArea);
        used.SetClientAreaControl(new QWidget(form.get()));
        used.RecalcLayout();
        form->show();
        QApplication::processEvents();
        ASSERT_NE(binder->MenuBar("abMenuBar"), nullptr);
        // Nothing is compared afterwards: the test passes if the teardown, and the events handled
        // after it, run without a crash.
        form.reset();
        QApplication::processEvents();
    }
}

TEST(CommandBarLifetime, HostWithALayoutIsRefused) {
    QWidget host;
    // A layout built with a widget as its parent installs itself on that widget. It would then
    // compete with the binder, which places the host's children itself, so the constructor has to
    // throw.
    new QHBoxLayout(&host);
    CommandBar bar;
    EXPECT_THROW(CommandBarBinder binder(bar, host), base::RuntimeError);
}

}  // namespace

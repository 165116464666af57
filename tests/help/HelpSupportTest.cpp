/*
 * Checks how the support functions for help, shell and icons reach the platform services and what
 * they do on failure. Scoped overrides put a scripted or real service in place for one test, the
 * support function is called, and the test then reads the recorded requests, message boxes or
 * widget state. The program folder and the current folder are shared by the whole process, so
 * tests that change them have to put them back. The icon tests use real widgets and look at both
 * the icon and the number of change events.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QTemporaryDir>

#include "QtTestApp.h"
#include "platform/help/Help.h"
#include "platform/help/HelpWindow.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"
#include "platform/shell/Shell.h"
#include "platform/window/WindowRegistry.h"
#include "support/modHtmlHelpFunctions.h"
#include "support/modSetIcons.h"
#include "support/modWinAPI.h"

namespace {

namespace help = modHtmlHelpFunctions;

class HelpSupportTest : public ::testing::Test {
  protected:
    // An empty folder ends the replacement made by a test, so the next one finds the folder by
    // address again. TearDown also runs after a failed ASSERT.
    void TearDown() override { help::SetProgramFileFolder(QString()); }
};

// Code linked into this test program lies in the program's own file, so the
// folder found by address is the test program's folder.
TEST_F(HelpSupportTest, ProgramFileFolderIsTheFolderOfTheFileHoldingTheCode) {
    EXPECT_EQ(help::ProgramFileFolder(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(help::HelpFilePath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/JotletHelp.chm"));
}

TEST_F(HelpSupportTest, HelpFileIsLookedForBesideTheProgramFileNotInTheCurrentFolder) {
    QTemporaryDir programFolder;
    QTemporaryDir currentFolder;
    // The help file exists only in the current folder, so a lookup there would succeed and give
    // the wrong path.
    ASSERT_TRUE(QFile::copy(QStringLiteral(JOTLET_HELP_FOLDER "/JotletHelp.chm"),
                            currentFolder.filePath(QStringLiteral("JotletHelp.chm"))));
    const QString before = QDir::currentPath();
    QDir::setCurrent(currentFolder.path());
    help::SetProgramFileFolder(programFolder.path());

    platform::ScriptedHelpService scripted;
    // Declared after the service it refers to, the override goes out of scope first.
    platform::ScopedHelpOverride override(scripted);
    help::ShowHelpContents();
    // Restored before the first ASSERT that follows, since a failed one leaves the test at once
    // and later tests would run in a deleted folder.
    QDir::setCurrent(before);

    ASSERT_EQ(scripted.requests.size(), 1u);
    EXPECT_EQ(scripted.requests[0].file, programFolder.filePath(QStringLiteral("JotletHelp.chm")));
    EXPECT_TRUE(scripted.requests[0].topic.isEmpty());
}

TEST_F(HelpSupportTest, ShowHelpContentsOpensTheBuiltHelpAtItsDefaultTopic) {
    help::SetProgramFileFolder(QStringLiteral(JOTLET_HELP_FOLDER));
    platform::QtHelpService viewer;
    platform::ScopedHelpOverride override(viewer);
    // The cast gives null both for no window and for a widget of another class, so one check
    // covers both.
    auto* window = qobject_cast<platform::HelpWindow*>(help::ShowHelpContents());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/index.html"));
}

// A missing help file: the viewer says so itself, ShowHelpContents throws
// nothing and reports nothing, and nothing else happens.
TEST_F(HelpSupportTest, MissingHelpFileIsLeftToTheViewer) {
    QTemporaryDir empty;
    help::SetProgramFileFolder(empty.path());
    platform::QtHelpService viewer;
    platform::ScopedHelpOverride override(viewer);
    // Catches what ShowHelpContents itself might report. The viewer's own warning does not pass
    // through this service, which is why the box is searched for among the top-level widgets.
    platform::ScriptedMessageBoxService reports;
    platform::ScopedMessageBoxOverride reportOverride(reports);

    QWidget* window = nullptr;
    EXPECT_NO_THROW(window = help::ShowHelpContents());
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(reports.Shown().empty());
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<QMessageBox*>(w); b != nullptr && b->isVisible()) {
            box = b;
        }
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(empty.filePath(QStringLiteral("JotletHelp.chm"))));
    // A box left open would still be found by a later search in the same process.
    delete box;
}

TEST_F(HelpSupportTest, OpenWithShellHandsTheExactTargetToTheShell) {
    platform::ScriptedShellService shell;
    platform::ScopedShellOverride override(shell);
    // The spaces and the semicolon must arrive unchanged, with no quoting, splitting or escaping
    // on the way.
    for (const QString& target : {QStringLiteral("http://www.example.com/visio tools"),
                                  QStringLiteral("/tmp/a b; rm -rf x.rtf")}) {
        EXPECT_TRUE(modWinAPI::OpenWithShell(target));
    }
    ASSERT_EQ(shell.opened.size(), 2u);
    EXPECT_EQ(shell.opened[0], QStringLiteral("http://www.example.com/visio tools"));
    EXPECT_EQ(shell.opened[1], QStringLiteral("/tmp/a b; rm -rf x.rtf"));
}

// Counts the icon changes a widget receives.
class IconChanges : public QObject {
  public:
    explicit IconChanges(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Counting events shows a second setting of the same icon, which the final state of the
        // widget would hide.
        count += e->type() == QEvent::WindowIconChange ? 1 : 0;
        // False lets the event go on to the widget; the filter only watches.
        return false;
    }
};

// The widget was given the program icon itself (a widget without an icon of
// its own shows its owner's).
bool HasProgramIcon(const QWidget& w) {
    // Qt sets this attribute when the widget itself is given an icon. windowIcon() alone is not
    // enough, as it falls back to the icon of the parent or the application.
    return w.testAttribute(Qt::WA_SetWindowIcon) &&
           w.windowIcon().availableSizes().contains(QSize(16, 16)) &&
           w.windowIcon().availableSizes().contains(QSize(32, 32)) &&
           w.windowIcon().cacheKey() != QApplication::windowIcon().cacheKey();
}

TEST_F(HelpSupportTest, SetIconOnAWindowWithoutOwnerSetsItOnce) {
    QWidget window;
    IconChanges changes(&window);
    modSetIcons::SetIcon(&window, QStringLiteral("IDI_ICON1"), true);
    EXPECT_TRUE(HasProgramIcon(window));
    // The window is its own top-most owner, so asking for the owner as well must not set the icon
    // a second time.
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(modSetIcons::TopMostOwner(&window), &window);
}

TEST_F(HelpSupportTest, SetIconReachesTheTopMostOwnerOnlyWhenAsked) {
    struct Case {
        bool alsoSetOwner;
        bool ownerGetsIcon;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.alsoSetOwner);
        // New widgets in each round keep the icon of the first round out of the second.
        QMainWindow main;
        QDialog options(&main);
        QDialog nested(&options);
        IconChanges mainChanges(&main);
        // The chain is nested, options, main. With the flag set, the icon goes to nested and main
        // and skips options in between; without it, only nested gets one.
        modSetIcons::SetIcon(platform::HandleOf(&nested), QStringLiteral("IDI_ICON1"),
                             c.alsoSetOwner);
        EXPECT_EQ(modSetIcons::TopMostOwner(&nested), &main);
        EXPECT_TRUE(HasProgramIcon(nested));
        EXPECT_FALSE(HasProgramIcon(options));
        EXPECT_EQ(HasProgramIcon(main), c.ownerGetsIcon);
        EXPECT_EQ(mainChanges.count, c.ownerGetsIcon ? 1 : 0);
    }
}

TEST_F(HelpSupportTest, SetIconReportsItsFailuresAndGoesOn) {
    platform::ScriptedMessageBoxService reports;
    platform::ScopedMessageBoxOverride override(reports);
    QWidget window;
    struct Case {
        QWidget* window;
        std::intptr_t handle;
        const char* icon;
        const char* number;
    };
    // No window and a handle that belongs to no window both give 91; a valid window with an
    // unknown icon name gives 326.
    const std::vector<Case> cases = {
        {nullptr, 0, "IDI_ICON1", "Error Number: 91"},
        {nullptr, 987654321, "IDI_ICON1", "Error Number: 91"},
        {&window, 0, "IDI_ICON2", "Error Number: 326"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // Without this the reports of earlier rows would add up and break the count of one below.
        reports.Clear();
        // Only the second row has a null window and a handle other than zero, so it alone takes
        // the handle overload. The first row passes the null pointer itself.
        if (c.window != nullptr || c.handle == 0) {
            EXPECT_NO_THROW(modSetIcons::SetIcon(c.window, QString::fromLatin1(c.icon), true));
        } else {
            EXPECT_NO_THROW(modSetIcons::SetIcon(c.handle, QString::fromLatin1(c.icon), true));
        }
        ASSERT_EQ(reports.Shown().size(), 1u);
        const QString text = reports.Shown()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Problem in modSetIcons.SetIcon\r\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.number))) << text.toStdString();
    }
    // The unknown icon name must leave the window without the program icon.
    EXPECT_FALSE(HasProgramIcon(window));
}

}  // namespace

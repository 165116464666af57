/*
 * Drives the help viewer window and the service that opens it, using the built help file. A window
 * first needs a successful OpenFile; after that, links, contents entries, history and ShowTopic
 * all change the current topic, which the tests read back together with the page text. Clicks are
 * imitated by emitting the widgets' own signals, and a scripted shell records what would leave the
 * viewer. The service tests cover window reuse, the warning for a missing file and the recording
 * of requests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "QtTestApp.h"
#include "platform/help/Help.h"
#include "platform/help/HelpWindow.h"
#include "platform/shell/Shell.h"

namespace {

using platform::HelpWindow;

const QString kHelpFile = QStringLiteral(JOTLET_HELP_FILE);

class HelpWindowTest : public ::testing::Test {
  protected:
};

TEST_F(HelpWindowTest, OpensAtTheDefaultTopicWithContentsAndIndex) {
    HelpWindow window;
    QString error;
    ASSERT_TRUE(window.OpenFile(kHelpFile, &error)) << error.toStdString();
    window.show();
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/index.html"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Jotlet Help"));
    EXPECT_TRUE(window.Browser()->toPlainText().contains(
        QStringLiteral("Jotlet keeps up to three notes on every shape")));
    // Welcome, then the four groups of topics.
    QTreeWidget* tree = window.ContentsTree();
    ASSERT_EQ(tree->topLevelItemCount(), 5);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Welcome to Jotlet"));
    // Lower bounds here and for the index let the help grow without a change to the test.
    EXPECT_GT(tree->topLevelItem(1)->childCount(), 0);
    EXPECT_GT(window.IndexList()->count(), 20);
}

TEST_F(HelpWindowTest, LinksContentsAndHistoryMoveInsideTheFile) {
    HelpWindow window;
    // The error string is optional, so null is passed where the reason is not needed.
    ASSERT_TRUE(window.OpenFile(kHelpFile, nullptr));
    platform::ScriptedShellService shell;
    platform::ScopedShellOverride override(shell);

    // A relative link of the page opens the page it names.
    emit window.Browser()->anchorClicked(QUrl(QStringLiteral("notes.html")));
    // The signal runs the window's handler before emit returns, so the new topic can be checked at
    // once without an event loop.
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/notes.html"));
    EXPECT_TRUE(window.Browser()->toPlainText().contains(QStringLiteral("Switching notes")));
    // The contents tree must follow the page even though the move came from a link and not from
    // the tree.
    ASSERT_NE(window.ContentsTree()->currentItem(), nullptr);
    EXPECT_EQ(window.ContentsTree()->currentItem()->text(0),
              QStringLiteral("The three notes of a shape"));

    // A contents entry.
    QTreeWidgetItem* keyboard =
        window.ContentsTree()
            ->findItems(QStringLiteral("Keyboard shortcuts"), Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    // value(0) gives null when no item has this text, so a renamed entry fails here and not in the
    // emit below.
    ASSERT_NE(keyboard, nullptr);
    emit window.ContentsTree()->itemClicked(keyboard, 0);
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/keyboard.html"));

    window.Browser()->backward();
    // The history so far is index, notes, keyboard, so one step back is notes.
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/notes.html"));
    // An empty topic stands for the default topic of the file.
    EXPECT_TRUE(window.ShowTopic(QString()));
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/index.html"));
    EXPECT_TRUE(shell.opened.empty());
}

TEST_F(HelpWindowTest, OnlyWebLinksLeaveTheViewer) {
    HelpWindow window;
    ASSERT_TRUE(window.OpenFile(kHelpFile, nullptr));
    platform::ScriptedShellService shell;
    platform::ScopedShellOverride override(shell);
    emit window.Browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/jotlet")));
    emit window.Browser()->anchorClicked(QUrl(QStringLiteral("file:///usr/bin/env")));
    emit window.Browser()->anchorClicked(QUrl(QStringLiteral("ms-its:JotletHelp.chm::/find.html")));
    // Of the three links only the https one reaches the shell. The file link is dropped, and the
    // ms-its link is followed inside the viewer: the part after the double colon, /find.html,
    // becomes the topic.
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], QStringLiteral("https://example.org/jotlet"));
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/find.html"));
}

TEST_F(HelpWindowTest, MissingTopicShowsAPageThatSaysSo) {
    HelpWindow window;
    ASSERT_TRUE(window.OpenFile(kHelpFile, nullptr));
    // The result is false, yet the browser still changes: it shows a page that names the topic
    // asked for.
    EXPECT_FALSE(window.ShowTopic(QStringLiteral("/gone.html")));
    EXPECT_TRUE(window.Browser()->toPlainText().contains(QStringLiteral("/gone.html")));
    EXPECT_TRUE(window.Browser()->toPlainText().contains(QStringLiteral("not in this help file")));
}

TEST_F(HelpWindowTest, FailedOpenKeepsWhatTheWindowShowed) {
    HelpWindow window;
    ASSERT_TRUE(window.OpenFile(kHelpFile, nullptr));
    QString error;
    EXPECT_FALSE(window.OpenFile(QStringLiteral("/nonexistent/JotletHelp.chm"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed open must leave both the topic and the open file of the earlier success in place.
    EXPECT_EQ(window.CurrentTopic(), QStringLiteral("/index.html"));
    // FilePath is compared in absolute form, so the test also holds when the build passes a
    // relative path.
    EXPECT_EQ(window.File()->FilePath(), QFileInfo(kHelpFile).absoluteFilePath());
}

// Gives the first visible message box, or null if there is none. Callers delete the box when done,
// or the next search could find the old one.
QMessageBox* OpenWarningBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

TEST_F(HelpWindowTest, QtServiceReusesOneWindowPerFileAndReportsMissingFiles) {
    platform::QtHelpService service;
    QWidget* first = service.DisplayTopic(kHelpFile, QString());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    auto* window = qobject_cast<HelpWindow*>(first);
    ASSERT_NE(window, nullptr);
    // Moving away first makes the next call prove that an empty topic navigates back to the
    // default page, and does not merely return the window as it was.
    window->ShowTopic(QStringLiteral("/find.html"));
    EXPECT_EQ(service.DisplayTopic(kHelpFile, QString()), first);
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/index.html"));
    EXPECT_EQ(service.DisplayTopic(kHelpFile, QStringLiteral("/options.html")), first);
    EXPECT_EQ(window->CurrentTopic(), QStringLiteral("/options.html"));

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("JotletHelp.chm"));
    EXPECT_EQ(service.DisplayTopic(missing, QString()), nullptr);
    QMessageBox* box = OpenWarningBox();
    ASSERT_NE(box, nullptr);
    // A modal box could hold up the caller; this one stays open while DisplayTopic returns null,
    // so the test can inspect it.
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(box->text().contains(missing));
    EXPECT_TRUE(box->text().contains(QStringLiteral("does not exist")));
    delete box;
}

TEST_F(HelpWindowTest, ScriptedServiceLogsFileAndTopic) {
    platform::ScriptedHelpService scripted;
    platform::ScopedHelpOverride override(scripted);
    // The scripted service opens no window, so its answer is null even though the request is
    // recorded.
    EXPECT_EQ(platform::Help().DisplayTopic(QStringLiteral("/a/JotletHelp.chm"), QString()),
              nullptr);
    ASSERT_EQ(scripted.requests.size(), 1u);
    EXPECT_EQ(scripted.requests[0].file, QStringLiteral("/a/JotletHelp.chm"));
    // The empty topic is recorded as given, not replaced by a default page.
    EXPECT_TRUE(scripted.requests[0].topic.isEmpty());
}

}  // namespace

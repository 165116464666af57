/*
 * Checks the about box without a user at the screen. Display() shows the box through the modal
 * service, which the fixture replaces with a scripted one, so each test queues its script first
 * and then calls Display(). The script runs while the box is up and reads or clicks its controls.
 * A scripted shell service records what the links open, and the dialog's result is read once
 * Display() has returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "QtTestApp.h"
#include "about/frmAbout.h"
#include "platform/pump/ModalShow.h"
#include "platform/shell/Shell.h"
#include "resources/StringTable.h"

using about::frmAbout;

// An empty argument falls back to the program's own build numbers; a zero part is printed, not
// dropped, as in 10.0.7.
TEST(AboutBuildText, NumbersWithoutLeadingZeros) {
    EXPECT_EQ(about::BuildText({}), "Build 11.0.1058");
    EXPECT_EQ(about::BuildText({1, 2, 3}), "Build 1.2.3");
    EXPECT_EQ(about::BuildText({10, 0, 7}), "Build 10.0.7");
}

// Each service is declared before its override, so the override is destroyed first and never
// outlives the service it refers to.
class AboutBox : public ::testing::Test {
  protected:
    platform::ScriptedModalShowService modal;
    platform::ScopedModalShowOverride useModal{modal};
    platform::ScriptedShellService shell;
    platform::ScopedShellOverride useShell{shell};
};

TEST_F(AboutBox, ShowsItsTextsPictureAndBlueLinks) {
    frmAbout box;
    modal.QueueScript([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), resources::LoadResString(201));
        EXPECT_EQ(box.lblTitle->text(), "Jotlet 2003 (Build 11.0.1058)");
        EXPECT_EQ(box.lblDescription->text(), resources::LoadResString(203));
        EXPECT_EQ(box.lblWarning->text(), resources::LoadResString(206));
        EXPECT_EQ(box.cmdOK->text(), resources::LoadResString(204));
        EXPECT_EQ(box.lblMarketingMessage1->text(), resources::LoadResString(1803));
        EXPECT_EQ(box.lblMarketingMessageLink1->text(), resources::LoadResString(1801));
        EXPECT_EQ(box.lblMarketingMessage2->text(), resources::LoadResString(1804));
        EXPECT_EQ(box.lblMarketingMessageLink2->text(), resources::LoadResString(1802));
        EXPECT_FALSE(box.pctAboutSplash->pixmap().isNull());
        EXPECT_FALSE(dialog.windowIcon().isNull());
        for (QLabel* link : {static_cast<QLabel*>(box.lblMarketingMessageLink1),
                             static_cast<QLabel*>(box.lblMarketingMessageLink2)}) {
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            // Qt reports BitmapCursor for a cursor made from a picture, which tells it from the
            // standard shapes.
            EXPECT_EQ(link->cursor().shape(), Qt::BitmapCursor);
        }
        box.cmdOK->click();
    });
    box.Display();
    EXPECT_EQ(modal.Shown(), std::vector<QString>{resources::LoadResString(201)});
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(AboutBox, EachLinkClickOpensOnePageAndTheBoxStaysOpen) {
    frmAbout box;
    modal.QueueScript([&](QDialog& dialog) {
        QTest::mouseClick(box.lblMarketingMessageLink1, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(box.lblMarketingMessageLink2, Qt::LeftButton);
        QTest::mouseClick(box.lblMarketingMessageLink2, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        // A dialog's result stays 0 until it is accepted, so a link click has not acted as OK.
        EXPECT_EQ(dialog.result(), 0);
        dialog.close();  // the window's close button acts as OK
    });
    box.Display();
    // The strings hold the address without a scheme. The second link was clicked twice and must be
    // recorded twice.
    const std::vector<QString> expected = {"http://" + resources::LoadResString(1801),
                                           "http://" + resources::LoadResString(1802),
                                           "http://" + resources::LoadResString(1802)};
    EXPECT_EQ(shell.opened, expected);
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

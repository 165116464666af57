/*
 * Checks the real modal show, ended by a queued accept, and the scripted one, which runs one
 * queued script per call on the visible dialog.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

#include "QtTestApp.h"
#include "platform/pump/ModalShow.h"

using namespace platform;

TEST(ModalShow, QtShowReturnsTheResultWhenClosed) {
    QDialog dialog;
    QTimer::singleShot(0, &dialog, &QDialog::accept);
    EXPECT_EQ(QtModalShowService().ShowModal(dialog), QDialog::Accepted);
}

TEST(ModalShow, ScriptActsOnTheShownDialog) {
    ScriptedModalShowService scripted;
    ScopedModalShowOverride use(scripted);
    QDialog dialog;
    dialog.setWindowTitle("Title");
    scripted.QueueScript([](QDialog& d) {
        EXPECT_TRUE(d.isVisible());
        d.accept();
    });
    scripted.QueueScript([](QDialog&) {});  // leaves it open
    EXPECT_EQ(ModalShow().ShowModal(dialog), QDialog::Accepted);
    // A script that leaves the dialog open counts as a rejection, and the dialog is hidden.
    EXPECT_EQ(ModalShow().ShowModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    // No script is left, yet the title is still recorded before the throw.
    EXPECT_THROW(ModalShow().ShowModal(dialog), std::logic_error);
    EXPECT_EQ(scripted.Shown(), (std::vector<QString>{"Title", "Title", "Title"}));
}

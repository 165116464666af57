/*
 * Covers message boxes at three levels: the functions that work out answers from a style number,
 * the scripted service that logs boxes and replies from a queue, and the real Qt boxes. A real box
 * keeps Show from returning until it is answered, so those tests start a zero-delay timer first
 * and then call Show. The timer callback runs while the box is open, finds it as the active modal
 * widget, inspects it and answers it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "QtTestApp.h"
#include "platform/msgbox/QtMessageBoxService.h"
#include "platform/msgbox/ScriptedMessageBoxService.h"

namespace {

using namespace platform::MsgBoxAnswer;
using namespace platform::MsgBoxStyle;

TEST(MessageBoxStyles, AnswersDefaultAndCloseAnswers) {
    struct Case {
        int style;
        std::vector<int> answers;
        int defaultAnswer;
        int closeAnswer;
    };
    // A style combines a button set, an icon and a default button; 36 is Yes/No (4) with the
    // question icon (32). A close answer of 0 means that closing the box gives no answer. A
    // default button beyond the last one falls back to the first, and a button set that is not
    // known behaves like a lone OK.
    const Case cases[] = {
        {vbOKOnly, {vbOK}, vbOK, vbOK},
        {vbOKOnly | vbInformation, {vbOK}, vbOK, vbOK},
        {vbOKCancel, {vbOK, vbCancel}, vbOK, vbCancel},
        {vbAbortRetryIgnore, {vbAbort, vbRetry, vbIgnore}, vbAbort, 0},
        {vbYesNoCancel | vbDefaultButton3, {vbYes, vbNo, vbCancel}, vbCancel, vbCancel},
        // A Yes/No box has no answer for closing it: only a button closes it.
        {36, {vbYes, vbNo}, vbYes, 0},
        {vbYesNo | vbQuestion | vbDefaultButton2, {vbYes, vbNo}, vbNo, 0},
        {vbYesNo | vbDefaultButton3, {vbYes, vbNo}, vbYes, 0},  // no third button
        {vbRetryCancel | vbCritical, {vbRetry, vbCancel}, vbRetry, vbCancel},
        {9, {vbOK}, vbOK, vbOK},  // unknown button set
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::AnswersOf(c.style), c.answers) << "style " << c.style;
        EXPECT_EQ(platform::DefaultAnswer(c.style), c.defaultAnswer) << "style " << c.style;
        EXPECT_EQ(platform::CloseAnswer(c.style), c.closeAnswer) << "style " << c.style;
    }
}

TEST(ScriptedMessageBox, LogsEveryBoxAndAnswersFromTheQueueThenByDefault) {
    platform::ScriptedMessageBoxService boxes;
    // One answer is queued for three boxes. The first takes vbNo although style 36 defaults to
    // vbYes; the other two find the queue empty and get their defaults, vbYes for 36 and vbOK for
    // 64.
    boxes.QueueAnswer(vbNo);
    EXPECT_EQ(boxes.Show(QStringLiteral("Save?"), 36, QStringLiteral("Jotlet"), 0x1234), vbNo);
    EXPECT_EQ(boxes.Show(QStringLiteral("Again?"), 36, QStringLiteral("Jotlet"), 0), vbYes);
    EXPECT_EQ(boxes.Show(QStringLiteral("Done"), 64, QString(), 0), vbOK);
    EXPECT_EQ(boxes.PendingAnswers(), 0u);

    ASSERT_EQ(boxes.Shown().size(), 3u);
    const platform::ShownMessageBox& first = boxes.Shown()[0];
    EXPECT_EQ(first.text, QStringLiteral("Save?"));
    EXPECT_EQ(first.style, 36);
    EXPECT_EQ(first.title, QStringLiteral("Jotlet"));
    EXPECT_EQ(first.owner, 0x1234);
    // The log also keeps the answer that was given, whether it came from the queue or from the
    // default.
    EXPECT_EQ(first.answer, vbNo);
    EXPECT_EQ(boxes.Shown()[1].answer, vbYes);
    EXPECT_EQ(boxes.Shown()[2].answer, vbOK);
}

TEST(ScriptedMessageBox, OverridesNestAndRestore) {
    // Kept as a reference so that its address can be compared once both overrides are gone.
    platform::IMessageBoxService& original = platform::MessageBox();
    EXPECT_NE(dynamic_cast<platform::QtMessageBoxService*>(&original), nullptr);
    platform::ScriptedMessageBoxService outer;
    platform::ScriptedMessageBoxService inner;
    {
        platform::ScopedMessageBoxOverride outerOverride(outer);
        {
            // While this override lives it hides the outer one. When it ends, the outer service
            // must be back in place, not the original, which is why the next Show has to land in
            // the outer log.
            platform::ScopedMessageBoxOverride innerOverride(inner);
            platform::MessageBox().Show(QStringLiteral("inner"), 0, QString(), 0);
        }
        platform::MessageBox().Show(QStringLiteral("outer"), 0, QString(), 0);
    }
    EXPECT_EQ(&platform::MessageBox(), &original);
    ASSERT_EQ(inner.Shown().size(), 1u);
    ASSERT_EQ(outer.Shown().size(), 1u);
    EXPECT_EQ(inner.Shown()[0].text, QStringLiteral("inner"));
    EXPECT_EQ(outer.Shown()[0].text, QStringLiteral("outer"));
}

// The real boxes, driven from a timer: what the user sees and what a click
// answers.
class QtMessageBox : public ::testing::Test {
  protected:
    // The resolver is global, and one test installs a lambda that refers to its own local widget.
    // Left in place, it would outlive that widget and also affect the test that relies on the
    // default lookup.
    void TearDown() override { platform::SetOwnerWidgetResolver(nullptr); }

    // Runs `inspect` on the box once it is shown, then presses `button`.
    static void WhenShown(std::function<void(QMessageBox&)> inspect,
                          QMessageBox::StandardButton button) {
        // The timer can fire only once an event loop runs, which happens inside Show, so WhenShown
        // must be called before Show. By then WhenShown itself has returned, so the lambda has to
        // own the inspect function and not refer to the parameter.
        QTimer::singleShot(0, [inspect = std::move(inspect), button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            inspect(*box);
            // NoButton stands for closing the window without pressing anything.
            if (button == QMessageBox::NoButton) {
                box->close();
            } else {
                box->button(button)->click();
            }
        });
    }
};

TEST_F(QtMessageBox, YesNoQuestionShowsItsPartsAndAnswersTheClickedButton) {
    QWidget owner;
    // Only handle 77 leads to the widget, so the parent check below proves that the handle given
    // to Show went through this resolver.
    platform::SetOwnerWidgetResolver(
        [&owner](platform::OwnerWindowHandle handle) { return handle == 77 ? &owner : nullptr; });
    WhenShown(
        [&owner](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Jotlet"));
            // The CR LF passed to Show arrives in the box as a single newline.
            EXPECT_EQ(box.text(), QStringLiteral("line one\nline two"));
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Yes));
            EXPECT_EQ(box.parentWidget(), &owner);
        },
        QMessageBox::No);
    platform::QtMessageBoxService service;
    EXPECT_EQ(
        service.Show(QStringLiteral("line one\r\nline two"), 36, QStringLiteral("Jotlet"), 77),
        vbNo);
}

TEST_F(QtMessageBox, InformationBoxClosedWithoutAButtonAnswersOk) {
    WhenShown(
        [](QMessageBox& box) {
            EXPECT_EQ(box.icon(), QMessageBox::Information);
            EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(box.parentWidget(), nullptr);  // unknown owner handle
        },
        QMessageBox::NoButton);
    platform::QtMessageBoxService service;
    // Closing a box that has only OK counts as OK, in line with the close answer in the style
    // table.
    EXPECT_EQ(service.Show(QStringLiteral("Done"), 64, QStringLiteral("Jotlet"), 99), vbOK);
}

TEST_F(QtMessageBox, OwnerHandlesResolveThroughTheWindowRegistryByDefault) {
    QWidget owner;
    // No resolver is installed here; the handle from HandleOf alone must lead back to the widget.
    const platform::WindowHandle handle = platform::HandleOf(&owner);
    WhenShown([&owner](QMessageBox& box) { EXPECT_EQ(box.parentWidget(), &owner); },
              QMessageBox::Ok);
    platform::QtMessageBoxService service;
    EXPECT_EQ(service.Show(QStringLiteral("Owned"), 0, QStringLiteral("Jotlet"), handle), vbOK);
}

// Escape and the window's close request leave a Yes/No question open (it has
// no close button); only Yes or No answers it. Escape on Yes/No/Cancel is Cancel.
TEST_F(QtMessageBox, YesNoCannotBeAnsweredByEscapeOrClosing) {
    // Both flags start with the value the test does not expect, so a callback that never ran would
    // fail the checks at the end.
    bool stillOpen = false;
    bool closeButton = true;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        closeButton = box->windowFlags().testFlag(Qt::WindowCloseButtonHint);
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        // Lets events left over from Escape and the close request take effect before the box is
        // examined; otherwise it might only look open.
        QApplication::processEvents();
        stillOpen = box->isVisible() && QApplication::activeModalWidget() == box;
        // The box is still waiting at this point, and only this click lets Show return.
        box->button(QMessageBox::No)->click();
    });
    platform::QtMessageBoxService service;
    EXPECT_EQ(service.Show(QStringLiteral("Sure?"), 36, QStringLiteral("Jotlet"), 0), vbNo);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(closeButton);

    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // The same service now shows a box that has Cancel, so Escape alone is enough to end it.
    EXPECT_EQ(service.Show(QStringLiteral("Sure?"), vbYesNoCancel, QStringLiteral("Jotlet"), 0),
              vbCancel);
}

}  // namespace

#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "QtTestApp.h"
#include "platform/pump/EventPump.h"

namespace {

struct InputRecorder : QWidget {
    int presses = 0;
    int keys = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

}  // namespace

// A click or key press waiting while a refresh or a save pumped messages ran
// inside it (a selection change rebinding the window in the middle of a save).
TEST(EventPump, UserInputWaitsForTheEventLoop) {
    InputRecorder widget;
    widget.setFocusPolicy(Qt::StrongFocus);
    widget.resize(80, 60);
    widget.show();
    widget.setFocus();
    QWindow* window = widget.windowHandle();
    ASSERT_NE(window, nullptr);
    QCoreApplication::processEvents();

    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleMouseEvent<Async>(window, QPointF(10, 10), QPointF(10, 10),
                                                    Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress);
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, Qt::Key_A,
                                                  Qt::NoModifier, QStringLiteral("a"));
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });

    platform::QtEventPumpService().ProcessPendingMessages();
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(widget.presses, 0);
    EXPECT_EQ(widget.keys, 0);

    // The event loop gets to them as soon as it runs again.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget.presses, 1);
    EXPECT_EQ(widget.keys, 1);
}

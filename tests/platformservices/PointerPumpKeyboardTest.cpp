/*
 * Checks the pointer, event pump and keyboard services, partly against Qt itself and partly
 * through scripted services installed by scoped overrides. The pointer test works on the
 * application-wide stack of override cursors: it pushes a cross cursor as foreign state, checks
 * that the service removes no more than its own cursors, and pops the cross at the end so that
 * later tests start with none.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "QtTestApp.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/pointer/MousePointer.h"
#include "platform/pump/EventPump.h"

using namespace platform;

namespace {

Qt::CursorShape OverrideShape() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BlankCursor;  // Blank: no override at all
}

}  // namespace

TEST(MousePointer, DefaultRemovesEveryHourglassAndNoMore) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));  // someone else's
    {
        QtMousePointerService pointer;
        pointer.SetMousePointer(vbHourglass);
        pointer.SetMousePointer(vbHourglass);
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
        EXPECT_EQ(pointer.MousePointer(), vbHourglass);
        pointer.SetMousePointer(vbIbeam);
        EXPECT_EQ(OverrideShape(), Qt::IBeamCursor);
        pointer.SetMousePointer(vbDefault);
        // One default undoes both hourglasses and the I-beam, which uncovers the cross below them.
        EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
        pointer.SetMousePointer(vbDefault);
        // The service has nothing of its own left here, so a second default must not pop the
        // cross.
        EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
        pointer.SetMousePointer(vbHourglass);
    }  // a service that ends restores what it set
    EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(MousePointer, OverrideIsScoped) {
    ScriptedMousePointerService scripted;
    IMousePointerService* before = &MousePointer();
    {
        ScopedMousePointerOverride use(scripted);
        MousePointer().SetMousePointer(vbHourglass);
        MousePointer().SetMousePointer(vbDefault);
    }
    EXPECT_EQ(&MousePointer(), before);
    EXPECT_EQ(scripted.Log(), (std::vector<int>{vbHourglass, vbDefault}));
}

TEST(EventPump, RunsPostedAndTimerWork) {
    bool timerRan = false;
    bool posted = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    // A queued call runs only when events are processed, even on the same thread.
    QMetaObject::invokeMethod(
        qApp, [&] { posted = true; }, Qt::QueuedConnection);
    QtEventPumpService pump;
    pump.ProcessPendingMessages();
    EXPECT_TRUE(posted);
    EXPECT_TRUE(timerRan);
}

TEST(Keyboard, ModifiersComeFromTheWindowSystem) {
    QWindow window;
    window.show();
    QtKeyboardService keyboard;
    QTest::keyPress(&window, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(keyboard.IsKeyDown(VK_CONTROL));
    // Qt's control modifier does not tell left from right, so the left-hand code reads as down
    // too.
    EXPECT_TRUE(keyboard.IsKeyDown(VK_LCONTROL));
    EXPECT_FALSE(keyboard.IsKeyDown(VK_SHIFT));
    EXPECT_FALSE(keyboard.IsKeyDown(VK_MENU));
    EXPECT_FALSE(keyboard.IsKeyDown('A'));  // no state for other keys
    // The release carries no modifier, which is what clears the state the press set.
    QTest::keyRelease(&window, Qt::Key_Control, Qt::NoModifier);
    EXPECT_FALSE(keyboard.IsKeyDown(VK_CONTROL));
}

TEST(Keyboard, AsyncKeyStateSetsOnlyTheTopBit) {
    ScriptedKeyboardService keys;
    ScopedKeyboardOverride use(keys);
    keys.SetKeyDown(VK_SHIFT);
    // With the top bit set a signed 16-bit value is negative (-32768); the cast makes it
    // comparable with 0x8000.
    EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState(VK_SHIFT)), 0x8000u);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
    keys.SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
}

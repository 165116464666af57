// The controller, its host event sinks and the anchored pane, driven through
// the substitute host's own operations.

#include "AddinTestSupport.h"

#include "addin/ViewControl.h"
#include "platform/registry/Registry.h"
#include "settings/OptionSettings.h"
#include "settings/modRegistryAPI.h"

using addintest::AddinFixture;

namespace {

// Closed panes can still be in the window's list, so the list's size is not the number of open
// panes.
int PaneCount(host::HostWindow& window) {
    int open = 0;
    for (const auto& pane : window.Panes()) {
        open += pane->IsClosed() ? 0 : 1;
    }
    return open;
}

// The window handle keeps its default here; a test that cares which pane the key belongs to sets
// it afterwards. Modifier keys are not part of the message either: they come from the scripted
// keyboard.
hostapi::KeystrokeMessage KeyDown(int vk) {
    hostapi::KeystrokeMessage msg;
    msg.message = hostapi::visKeyDownMessage;
    msg.wParam = static_cast<std::uintptr_t>(vk);
    return msg;
}

}  // namespace

// Without a document there is no notes window, but Display must still connect the controller to
// the host's events; the idle check at the end proves that.
TEST_F(AddinFixture, DisplayWithoutDocumentOnlySaysSoButHearsTheHost) {
    m_controller = std::make_unique<jotlet::Application>();
    m_controller->Display(m_host);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "You must have a document open.");
    EXPECT_EQ(m_boxes.Shown()[0].title, "Jotlet");
    EXPECT_EQ(m_boxes.Shown()[0].style, 64);
    EXPECT_EQ(m_controller->NotesWindow(), nullptr);
    // Application events reach the controller from now on: idle resets the pointer.
    m_pointer.SetMousePointer(11);
    // The pointer was set to 11 beforehand, so a 0 after the idle event can come only from the
    // controller's handler.
    m_host->Idle();
    EXPECT_EQ(m_pointer.MousePointer(), 0);
}

// The pane sits 10 pixels from the left and takes its size from the form. Its top is the drawing
// window's height less the form's height less 30, so its lower edge ends 30 pixels above the
// bottom.
TEST_F(AddinFixture, DisplayOpensOneAnchoredPaneAboveTheBottomEdge) {
    OpenAndDisplay();
    ASSERT_EQ(PaneCount(DrawingWindow()), 1);
    auto pane = DrawingWindow().Panes().front();
    EXPECT_EQ(pane->Caption(), "Jotlet");
    EXPECT_EQ(pane->WindowState() & hostapi::visWSCollapsed, 0);
    std::int32_t l, t, w, h, dl, dt, dw, dh;
    pane->GetWindowRect(l, t, w, h);
    DrawingWindow().GetWindowRect(dl, dt, dw, dh);
    EXPECT_EQ(l, 10);
    EXPECT_EQ(w, Form().width());
    EXPECT_EQ(h, Form().height());
    EXPECT_EQ(t, dh - Form().height() - 30);
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_TRUE(Tool("abSubMenuFile", "mnuReturnToVisio").Visible());
    EXPECT_TRUE(Tool("abSubMenuFile", "mnuFileSeperator3").Visible());
}

// 600 less the pane's height of 250 less the gap of 30 gives a top of 320.
TEST(ViewControlPlacement, LeftTenAndThirtyPixelsAboveTheBottom) {
    std::int32_t left = 0, top = 0;
    jotlet::ViewControl::CalculateFlyoutPosition(600, 250, left, top);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(top, 320);
}

// A stored width is used as it stands when it suits the window; otherwise the pane gets a third of
// the window. That third is raised to 200 at least, then cut to half the window: 450 gives 150,
// raised to 200, and 300 gives 100, raised to 200 and cut to 150. With no known window width the
// stored width wins, or the designed one when nothing is stored.
TEST(PaneWidth, AThirdOfTheWindowUnlessTheUsersWidthLeavesTheDrawingRoom) {
    struct Case {
        std::int32_t window, stored, expected;
    };
    constexpr std::int32_t kDesigned = 493;
    const Case cases[] = {
        {1200, 0, 400},     // nothing stored: a third
        {600, 0, 200},      // a small window: a third, not the designed 493
        {450, 0, 200},      // smaller still: the least width
        {300, 0, 150},      // tiny: half the window at most
        {1200, 500, 500},   // the user's width
        {1200, 900, 400},   // too wide for this window: a third
        {1200, 120, 400},   // narrower than any pane: a third
        {0, 0, kDesigned},  // the window's width unknown
        {0, 350, 350},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jotlet::ViewControl::PaneWidth(c.window, c.stored, kDesigned), c.expected)
            << c.window << " " << c.stored;
    }
}

// The second controller must notice the first one's pane on the same window, and must neither add
// a pane nor get a notes window. Its clean-up has to cope with a start that was refused.
TEST_F(AddinFixture, SecondDisplayOnTheSameDrawingWindowRefuses) {
    OpenAndDisplay();
    jotlet::Application second;
    second.Display(m_host);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Jotlet is already running.");
    EXPECT_EQ(second.NotesWindow(), nullptr);
    EXPECT_EQ(PaneCount(DrawingWindow()), 1);
    second.CleanUp();
}

// Closing happens in two stages. The pane's close event asks about the unsaved note and sets the
// shutdown flag; the idle event that follows does the tearing down, so the window still exists
// while its own close event is being handled.
TEST_F(AddinFixture, ClosingThePaneAsksOnceThenCleansUpAtTheNextIdle) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    m_controller->SetDoWeNeedToSaveChanges(true);
    // Answers are queued before the action, because the question is asked and answered inside it.
    m_boxes.QueueAnswer(7);  // No
    DrawingWindow().Panes().front()->UserClosed();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Do you want to save changes to Note 1?");
    EXPECT_TRUE(m_controller->DoWeNeedToShutDown());
    EXPECT_NE(m_controller->NotesWindow(), nullptr) << "nothing is torn down before idle";
    m_host->Idle();
    EXPECT_EQ(m_controller->NotesWindow(), nullptr);
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
    m_controller->CleanUp();  // a second clean-up does nothing visible
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
}

// When the whole document closes, the host already asks whether to save, so the add-in must not
// ask about the note as well. The close also cleans up at once, with no idle event in between.
TEST_F(AddinFixture, ClosingTheDocumentAsksOnlyTheHostsQuestion) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    m_controller->SetDoWeNeedToSaveChanges(true);
    int questions = 0;
    m_host->SetSaveQuestion([&](host::HostDocument&) {
        ++questions;
        return host::SaveAnswer::Save;
    });
    EXPECT_TRUE(m_document->RequestClose());
    EXPECT_EQ(questions, 1) << "the pending note marks the drawing as changed";
    EXPECT_TRUE(m_boxes.Shown().empty()) << "no second question from the pane";
    EXPECT_EQ(m_controller->NotesWindow(), nullptr);
}

// The shutdown flag is set by hand first, so the test shows that a cancelled close clears it. If
// it stayed set, a later idle event could take the add-in down although the document is still
// open.
TEST_F(AddinFixture, CancelledDocumentCloseKeepsTheAddInRunning) {
    OpenAndDisplay();
    m_controller->SetDoWeNeedToShutDown(true);
    m_host->SetSaveQuestion([](host::HostDocument&) { return host::SaveAnswer::Cancel; });
    m_controller->SetDoWeNeedToSaveChanges(true);
    EXPECT_FALSE(m_document->RequestClose());
    EXPECT_FALSE(m_controller->DoWeNeedToShutDown());
    EXPECT_NE(m_controller->NotesWindow(), nullptr);
}

// The controller must tell its own document from others: the close event of a second one, a copy
// of the same drawing, leaves the notes window alone.
TEST_F(AddinFixture, ClosingAnotherDocumentDoesNotCleanUp) {
    OpenAndDisplay();
    const std::string other = m_drawing.FilePath("other.vsdx").toStdString();
    // QFile::copy fails when the target exists or the source cannot be read; without the copy the
    // rest of the test would mean nothing.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(m_path), QString::fromStdString(other)));
    auto second = m_host->Open(other);
    EXPECT_TRUE(second->RequestClose());
    EXPECT_NE(m_controller->NotesWindow(), nullptr);
}

TEST_F(AddinFixture, QuitCleansUp) {
    OpenAndDisplay();
    EXPECT_TRUE(m_host->Quit());
    EXPECT_EQ(m_controller->NotesWindow(), nullptr);
}

// The shape the typing belongs to is gone, so there is nothing left to save it into: the pending
// flag is cleared and no question appears.
TEST_F(AddinFixture, DeletingTheSelectionDropsThePendingEditWithoutAsking) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    m_controller->SetDoWeNeedToSaveChanges(true);
    DrawingWindow().DeleteSelection();
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_FALSE(m_controller->DoWeNeedToSaveChanges());
    EXPECT_EQ(Status(), "[No Shape Selected]");
}

// The keyboard table, through the host's own keystroke routing.
struct KeyCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int vk;
    // Virtual key codes held down while the key arrives: 0x10 is Shift, 0x11 Ctrl and 0x12 Alt.
    std::vector<int> modifiers;
    // True when the add-in takes the key, false when the host keeps it for itself.
    bool consumed;
};

class AddinKeys : public AddinFixture, public ::testing::WithParamInterface<KeyCase> {};

// The modifiers are set on the scripted keyboard before the message is sent, since the message
// carries just the one key.
TEST_P(AddinKeys, ConsumedOrPassedOn) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    for (int vk : GetParam().modifiers) {
        m_keys.SetKeyDown(vk);
    }
    EXPECT_EQ(m_host->Keystroke(KeyDown(GetParam().vk)), GetParam().consumed);
}

// Several rows are pairs that differ in one detail, so that a loose match shows up: Ctrl+2 is
// taken but Ctrl+Shift+2 is not, and Q is taken with Alt but passed on without it.
INSTANTIATE_TEST_SUITE_P(
    Table, AddinKeys,
    ::testing::Values(KeyCase{"CtrlShiftA", 0x41, {0x10, 0x11}, false},
                      KeyCase{"CtrlShiftB", 0x42, {0x10, 0x11}, true},
                      KeyCase{"AltS", 0x53, {0x12}, false}, KeyCase{"AltQ", 0x51, {0x12}, true},
                      KeyCase{"PlainQ", 0x51, {}, false}, KeyCase{"CtrlS", 0x53, {0x11}, true},
                      KeyCase{"CtrlAltDelete", 0x2E, {0x11, 0x12}, true},
                      KeyCase{"F5", 0x74, {}, true}, KeyCase{"Ctrl2", 0x32, {0x11}, true},
                      KeyCase{"CtrlShift2", 0x32, {0x10, 0x11}, false}),
    [](const ::testing::TestParamInfo<KeyCase>& keyCase) {
        return std::string(keyCase.param.name);
    });

// The key-up message goes first with the same key and Ctrl held. It must leave note 1 showing, so
// the change to note 2 can come only from the key-down.
TEST_F(AddinFixture, CtrlTwoSwitchesToNoteTwoAndKeyUpIsIgnored) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    m_keys.SetKeyDown(0x11);
    hostapi::KeystrokeMessage up = KeyDown(0x32);
    up.message = 0x101;
    EXPECT_FALSE(m_host->Keystroke(up));
    EXPECT_EQ(Form().CurrentNote(), 1);
    EXPECT_TRUE(m_host->Keystroke(KeyDown(0x32)));
    EXPECT_EQ(Form().CurrentNote(), 2);
}

// The first start writes the default 0 to the registry. A later change lives in the controller
// alone, so the stored value stays 0 until CleanUp writes the 1.
TEST_F(AddinFixture, FirstStartCreatesTheOptionAndItIsStoredOnlyAtCleanUp) {
    OpenAndDisplay();
    auto read = [&] {
        return modRegistryAPI::GetRegistryString(modRegistryAPI::HKEY_CURRENT_USER,
                                                 settings::kOptionsKeyPath,
                                                 settings::kTextStorageFormatValue);
    };
    EXPECT_EQ(read(), "0");
    EXPECT_EQ(m_controller->TextStorageFormat(), 0);
    m_controller->SetTextStorageFormat(1);
    EXPECT_EQ(read(), "0");
    m_controller->CleanUp();
    EXPECT_EQ(read(), "1");
}

// A controller that never loaded the option holds just its initial value. Writing that at clean-up
// would overwrite the user's stored 1, so it must write nothing.
TEST_F(AddinFixture, CleanUpWithoutALoadedOptionKeepsTheStoredChoice) {
    modRegistryAPI::MakeRegistryKey(modRegistryAPI::HKEY_CURRENT_USER, settings::kOptionsKeyPath);
    modRegistryAPI::SetRegistryString(modRegistryAPI::HKEY_CURRENT_USER, settings::kOptionsKeyPath,
                                      settings::kTextStorageFormatValue, "1");
    m_controller = std::make_unique<jotlet::Application>();
    m_controller->Display(m_host);  // no document: the option is never loaded
    m_controller->CleanUp();
    // The controller is destroyed before the value is read, so a write from its destructor would
    // be caught too.
    m_controller.reset();
    EXPECT_EQ(modRegistryAPI::GetRegistryString(modRegistryAPI::HKEY_CURRENT_USER,
                                                settings::kOptionsKeyPath,
                                                settings::kTextStorageFormatValue),
              "1");
}

// The same Ctrl+S is sent twice and only the window handle differs: it is refused for a foreign
// handle and taken for the pane's own.
TEST_F(AddinFixture, KeysOfAnotherPaneAreNotTaken) {
    OpenAndDisplay();
    DrawingWindow().Select({&Shape(0)});
    m_keys.SetKeyDown(0x11);
    hostapi::KeystrokeMessage msg = KeyDown(0x53);  // Ctrl+S
    // The offset just makes a handle that is not the pane's.
    msg.hwnd = DrawingWindow().Panes().front()->WindowHandle32() + 12345;
    EXPECT_FALSE(m_host->Keystroke(msg));
    msg.hwnd = DrawingWindow().Panes().front()->WindowHandle32();
    EXPECT_TRUE(m_host->Keystroke(msg));
}

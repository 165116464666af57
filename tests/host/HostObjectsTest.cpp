// The host object model: identity, windows, selection, events, undo scopes.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

#include "HostTestSupport.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindow.h"
#include "hostapi/HostRef.h"

using namespace hosttest;

namespace {

// Records every event it hears, as "Event" strings in order.
struct Recorder : hostapi::ApplicationEvents,
                  hostapi::DocumentEvents,
                  hostapi::WindowEvents,
                  hostapi::ShapeEvents {
    std::vector<std::string> log;
    // The answer QueryCancelDocumentClose gives: with true, RequestClose returns false and the
    // document stays open.
    bool vetoClose = false;
    bool consumeKeys = false;
    // Runs inside SelectionChanged, after the event is logged, so a handler that drops its own
    // subscription still leaves that event in the log.
    std::function<void()> onSelection;
    void BeforeDocumentClose(hostapi::IDocument&) override { log.push_back("BeforeDocumentClose"); }
    void BeforeQuit(hostapi::IApplication&) override { log.push_back("BeforeQuit"); }
    bool OnKeystrokeMessageForAddon(const hostapi::KeystrokeMessage& m) override {
        // The key code is logged in decimal, so a wParam of 0x53 reads "Key83".
        log.push_back("Key" + std::to_string(m.wParam));
        return consumeKeys;
    }
    void VisioIsIdle(hostapi::IApplication&) override { log.push_back("Idle"); }
    void BeforeDocumentSave(hostapi::IDocument&) override { log.push_back("BeforeDocumentSave"); }
    void DocumentCloseCanceled(hostapi::IDocument&) override { log.push_back("CloseCanceled"); }
    bool QueryCancelDocumentClose(hostapi::IDocument&) override {
        log.push_back("QueryCancel");
        return vetoClose;
    }
    void SelectionChanged(hostapi::IWindow&) override {
        log.push_back("SelectionChanged");
        if (onSelection) {
            onSelection();
        }
    }
    void BeforeWindowSelDelete(hostapi::IWindow&) override { log.push_back("BeforeSelDelete"); }
    void BeforeWindowClosed(hostapi::IWindow& w) override {
        // The type number tells the closing windows apart: an add-in pane logs 10 and the drawing
        // window logs 1.
        log.push_back("BeforeWindowClosed:" + std::to_string(w.Type()));
    }
    void ShapeChanged(hostapi::IShape&) override { log.push_back("ShapeChanged"); }
};

// A drawing of its own for each test: a copy in a temporary folder, opened in a new application,
// so changes and saves stay out of the test data. Members are destroyed in reverse order, so the
// folder outlives the document in it.
struct Fixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<host::HostApplication> app = host::HostApplication::Create();
    std::shared_ptr<host::HostDocument> doc;
    std::shared_ptr<host::HostWindow> win;
    void SetUp() override {
        doc = app->Open(CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx"));
        win = doc->DrawingWindow();
        // Pages count from zero here, so this shows the second page, the one Page() returns.
        win->SetPageIndex(1);
    }
    // Stays on the second page whatever page the window shows, and goes through doc on each call,
    // so it also works after a test has replaced the document.
    host::Page& Page() { return *doc->Model().Pages()[1]; }
};

// Takes the wanted log as a braced list, which EXPECT_EQ itself could not take, since a macro
// splits its arguments at the commas. A failure is reported at the line below, so look at the
// test's name to find the caller.
void Expect(const std::vector<std::string>& log, const std::vector<std::string>& want) {
    EXPECT_EQ(log, want);
}

}  // namespace

TEST_F(Fixture, ObjectsAreOnePerThingAndDieWithIt) {
    EXPECT_EQ(app->ActiveDocument(), doc);
    EXPECT_EQ(app->ActiveWindow(), win);
    EXPECT_EQ(app->Windows()->Count(), 1);
    // Host collections count from 1: Item(1) is the first entry, and Item(2) of a selection of one
    // shape throws.
    EXPECT_EQ(app->Windows()->Item(1), win);
    EXPECT_EQ(win->Type(), hostapi::visDrawing);
    EXPECT_EQ(win->Document(), doc);
    // The document's name is its full path, not the bare file name, which is why a test can open
    // the saved file again by it.
    EXPECT_EQ(doc->Name(), std::filesystem::absolute(dir.path().toStdString() +
                                                     "/aspose__Working-with-Pages__Drawing1.vsdx")
                               .string());
    host::ShapeNode* node = Page().Shapes().front();
    win->Select({node});
    auto sel = win->Selection();
    ASSERT_EQ(sel->Count(), 1);
    // Pointers are compared, so the selection must hand out the very object the document gives for
    // this node, not an equal one.
    EXPECT_EQ(sel->Item(1), doc->ShapeObject(*node));
    EXPECT_EQ(win->Selection()->Item(1), sel->Item(1));
    EXPECT_THROW(sel->Item(2), base::RuntimeError);
    int n = 0;
    for (auto s : *sel) {
        EXPECT_EQ(s->Name(), node->Name());
        ++n;
    }
    EXPECT_EQ(n, 1);

    // Held across the delete and the undo, to show that a caller's object stops answering while
    // its shape is gone and works again without being fetched anew.
    auto shape = sel->Item(1);
    win->DeleteSelection();
    try {
        shape->Name();
        // Reached only if Name() did not throw. The try block stands in for EXPECT_THROW because
        // the error's number is checked too.
        ADD_FAILURE();
    } catch (const base::RuntimeError& e) {
        EXPECT_LT(e.Number(), 0);
    }
    doc->Undo();
    EXPECT_NO_THROW(shape->Name());  // undo brings the same shape back
}

TEST_F(Fixture, SelectionAndDeleteEventsInOrder) {
    Recorder r;
    // Assigning a window to the reference subscribes the recorder to it. The recorder is declared
    // first so that it outlives the reference holding its address.
    hostapi::HostRef<hostapi::IWindow> ref(&r);
    ref = win;
    auto shapes = Page().Shapes();
    win->Select({shapes[0]});
    win->Select({shapes[0]});  // no change, no event
    win->AddToSelection(*shapes[1]);
    win->Deselect(*shapes[0]);
    win->DeleteSelection();
    // The first Select, AddToSelection and Deselect give one SelectionChanged each, the repeated
    // Select none. The delete announces itself while the shape is still selected, and the emptied
    // selection gives the last event.
    Expect(r.log, {"SelectionChanged", "SelectionChanged", "SelectionChanged", "BeforeSelDelete",
                   "SelectionChanged"});
    // Only shapes[1] was still selected at the delete. The node can be asked after it, because a
    // deleted node stays in memory for undo.
    EXPECT_TRUE(shapes[1]->IsDeleted());
    EXPECT_EQ(doc->Model().UndoNames().front(), "Delete");
    EXPECT_FALSE(doc->Saved());
    // Selecting a shape of another page is refused.
    EXPECT_THROW(win->Select({doc->Model().Pages()[2]->Shapes().front()}), base::RuntimeError);
}

// A sink that unsubscribes itself inside a handler hears nothing more, and the
// other sinks still hear the event.
TEST_F(Fixture, SinksMayUnsubscribeInsideHandlers) {
    Recorder a, b;
    hostapi::HostRef<hostapi::IWindow> refA(&a), refB(&b);
    refA = win;
    refB = win;
    // The handler ends both subscriptions while the event is being delivered. As b must log
    // nothing, a has to be called first, in the order of subscribing, and b must be passed over
    // although it was subscribed when the event began.
    a.onSelection = [&] {
        refA.reset();
        refB.reset();
    };
    win->Select({Page().Shapes()[0]});
    // A second change of the selection, which neither sink may hear.
    win->DeselectAll();
    Expect(a.log, {"SelectionChanged"});
    Expect(b.log, {});
}

TEST_F(Fixture, RenameAndCellWritesRaiseShapeChanged) {
    Recorder r;
    auto shape = doc->ShapeObject(*Page().Shapes()[0]);
    hostapi::HostRef<hostapi::IShape> ref(&r);
    ref = shape;
    shape->Rename("Renamed");
    EXPECT_EQ(shape->Name(), "Renamed");
    shape->AddNamedRow(hostapi::visSectionUser, "JotNote1", 0);
    shape->Cells("User.JotNote1")->SetFormula("\"x\"");
    // The rename, the new row and the formula give at least one event each. The bound leaves open
    // whether a step raises more than one.
    EXPECT_GE(r.log.size(), 3u);
    EXPECT_EQ(r.log.front(), "ShapeChanged");
    // Cleared so that the single event expected below can only come from the undo.
    r.log.clear();
    doc->Undo();  // undo of a cell write is a change too
    Expect(r.log, {"ShapeChanged"});
}

TEST_F(Fixture, UndoScopesMakeNamedStepsOrRollBack) {
    auto shape = doc->ShapeObject(*Page().Shapes()[0]);
    // The returned id must be handed back to EndUndoScope, where true keeps the changes as one
    // named step and false takes them back.
    auto s1 = app->BeginUndoScope("Save Note 2");
    shape->AddSection(hostapi::visSectionUser);
    shape->AddNamedRow(hostapi::visSectionUser, "JotNote2", 0);
    shape->Cells("User.JotNote2")->SetFormula("\"kept\"");
    app->EndUndoScope(s1, true);
    auto s2 = app->BeginUndoScope("Save Note 2");
    shape->Cells("User.JotNote2")->SetFormula("\"dropped\"");
    app->EndUndoScope(s2, false);
    // The rollback restores the formula from before the second scope. That scope leaves no entry
    // either, so the name used twice is listed once.
    EXPECT_EQ(shape->Cells("User.JotNote2")->Formula(), "\"kept\"");
    EXPECT_EQ(doc->Model().UndoNames(), std::vector<std::string>{"Save Note 2"});
    // An id is good for one ending: s2 was already rolled back, so ending it again throws.
    EXPECT_THROW(app->EndUndoScope(s2, true), base::RuntimeError);
    // One undo takes back the section, the row and the formula together, since they were made in
    // one scope.
    doc->Undo();
    EXPECT_FALSE(shape->CellExists("User.JotNote2", 0));
    doc->Redo();
    EXPECT_EQ(shape->Cells("User.JotNote2")->Formula(), "\"kept\"");
}

TEST_F(Fixture, AnchoredPanes) {
    auto panes = win->Windows();
    auto pane = panes->Add(hostapi::visAnchorBarAddon);
    // Type 2 is refused in the window's list, and the application's list refuses even the pane
    // type: panes are added to a drawing window. The count of 1 below shows that the refused calls
    // added nothing.
    EXPECT_THROW(panes->Add(2), base::RuntimeError);
    EXPECT_THROW(app->Windows()->Add(hostapi::visAnchorBarAddon), base::RuntimeError);
    EXPECT_EQ(panes->Count(), 1);
    EXPECT_EQ(panes->Item(1), pane);
    EXPECT_EQ(pane->Document(), doc);
    EXPECT_NE(pane->WindowHandle32(), 0);
    EXPECT_NE(pane->WindowHandle32(), win->WindowHandle32());
    pane->SetCaption("Jotlet");
    EXPECT_EQ(pane->Caption(), "Jotlet");
    pane->SetWindowState(0x200 | 0x10);
    // The two state flags come back combined as they were set: 0x200 | 0x10 is 0x210.
    EXPECT_EQ(pane->WindowState(), 0x210);
    // Four different numbers, so that a swapped position or size would show when they are read
    // back.
    pane->SetWindowRect(10, 320, 300, 250);
    std::int32_t l, t, w, h;
    pane->GetWindowRect(l, t, w, h);
    EXPECT_EQ((std::vector<int>{l, t, w, h}), (std::vector<int>{10, 320, 300, 250}));

    Recorder r;
    pane->Advise(&r);
    pane->Close();
    Expect(r.log, {"BeforeWindowClosed:10"});
    EXPECT_EQ(panes->Count(), 0);
    try {
        // Closing a pane twice is an error with a number of its own, and it raises no second
        // event: the log still has one entry.
        pane->Close();
        ADD_FAILURE();
    } catch (const base::RuntimeError& e) {
        EXPECT_EQ(e.Number(), hostapi::HostError::ObjectDeleted);
    }
    EXPECT_EQ(r.log.size(), 1u);
}

TEST_F(Fixture, CloseAsksAndCanBeCancelled) {
    Recorder r;
    // One recorder listens to the document, the application, the pane and the window, so its log
    // shows the order of events across all four.
    doc->Advise(&r);
    app->Advise(&r);
    auto pane = win->Windows()->Add(hostapi::visAnchorBarAddon);
    pane->Advise(&r);
    win->Advise(&r);

    r.vetoClose = true;
    EXPECT_FALSE(doc->RequestClose());
    Expect(r.log, {"QueryCancel", "CloseCanceled"});
    r.vetoClose = false;
    r.log.clear();

    // Changed, and the question says Cancel: stays open.
    doc->SetSaved(false);
    // Counts the questions and picks the answer: Cancel the first time, Save after that. The final
    // count of 2 shows that each of the two closes asked once.
    int asked = 0;
    app->SetSaveQuestion([&](host::HostDocument&) {
        ++asked;
        return asked == 1 ? host::SaveAnswer::Cancel : host::SaveAnswer::Save;
    });
    EXPECT_FALSE(doc->RequestClose());
    // Cancel in the save question looks to a sink just like a veto: the same two events, and
    // nothing is saved or closed.
    Expect(r.log, {"QueryCancel", "CloseCanceled"});
    r.log.clear();

    // The second time it says Save: the save runs before the close.
    EXPECT_TRUE(doc->RequestClose());
    // The order matters to add-ins: the save comes before the document's close event, and the pane
    // closes before the drawing window it belongs to.
    Expect(r.log, {"QueryCancel", "BeforeDocumentSave", "BeforeDocumentClose",
                   "BeforeWindowClosed:10", "BeforeWindowClosed:1"});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(app->ActiveDocument(), nullptr);
    EXPECT_EQ(app->Windows()->Count(), 0);
    // The test's pointers keep the document and window objects in memory, but calls on them throw
    // once they are closed.
    EXPECT_THROW(doc->Name(), base::RuntimeError);
    EXPECT_THROW(win->Selection(), base::RuntimeError);
}

TEST_F(Fixture, QuitIdleAndKeystrokes) {
    Recorder r;
    app->Advise(&r);
    app->Idle();
    hostapi::KeystrokeMessage key{hostapi::visKeyDownMessage, 0x53, 0};
    // Keystroke returns what the sink answered. The sink hears the key either way, hence two
    // "Key83" entries below.
    EXPECT_FALSE(app->Keystroke(key));
    r.consumeKeys = true;
    EXPECT_TRUE(app->Keystroke(key));
    EXPECT_TRUE(app->Quit());
    // The recorder is subscribed to the application alone, and still hears the document close,
    // after BeforeQuit.
    Expect(r.log, {"Idle", "Key83", "Key83", "BeforeQuit", "BeforeDocumentClose"});
    EXPECT_TRUE(app->Documents().empty());
}

TEST_F(Fixture, CopyPasteDuplicateGiveNewShapes) {
    host::ShapeNode* first = Page().Shapes().front();
    win->Select({first});
    win->Copy();
    win->Paste();
    // A paste leaves the new shape as the whole selection, which is how the test gets hold of it.
    ASSERT_EQ(win->SelectedShapes().size(), 1u);
    host::ShapeNode* pasted = win->SelectedShapes().front();
    EXPECT_NE(pasted, first);
    EXPECT_NE(pasted->Id(), first->Id());
    win->Duplicate();
    host::ShapeNode* dup = win->SelectedShapes().front();
    EXPECT_NE(dup->Id(), pasted->Id());
    // The most recent step comes first, and Copy makes no step. The undo below therefore takes
    // back the duplicate only, which also drops out of the selection.
    EXPECT_EQ(doc->Model().UndoNames(), (std::vector<std::string>{"Duplicate", "Paste"}));
    doc->Undo();
    EXPECT_TRUE(dup->IsDeleted());
    EXPECT_TRUE(win->SelectedShapes().empty());
}

TEST_F(Fixture, SaveRaisesBeforeDocumentSaveAndClearsSaved) {
    Recorder r;
    doc->Advise(&r);
    doc->ShapeObject(*Page().Shapes()[0])->Rename("X");
    EXPECT_FALSE(doc->Saved());
    doc->Save();
    Expect(r.log, {"BeforeDocumentSave"});
    EXPECT_TRUE(doc->Saved());
    // Reads the file again as a separate drawing, so the new name is checked on disk and not in
    // the open document.
    auto again = host::Drawing::Open(doc->Name());
    EXPECT_EQ(again->Pages()[1]->Shapes()[0]->Name(), "X");
}

namespace {

// What an add-in does before it opens the undo scope of a save into a shape
// without notes: the user-defined section and three rows, each cell empty.
void AddNoteCells(hostapi::IShape& shape) {
    // The checks here and in the loop let this run on a shape that already has notes: existing
    // rows keep their text and only missing ones are added.
    if (!shape.SectionExists(hostapi::visSectionUser, 0)) {
        shape.AddSection(hostapi::visSectionUser);
    }
    for (int n = 1; n <= 3; ++n) {
        const std::string row = "JotNote" + std::to_string(n);
        if (!shape.CellExists("User." + row, 0)) {
            shape.AddNamedRow(hostapi::visSectionUser, row, 0);
            shape.Cells("User." + row)->SetFormula("\"\"");
        }
    }
}

// Prints without indentation or line breaks, so comparing two results compares the nodes
// themselves, as before a change and after its undo.
std::string XmlOf(const host::ShapeNode& node) {
    std::ostringstream out;
    node.Xml().print(out, "", pugi::format_raw);
    return out.str();
}

}  // namespace

TEST_F(Fixture, UndoScopeAdoptsTheAddinChangesMadeBeforeIt) {
    host::ShapeNode& node = *Page().Shapes()[0];
    auto shape = doc->ShapeObject(node);
    // Needed for the test to mean anything: with the rows already there, AddNoteCells would change
    // nothing and the scope would have nothing to adopt.
    ASSERT_FALSE(shape->CellExists("User.JotNote1", 0));
    const std::string before = XmlOf(node);

    // These changes are made outside any scope. They gather in a step left open, which the scope
    // opened next takes over under its own name.
    AddNoteCells(*shape);
    const auto scope = app->BeginUndoScope("Save Note 1");
    shape->Cells("User.JotNote1")->SetFormula("\"the note\"");
    app->EndUndoScope(scope, true);

    EXPECT_EQ(doc->Model().UndoNames(), std::vector<std::string>{"Save Note 1"});
    EXPECT_FALSE(doc->Model().InStep());
    doc->Undo();
    EXPECT_EQ(XmlOf(node), before) << "no rows and no note are left";
    // Undoing back to the state that was opened makes the document count as saved again.
    EXPECT_TRUE(doc->Saved());
    doc->Redo();
    EXPECT_EQ(shape->Cells("User.JotNote1")->Formula(), "\"the note\"");
    // Only AddNoteCells wrote this cell, so the redo brings back the adopted changes along with
    // the scope's own.
    EXPECT_EQ(shape->Cells("User.JotNote3")->Formula(), "\"\"");
}

// A scope that is rolled back undoes only its own changes; the cells made
// before it stay, as one step of their own.
TEST_F(Fixture, RolledBackScopeLeavesTheAddinChangesAsTheirOwnStep) {
    host::ShapeNode& node = *Page().Shapes()[0];
    auto shape = doc->ShapeObject(node);
    const std::string before = XmlOf(node);

    AddNoteCells(*shape);
    const auto scope = app->BeginUndoScope("Save Note 2");
    shape->Cells("User.JotNote2")->SetFormula("\"dropped\"");
    app->EndUndoScope(scope, false);

    EXPECT_EQ(shape->Cells("User.JotNote2")->Formula(), "\"\"");
    // With no scope to take them over, the earlier changes get this name of their own.
    EXPECT_EQ(doc->Model().UndoNames(), std::vector<std::string>{"Add-in Changes"});
    EXPECT_FALSE(doc->Model().InStep());
    doc->Undo();
    EXPECT_EQ(XmlOf(node), before);
}

// Nested scopes inside the adopting one make no entries of their own.
TEST_F(Fixture, NestedScopeInsideTheAdoptingOneJoinsIt) {
    auto shape = doc->ShapeObject(*Page().Shapes()[0]);
    AddNoteCells(*shape);
    const auto outer = app->BeginUndoScope("Save Note 1");
    const auto inner = app->BeginUndoScope("inner");
    shape->Cells("User.JotNote1")->SetFormula("\"a\"");
    app->EndUndoScope(inner, true);
    // Ending the inner scope must not end the shared step, which stays open until the outer scope
    // ends.
    EXPECT_TRUE(doc->Model().InStep());
    app->EndUndoScope(outer, true);
    EXPECT_EQ(doc->Model().UndoNames(), std::vector<std::string>{"Save Note 1"});
}

// Idle and every host operation of its own end the step gathering the
// add-in's changes: a scope opened afterwards no longer takes them.
TEST_F(Fixture, IdleAndHostOperationsCloseThePendingAddinChanges) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument because the table is built once, while the application,
        // document and window are replaced for each case.
        std::function<void(Fixture&)> operation;
        std::vector<std::string> undoNames;  // after the operation, most recent first
    };
    const std::vector<Case> cases = {
        {"idle", [](Fixture& f) { f.app->Idle(); }, {"Add-in Changes"}},
        {"select", [](Fixture& f) { f.win->Select({f.Page().Shapes()[1]}); }, {"Add-in Changes"}},
        {"copy", [](Fixture& f) { f.win->Copy(); }, {"Add-in Changes"}},
        {"paste",
         [](Fixture& f) {
             // Fills the clipboard straight from the model. The window's own Copy would already
             // end the pending step, and the case would no longer test Paste.
             f.app->Clipboard() = f.doc->Model().CopyShapes({f.Page().Shapes()[1]});
             f.win->Paste();
         },
         {"Paste", "Add-in Changes"}},
        {"duplicate", [](Fixture& f) { f.win->Duplicate(); }, {"Duplicate", "Add-in Changes"}},
        {"delete", [](Fixture& f) { f.win->DeleteSelection(); }, {"Delete", "Add-in Changes"}},
        {"rename",
         [](Fixture& f) { f.doc->ShapeObject(*f.Page().Shapes()[1])->Rename("Other"); },
         {"Rename", "Add-in Changes"}},
        {"save", [](Fixture& f) { f.doc->Save(); }, {"Add-in Changes"}},
        {"undo", [](Fixture& f) { f.doc->Undo(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // The old document and window are let go before a new application takes over, so no undo
        // names carry over from one case to the next.
        doc.reset();
        win.reset();
        app = host::HostApplication::Create();
        SetUp();
        host::ShapeNode& node = *Page().Shapes()[0];
        // Selected before the cells are added, since Select itself ends the pending step.
        win->Select({&node});
        AddNoteCells(*doc->ShapeObject(node));

        c.operation(*this);
        EXPECT_EQ(doc->Model().UndoNames(), c.undoNames);
        EXPECT_FALSE(doc->Model().InStep());

        const auto scope = app->BeginUndoScope("Save Note 1");
        // After "delete" the node is gone and after "undo" its cells are, so those cases rename
        // another shape or the same one to give the scope a change of its own.
        if (!node.IsDeleted() && node.HasCell("User.JotNote1")) {
            doc->ShapeObject(node)->Cells("User.JotNote1")->SetFormula("\"x\"");
        } else {
            doc->ShapeObject(*Page().Shapes()[0])->Rename("Renamed");
        }
        app->EndUndoScope(scope, true);
        std::vector<std::string> want = c.undoNames;
        // The scope adds just its own name in front. For "paste" the list becomes Save Note 1,
        // Paste, Add-in Changes.
        want.insert(want.begin(), "Save Note 1");
        EXPECT_EQ(doc->Model().UndoNames(), want);
    }
}

namespace {

// Returns the first match, or null when no shape has the name, so callers check before using it.
host::ShapeNode* ShapeNamed(host::Page& page, const std::string& name) {
    for (host::ShapeNode* s : page.AllShapes()) {
        if (s->Name() == name) {
            return s;
        }
    }
    return nullptr;
}

std::size_t CountNamed(host::Page& page, const std::string& name) {
    std::size_t n = 0;
    for (host::ShapeNode* s : page.AllShapes()) {
        // A shape counts once even when both names match. Looking at NameU too catches a copy that
        // is new in one name but clashes in the other.
        n += s->Name() == name || s->NameU() == name;
    }
    return n;
}

// The cell must exist and its value must start with a number: the lookup is not checked, and
// std::stod throws on other text.
double Number(const host::ShapeNode& s, const char* cell) {
    return std::stod(s.FindCell(cell)->Value());
}

}  // namespace

// Copies get names of their own, so a name finds one shape on its page.
TEST_F(Fixture, PastedAndDuplicatedShapesGetNamesOfTheirOwn) {
    struct Case {
        const char* source;  // name of the shape copied, on Page()
        bool duplicate;      // Duplicate instead of Copy and Paste
        std::size_t toPage;  // page pasted on
        const char* rename;  // the source renamed first (a custom name); null: as it is
        // Works out the expected name from the copy's ID, which is known only after the paste.
        std::string (*want)(const std::string& sourceName, std::int32_t newId);
    };
    // Replaces what follows the last dot: "Process.12" copied to a shape with ID 40 gives
    // "Process.40".
    auto base = [](const std::string& name, std::int32_t id) {
        return name.substr(0, name.rfind('.')) + "." + std::to_string(id);
    };
    // Keeps the whole name and adds the ID: "Start here" with ID 40 gives "Start here.40".
    auto appended = [](const std::string& name, std::int32_t id) {
        return name + "." + std::to_string(id);
    };
    auto same = [](const std::string& name, std::int32_t) { return name; };
    auto sheet = [](const std::string&, std::int32_t id) { return "Sheet." + std::to_string(id); };
    const std::vector<Case> cases = {
        {"Process.12", false, 1, nullptr, base},
        {"Process.12", true, 1, nullptr, base},
        {"Process.12", false, 2, nullptr, base},  // the other page has its own Process.12
        {"Process", false, 1, nullptr, appended},
        {"Process", true, 1, nullptr, appended},
        {"Sheet.9", false, 1, nullptr, sheet},
        {"Process.13", false, 1, "Start here", appended},
        {"Process.13", false, 2, "Start here", same},  // unique on that page: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + (c.duplicate ? " duplicated" : " pasted") +
                     " on page " + std::to_string(c.toPage));
        host::ShapeNode* source = ShapeNamed(Page(), c.source);
        ASSERT_NE(source, nullptr);
        if (c.rename) {
            doc->ShapeObject(*source)->Rename(c.rename);
        }
        // Read after the rename, so the expected name is built from the custom one.
        const std::string sourceName = source->Name();
        // The case before may have left the window on another page, and selecting a shape that is
        // not on the window's page throws.
        win->SetPageIndex(1);
        win->Select({source});
        if (c.duplicate) {
            win->Duplicate();
        } else {
            win->Copy();
            win->SetPageIndex(c.toPage);
            win->Paste();
        }
        ASSERT_EQ(win->SelectedShapes().size(), 1u);
        host::ShapeNode* copy = win->SelectedShapes().front();
        host::Page& target = *copy->OwnerPage();
        EXPECT_EQ(copy->Name(), c.want(sourceName, copy->Id()));
        EXPECT_EQ(copy->NameU(), copy->Name());
        EXPECT_EQ(CountNamed(target, copy->Name()), 1u);
        EXPECT_EQ(source->Name(), sourceName) << "the source keeps its name";
        // Undoes the paste and any rename, so the next case starts from the original names. The
        // last two cases both look for "Process.13", which the first of them renames.
        while (doc->Model().CanUndo()) {
            doc->Undo();
        }
    }
}

TEST_F(Fixture, PasteOntoItsSourceMovesAsideAndElsewhereStaysPut) {
    host::ShapeNode* source = ShapeNamed(Page(), "Process.12");
    ASSERT_NE(source, nullptr);
    const double x = Number(*source, "PinX");
    const double y = Number(*source, "PinY");
    // Pastes once and returns how far the new shape lies from the source's original place. That
    // place is kept as plain numbers, so it can still be used after the source is deleted.
    auto pasted = [&] {
        win->Paste();
        const host::ShapeNode& s = *win->SelectedShapes().front();
        return std::pair{Number(s, "PinX") - x, Number(s, "PinY") - y};
    };
    win->Select({source});
    win->Copy();
    EXPECT_EQ(pasted(), std::pair(0.25, -0.25));
    // The source's place and the one 0.25 beside it are both taken now, so the paste moves two
    // steps: 2 x 0.25 = 0.5.
    EXPECT_EQ(pasted(), std::pair(0.5, -0.5)) << "nor onto the first copy";
    win->SetPageIndex(2);
    EXPECT_EQ(pasted(), std::pair(0.0, 0.0)) << "another page: the same place";
    // The source gone (cut), the paste takes its place.
    win->SetPageIndex(1);
    win->Select({source});
    win->DeleteSelection();
    // Deleting did not touch the clipboard, so this pastes the earlier copy. The two moved copies
    // are still on the page, but the original place is free.
    EXPECT_EQ(pasted(), std::pair(0.0, 0.0));
}

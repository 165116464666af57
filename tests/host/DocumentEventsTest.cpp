// The document's events for shapes and pages coming and going: what a view of
// the whole drawing hears from the user's deletes and pastes, from undo and
// redo, from renames and cell writes, and from the drawing read again with a
// page more or less.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "HostTestSupport.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindow.h"

using namespace hosttest;

namespace {

// Each event as "Event:name", the name read while the event is raised ("?"
// when the object can no longer be read), with the handle it came with.
struct Recorder : hostapi::DocumentEvents {
    // Grows in step with handles: entry i of one belongs to entry i of the other, which HandlesOf
    // relies on.
    std::vector<std::string> log;
    std::vector<const void*> handles;
    template <class T>
    void Note(const char* what, T& object) {
        // The placeholder stays when Name() throws, so an event about a shape or page already gone
        // is still logged, for example as "Deleting:?".
        std::string name = "?";
        try {
            name = object.Name();
        } catch (const base::RuntimeError&) {
        }
        log.push_back(std::string(what) + ":" + name);
        // Just the address is kept, to compare identity later; it is not dereferenced and does not
        // keep the object alive.
        handles.push_back(&object);
    }
    void ShapeAdded(hostapi::IShape& s) override { Note("Added", s); }
    void BeforeShapeDelete(hostapi::IShape& s) override { Note("Deleting", s); }
    void ShapeChangedInDocument(hostapi::IShape& s) override { Note("Changed", s); }
    void PageAdded(hostapi::IPage& p) override { Note("PageAdded", p); }
    void BeforePageDelete(hostapi::IPage& p) override { Note("PageDeleting", p); }
    // The events of one kind (the text before ':'), in order.
    std::vector<std::string> Of(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& e : log) {
            // The match is anchored at the start and includes the colon, so "Added" does not pick
            // up "PageAdded:..." and "Page" would match nothing.
            if (e.starts_with(kind + ":")) {
                out.push_back(e);
            }
        }
        return out;
    }
    std::vector<const void*> HandlesOf(const std::string& kind) const {
        std::vector<const void*> out;
        // Filters by the log text but returns the address at the same index, so the result lines
        // up one to one with Of() for the same kind.
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (log[i].starts_with(kind + ":")) {
                out.push_back(handles[i]);
            }
        }
        return out;
    }
    void Clear() {
        log.clear();
        handles.clear();
    }
};

// Opens a copy of a drawing of several pages in a host and records what the document raises. Each
// test works on its own copy, so it may rewrite the file.
struct DocumentEvents : ::testing::Test {
    QTemporaryDir dir;
    std::string path;
    std::shared_ptr<host::HostApplication> app = host::HostApplication::Create();
    std::shared_ptr<host::HostDocument> doc;
    std::shared_ptr<host::HostWindow> win;
    Recorder events;
    std::uint64_t cookie = 0;
    void SetUp() override {
        path = CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
        doc = app->Open(path);
        win = doc->DrawingWindow();
        // Advised after the open, so the log starts empty and holds just what the test itself
        // causes.
        cookie = doc->Advise(&events);
    }
    // The recorder is declared after the document and so is destroyed before it; unadvising here
    // keeps the document from holding a dead sink. One test has already unadvised by then, so a
    // second call with the same cookie has to be harmless.
    void TearDown() override { doc->Unadvise(cookie); }
    // Takes the shape from the page the window shows, because the window's selection commands work
    // there; at(0) throws if that page has no shapes.
    host::ShapeNode& FirstShape() {
        return *doc->Model().Pages()[win->PageIndex()]->Shapes().at(0);
    }
};

}  // namespace

TEST_F(DocumentEvents, TheUsersDeleteIsToldBeforeUndoAndRedoAsTheShapesComeAndGo) {
    host::ShapeNode& node = FirstShape();
    const std::string name = node.Name();
    // The address of the shape's object is noted before the delete. The later checks expect the
    // same address on delete, undo and redo, so one shape keeps one object throughout.
    const void* object = doc->ShapeObject(node).get();
    win->Select({&node});
    win->DeleteSelection();
    // Told once, before the delete: the shape could still be read.
    EXPECT_EQ(events.Of("Deleting"), (std::vector<std::string>{"Deleting:" + name}));
    EXPECT_EQ(events.HandlesOf("Deleting"), (std::vector<const void*>{object}));
    EXPECT_TRUE(events.Of("Added").empty());

    events.Clear();
    doc->Undo();
    EXPECT_EQ(events.Of("Added"), (std::vector<std::string>{"Added:" + name}));
    EXPECT_EQ(events.HandlesOf("Added"), (std::vector<const void*>{object}));
    EXPECT_TRUE(events.Of("Deleting").empty());

    events.Clear();
    doc->Redo();
    // Unlike the user's delete, redo tells of the shape once it is already gone: reading its name
    // throws and the log has "?". A listener has to go by the handle here.
    EXPECT_EQ(events.Of("Deleting"), (std::vector<std::string>{"Deleting:?"}));
    EXPECT_EQ(events.HandlesOf("Deleting"), (std::vector<const void*>{object}));
}

TEST_F(DocumentEvents, PastedShapesArriveAndLeaveWithTheirUndo) {
    host::ShapeNode& node = FirstShape();
    win->Select({&node});
    win->Copy();
    win->Paste();
    ASSERT_EQ(win->SelectedShapes().size(), 1u);
    // Paste leaves the new shape selected, which is how the test gets hold of it.
    host::ShapeNode* pasted = win->SelectedShapes()[0];
    ASSERT_NE(pasted, &node);
    const void* object = doc->ShapeObject(*pasted).get();
    EXPECT_EQ(events.Of("Added"), (std::vector<std::string>{"Added:" + pasted->Name()}));
    EXPECT_EQ(events.HandlesOf("Added"), (std::vector<const void*>{object}));

    events.Clear();
    doc->Undo();
    // Undoing a paste removes the shape before the event is raised, so the name can no longer be
    // read, though the handle is still the one given when it was added.
    EXPECT_EQ(events.Of("Deleting"), (std::vector<std::string>{"Deleting:?"}));
    EXPECT_EQ(events.HandlesOf("Deleting"), (std::vector<const void*>{object}));
    EXPECT_TRUE(events.Of("Added").empty());
}

TEST_F(DocumentEvents, RenamesAndCellWritesAreToldForAnyShapeAlsoOnUndo) {
    host::ShapeNode& node = FirstShape();
    const std::string name = node.Name();
    auto object = doc->ShapeObject(node);
    object->Rename("Renamed");
    EXPECT_EQ(events.Of("Changed"), (std::vector<std::string>{"Changed:Renamed"}));

    events.Clear();
    object->AddSection(hostapi::visSectionUser);
    object->AddNamedRow(hostapi::visSectionUser, "JotNote1", hostapi::visTagDefault);
    object->Cells("User.JotNote1")->SetFormula("\"hello\"");
    ASSERT_FALSE(events.log.empty());
    // Adding the section, the row and the formula may each raise a change, so the count is left
    // open and just the last handle is compared.
    EXPECT_EQ(events.HandlesOf("Changed").back(), object.get());

    events.Clear();
    // The three cell edits were made outside a named step. Closing the implicit step that gathers
    // them lets the one Undo below take back the whole row, and leaves the rename to the second
    // Undo.
    doc->CloseImplicitStep();
    doc->Undo();
    EXPECT_FALSE(object->CellExists("User.JotNote1", 0));
    ASSERT_FALSE(events.Of("Changed").empty());
    EXPECT_EQ(events.Of("Changed").back(), "Changed:Renamed");
    events.Clear();
    doc->Undo();
    EXPECT_EQ(events.Of("Changed").back(), "Changed:" + name);

    // A sink that is gone hears nothing.
    doc->Unadvise(cookie);
    events.Clear();
    object->Rename("Again");
    EXPECT_TRUE(events.log.empty());
}

TEST_F(DocumentEvents, AReloadTellsThePagesAndShapesThatWentAndCame) {
    const std::string original = Slurp(path);
    auto entries = Entries(path);
    auto pagesXml = std::find_if(entries.begin(), entries.end(),
                                 [](const auto& e) { return e.first == "visio/pages/pages.xml"; });
    ASSERT_NE(pagesXml, entries.end());
    // The file without its last page.
    std::string& xml = pagesXml->second;
    // The space in the search text keeps "<Pages" and "<PageSheet" from matching, so rfind lands
    // on the last page's own element.
    const auto from = xml.rfind("<Page ");
    const auto to = xml.find("</Page>", from);
    ASSERT_NE(to, std::string::npos);
    // "</Page>" has 7 characters, so the erased length runs from the start tag through the end
    // tag. Just the listing in pages.xml is cut; the page's own part stays in the package.
    xml.erase(from, to + 7 - from);
    const auto before = doc->Model().Pages().size();
    host::Page& last = *doc->Model().Pages().back();
    const std::string lastName = last.Name();
    const void* lastPage = doc->PageObject(last).get();
    std::vector<const void*> held;
    for (host::ShapeNode* s : last.Shapes()) {
        // Asking for the object of each shape gives the addresses that the delete events are
        // expected to carry.
        held.push_back(doc->ShapeObject(*s).get());
    }
    ASSERT_FALSE(held.empty()) << "the last page has shapes";

    MakeZip(path, entries);
    doc->Reload();
    ASSERT_EQ(doc->Model().Pages().size(), before - 1);
    EXPECT_EQ(events.Of("PageDeleting"), (std::vector<std::string>{"PageDeleting:?"}));
    EXPECT_EQ(events.HandlesOf("PageDeleting"), (std::vector<const void*>{lastPage}));
    auto deleting = events.HandlesOf("Deleting");
    // Both lists are sorted because the order in which the shapes are told is not part of the
    // check.
    std::sort(deleting.begin(), deleting.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(deleting, held);
    EXPECT_TRUE(events.Of("Added").empty());
    std::size_t keptShapes = 0;
    for (const auto& page : doc->Model().Pages()) {
        keptShapes += page->Shapes().size();
    }
    // The reload does not single out the shapes that really differ: it raises one change for each
    // entry of Shapes() on the pages that stayed, here with unchanged content.
    EXPECT_EQ(events.Of("Changed").size(), keptShapes) << "a kept shape may have changed on disk";

    // The page comes back, with new shapes.
    events.Clear();
    Spit(path, original);
    doc->Reload();
    ASSERT_EQ(doc->Model().Pages().size(), before);
    EXPECT_EQ(events.Of("PageAdded"), (std::vector<std::string>{"PageAdded:" + lastName}));
    EXPECT_EQ(events.HandlesOf("PageAdded"), (std::vector<const void*>{lastPage}))
        << "a page is known by its ID";
    // The page object is the one from before, but its shapes are told as added, one event for each
    // entry of the page's Shapes().
    EXPECT_EQ(events.Of("Added").size(), doc->Model().Pages().back()->Shapes().size());
    EXPECT_TRUE(events.Of("Deleting").empty());
}

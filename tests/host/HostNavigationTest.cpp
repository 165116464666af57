// The host operations that take a user to a shape: pages and their shapes,
// showing a page, selecting one shape and bringing it into view, and the
// overlays an add-in sets on a window's shapes.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "HostTestSupport.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/HostWindow.h"
#include "host/core/WindowPresenter.h"

using namespace hosttest;

namespace {

// The length is passed explicitly: eight PNG signature bytes and four filler characters make 12.
// That is enough for SetShapeOverlay to accept it, where "not a picture" is refused.
const std::string kPng("\x89PNG\r\n\x1a\n0000", 12);

// What the window's presenter was asked to show.
struct Presenter : host::WindowPresenter {
    // Requests in the order they came. Tests compare the whole vector, so a repeated, missing or
    // misplaced request fails them.
    std::vector<std::string> log;
    hostapi::WindowHandle DrawingWindowOpened(host::HostWindow&) override { return 0; }
    hostapi::WindowHandle PaneAdded(host::HostWindow&) override { return 0; }
    void PageShown(host::HostWindow& w) override {
        // PageIndex is a position in the model's own page list, not the 1-based tab position that
        // Pages()->Item takes.
        log.push_back("Page" + std::to_string(w.PageIndex()));
    }
    void ShapeShown(host::HostWindow&, host::ShapeNode& s) override {
        log.push_back("Shape" + std::to_string(s.Id()));
    }
    void OverlaysChanged(host::HostWindow&) override { log.push_back("Overlays"); }
};

// Collects the name of the shape behind each overlay click, so a test can tell both that an event
// came and for which shape.
struct Clicks : hostapi::WindowEvents {
    std::vector<std::string> shapes;
    void OverlayClicked(hostapi::IWindow&, hostapi::IShape& shape) override {
        shapes.push_back(shape.Name());
    }
};

// Opens a fresh copy of a drawing for each test and listens in on its presenter. Member order
// matters: members go in reverse, so the presenter outlives the application that was given its
// address, and the folder outlives the open document.
struct Navigation : ::testing::Test {
    QTemporaryDir dir;
    Presenter presenter;
    std::shared_ptr<host::HostApplication> app = host::HostApplication::Create();
    std::shared_ptr<host::HostDocument> doc;
    std::shared_ptr<host::HostWindow> win;
    void SetUp() override {
        // Set before the drawing is opened, so requests made while opening also land in the log;
        // the clear at the end of SetUp drops them and each test starts from an empty one.
        app->SetPresenter(&presenter);
        doc = app->Open(CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx"));
        win = doc->DrawingWindow();
        // The tests show page 2 and go back to page 1. A fatal failure here keeps the test body
        // from running.
        ASSERT_GE(doc->Pages()->Count(), 2);
        presenter.log.clear();
    }
    // Pages and shapes count from 1. An empty page gives null, which callers must check before
    // they dereference the result.
    std::shared_ptr<hostapi::IShape> FirstShapeOf(std::int16_t page) {
        auto shapes = doc->Pages()->Item(page)->Shapes();
        return shapes->Count() > 0 ? shapes->Item(1) : nullptr;
    }
};

}  // namespace

TEST_F(Navigation, PagesAndShapesAreTheModelsOnePerThing) {
    auto pages = doc->Pages();
    ASSERT_EQ(static_cast<std::size_t>(pages->Count()), doc->Model().Pages().size());
    for (std::int16_t i = 1; i <= pages->Count(); ++i) {
        auto page = pages->Item(i);
        // In the order of the page tabs, background pages last.
        const host::Page& model = *doc->Model().TabOrder()[static_cast<std::size_t>(i - 1)];
        // Compares pointers, not contents: asking twice for a page must give the same object. The
        // same holds below for the shape reached through the page and through ShapeObject.
        EXPECT_EQ(page, doc->Pages()->Item(i));
        EXPECT_EQ(page->Index(), i);
        EXPECT_EQ(page->Name(), model.Name());
        EXPECT_EQ(page->Document(), doc);
        auto shapes = page->Shapes();
        ASSERT_EQ(static_cast<std::size_t>(shapes->Count()), model.Shapes().size());
        for (std::int32_t s = 1; s <= shapes->Count(); ++s) {
            auto shape = shapes->Item(s);
            EXPECT_EQ(shape, doc->ShapeObject(*model.Shapes()[static_cast<std::size_t>(s - 1)]));
            EXPECT_EQ(shape->ContainingPage(), page);
            EXPECT_EQ(shape->ID(), model.Shapes()[static_cast<std::size_t>(s - 1)]->Id());
        }
        // One past the end must throw; on a page without shapes this is Item(1).
        EXPECT_THROW(shapes->Item(shapes->Count() + 1), base::RuntimeError);
    }
    EXPECT_THROW(pages->Item(0), base::RuntimeError);
    EXPECT_THROW(pages->Item(pages->Count() + 1), base::RuntimeError);
}

TEST_F(Navigation, ShowingAPageSelectingAndBringingIntoView) {
    auto page2 = doc->Pages()->Item(2);
    auto shape = FirstShapeOf(2);
    ASSERT_NE(shape, nullptr);
    // Not on the page shown: neither selected nor shown, and nothing changes.
    EXPECT_THROW(win->Select(*shape, hostapi::visSelect), base::RuntimeError);
    EXPECT_THROW(win->CenterViewOnShape(*shape), base::RuntimeError);

    win->SetPage(*page2);
    // Item(2) follows the tab order while PageIndex indexes the model's list, so the two are
    // compared by page address, with tab 2 at TabOrder()[1].
    EXPECT_EQ(doc->Model().Pages()[win->PageIndex()].get(), doc->Model().TabOrder()[1]);
    EXPECT_EQ(win->Page(), page2);
    win->SetPage(*page2);  // already shown: no second request
    win->Select(*shape, hostapi::visSelect);
    win->Select(*shape, hostapi::visSelect);  // selected once only
    ASSERT_EQ(win->Selection()->Count(), 1);
    EXPECT_EQ(win->Selection()->Item(1), shape);
    win->CenterViewOnShape(*shape);
    // Exactly two entries: the refused calls, the second SetPage and the selections asked the
    // presenter for nothing.
    EXPECT_EQ(presenter.log, (std::vector<std::string>{"Page" + std::to_string(win->PageIndex()),
                                                       "Shape" + std::to_string(shape->ID())}));

    auto shapes = page2->Shapes();
    if (shapes->Count() >= 2) {
        auto other = shapes->Item(2);
        // visSelect alone adds to the selection, taking it from one shape to two; with
        // visDeselectAll it is emptied first, leaving just this one.
        win->Select(*other, hostapi::visSelect);
        EXPECT_EQ(win->Selection()->Count(), 2);
        win->Select(*other, hostapi::visDeselectAll | hostapi::visSelect);
        ASSERT_EQ(win->Selection()->Count(), 1);
        EXPECT_EQ(win->Selection()->Item(1), other);
    }
    // Whichever branch ran above, one shape is selected here, so Item(1) is valid and deselecting
    // it leaves none.
    win->Select(*win->Selection()->Item(1), hostapi::visDeselect);
    EXPECT_EQ(win->Selection()->Count(), 0);

    // Another page empties the selection, as the user's page change does.
    win->Select(*shape, hostapi::visSelect);
    win->SetPage(*doc->Pages()->Item(1));
    EXPECT_EQ(win->Selection()->Count(), 0);
}

TEST_F(Navigation, ObjectsOfAnotherDrawingAreRefused) {
    QTemporaryDir other;
    // Opened in the same application, so what sets these objects apart is their document alone.
    auto doc2 = app->Open(CopyTestDrawing(other, "aspose__Working-Shapes__Drawing1.vsdx"));
    auto foreign = doc2->Pages()->Item(1)->Shapes()->Item(1);
    EXPECT_THROW(win->SetPage(*doc2->Pages()->Item(1)), base::RuntimeError);
    EXPECT_THROW(win->Select(*foreign, hostapi::visSelect), base::RuntimeError);
    // The picture is a valid one, so the refusal can only be due to the shape.
    EXPECT_THROW(win->SetShapeOverlay(*foreign, {kPng, hostapi::OverlayCorner::TopLeft, ""}),
                 base::RuntimeError);
    EXPECT_TRUE(win->Overlays().empty());
}

TEST_F(Navigation, OverlaysAreSetClearedAndDroppedWithTheirShape) {
    auto shape = FirstShapeOf(1);
    ASSERT_NE(shape, nullptr);
    // Overlays are keyed by the host's shape object, and clicks are reported by model node; both
    // are reached through this cast.
    auto* own = dynamic_cast<host::HostShape*>(shape.get());
    win->SetPage(*shape->ContainingPage());
    presenter.log.clear();
    Clicks clicks;
    // The window is given the address of a local, so Unadvise has to come before the test ends.
    const auto cookie = win->Advise(&clicks);

    // A click where no overlay is set is no overlay click.
    win->ReportOverlayClick(own->Node());
    EXPECT_TRUE(clicks.shapes.empty());

    EXPECT_THROW(win->SetShapeOverlay(*shape, {"not a picture", {}, ""}), base::RuntimeError);
    EXPECT_TRUE(win->Overlays().empty());
    win->SetShapeOverlay(*shape, {kPng, hostapi::OverlayCorner::BottomLeft, "tip"});
    // A shape has one overlay: the second call replaces picture, corner and tooltip instead of
    // adding an entry.
    win->SetShapeOverlay(*shape, {kPng, hostapi::OverlayCorner::TopRight, "tip 2"});
    ASSERT_EQ(win->Overlays().size(), 1u);
    EXPECT_EQ(win->Overlays().at(own).tooltip, "tip 2");
    EXPECT_EQ(win->Overlays().at(own).corner, hostapi::OverlayCorner::TopRight);
    win->ReportOverlayClick(own->Node());
    EXPECT_EQ(clicks.shapes, std::vector<std::string>{shape->Name()});

    win->ClearShapeOverlay(*shape);
    win->ClearShapeOverlay(*shape);  // none left: no change to show
    EXPECT_TRUE(win->Overlays().empty());
    // Two sets and one effective clear make three entries; the refused picture, the click reports
    // and the second clear add none.
    EXPECT_EQ(presenter.log, (std::vector<std::string>{"Overlays", "Overlays", "Overlays"}));

    // Deleting the shape drops its overlay; undo brings the shape back without it.
    win->SetShapeOverlay(*shape, {kPng, {}, ""});
    win->Select({&own->Node()});
    win->DeleteSelection();
    EXPECT_TRUE(win->Overlays().empty());
    doc->Undo();
    EXPECT_TRUE(win->Overlays().empty());

    win->SetShapeOverlay(*shape, {kPng, {}, ""});
    win->ClearShapeOverlays();
    EXPECT_TRUE(win->Overlays().empty());
    win->Unadvise(cookie);
}

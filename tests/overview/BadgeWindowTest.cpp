// Note badges in the real jotlet-host window with the real add-in, offscreen:
// badges appear, change and disappear as notes are saved, cleared, undone,
// deleted and pasted; a badge is hit before the shape under it and selects
// its shape; hovering shows the current note with its formatting; View >
// Note badges turns them off, and the choice outlives the host.

#include "HostFolders.h"
#include "QtTestApp.h"
#include "TestDrawing.h"
#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HostSettings.h"
#include "host/ui/HostUi.h"
#include "notes/cells/NoteCells.h"
#include "overview/BadgePicture.h"
#include "overview/BadgePreview.h"
#include "platform/registry/FileRegistry.h"
#include "platform/registry/Registry.h"
#include "settings/modRegistryAPI.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class BadgeWindowTest : public ::testing::Test {
  protected:
    // The folders are set up once per test and stay in place through Stop and Start, so a second
    // host run in the same test works with the same ones.
    void SetUp() override {
        m_folders.emplace(m_drawing.Folder().path(), JOTLET_ADDONS);
        Start();
    }
    void TearDown() override { Stop(); }

    // jotlet-host with the drawing open and the add-in started on it.
    void Start() {
        // The order matters: the add-in folders are loaded and the drawing's window is open and
        // shown before the add-in is started by its program identifier, so it starts on a live
        // window.
        m_app = host::HostApplication::Create();
        m_ui = testcommon::TestHostUi(m_app);
        ASSERT_TRUE(m_ui->LoadAddinFolders().isEmpty());
        m_w = m_ui->OpenFile(m_drawing.QPath());
        ASSERT_NE(m_w, nullptr);
        m_w->resize(1000, 700);
        m_w->show();
        QApplication::processEvents();
        ASSERT_TRUE(m_ui->StartAddin(QStringLiteral("Jotlet.Application")));
        QApplication::processEvents();
    }
    void Stop() {
        // The user interface was built on the application, so it goes first. No event loop runs
        // between tests, so objects handed to deleteLater are deleted by sending their events
        // here. Shapes fetched before Stop belong to the old host and have to be fetched again
        // after the next Start.
        m_ui.reset();
        m_app.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<hostapi::IShape> Shape(std::int32_t index) {
        return m_w->CoreDocument().Pages()->Item(1)->Shapes()->Item(index);
    }
    // The badges the window shows now: shape ID to picture.
    std::map<int, QImage> Badges() {
        // Queued changes are flushed first, so that the overlays reflect notes written just before
        // this call.
        m_w->FlushPendingChanges();
        std::map<int, QImage> out;
        for (const hostui::OverlayEntry& e : m_w->View()->Overlays().Entries()) {
            // QImage comparison also takes the pixel format into account, so both this side and
            // Badge() convert to the same format.
            out[e.shapeId] = e.sprite->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        return out;
    }
    // Bit n-1 of the mask stands for note n: notes 1 and 3 give 0b101.
    static QImage Badge(unsigned mask) {
        return overview::BadgeImage(mask).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Rebuilds the page-to-widget transform from three mapped points: the origin and one unit
    // along each axis. With 40 pixels to a unit, y pointing up and the origin at (10, 500), x is
    // (40, 0) and y is (0, -40), so page point (2, 3) lands at (90, 380). Place then gives the
    // badge's rectangle in widget pixels.
    QRect BadgeRect(int shapeId) {
        m_w->FlushPendingChanges();
        hostui::DrawingView* view = m_w->View();
        const QPointF o = view->ToWidget(QPointF(0, 0));
        const QPointF x = view->ToWidget(QPointF(1, 0)) - o;
        const QPointF y = view->ToWidget(QPointF(0, 1)) - o;
        const QTransform t(x.x(), x.y(), y.x(), y.y(), o.x(), o.y());
        for (const hostui::OverlayEntry& e : view->Overlays().Entries()) {
            if (e.shapeId == shapeId) {
                return hostui::OverlayLayer::Place(e, t).toRect();
            }
        }
        // The failure is recorded but the test goes on with a null rectangle. Its bottom lies
        // above its top, so a loop over its pixels runs zero times.
        ADD_FAILURE() << "no badge on shape " << shapeId;
        return {};
    }
    QAction* BadgesCommand() {
        for (QAction* top : m_w->menuBar()->actions()) {
            if (top->menu() != nullptr && top->text() == QStringLiteral("&View")) {
                // The menu is not really popped up, so the signal is sent by hand to let its
                // listeners bring the entries and check marks up to date.
                emit top->menu()->aboutToShow();
                for (QAction* a : top->menu()->actions()) {
                    if (a->text() == QStringLiteral("Note &badges")) {
                        return a;
                    }
                }
            }
        }
        return nullptr;
    }
    std::vector<int> Selected() {
        std::vector<int> ids;
        for (host::ShapeNode* node : m_w->CoreWindow().SelectedShapes()) {
            ids.push_back(node->Id());
        }
        return ids;
    }

    // Members are destroyed in reverse order, so the drawing's folder outlives the host objects
    // that use it.
    testcommon::DrawingCopy m_drawing{"libvisio__color-boxes.vsdx", "boxes.vsdx"};
    std::optional<testcommon::HostFolders> m_folders;
    std::shared_ptr<host::HostApplication> m_app;
    std::unique_ptr<hostui::HostUi> m_ui;
    hostui::DrawingMainWindow* m_w = nullptr;
};

}  // namespace

TEST_F(BadgeWindowTest, BadgesFollowTheNotesOfTheDrawing) {
    auto a = Shape(1);
    auto b = Shape(2);
    ASSERT_TRUE(Badges().empty());

    NoteCells::WriteNote(*a, 1, "first");
    EXPECT_EQ(Badges(), (std::map<int, QImage>{{a->ID(), Badge(0b001)}}));
    NoteCells::WriteNote(*a, 3, "third");
    NoteCells::WriteNote(*b, 2, "{\\rtf1\\ansi second\\par}");
    EXPECT_EQ(Badges(), (std::map<int, QImage>{{a->ID(), Badge(0b101)}, {b->ID(), Badge(0b010)}}));
    // Writing an empty text clears a note. With notes 1 and 3 both cleared, the shape has no badge
    // at all rather than one with an empty mask.
    NoteCells::WriteNote(*a, 1, "");
    NoteCells::WriteNote(*a, 3, "");
    EXPECT_EQ(Badges(), (std::map<int, QImage>{{b->ID(), Badge(0b010)}}));
    // Each write is its own undo step, so only the last clearing is taken back and note 1 stays
    // empty, hence the mask 0b100.
    m_w->CoreDocument().Undo();  // note 3 back
    EXPECT_EQ(Badges(), (std::map<int, QImage>{{a->ID(), Badge(0b100)}, {b->ID(), Badge(0b010)}}));

    // Deleted, the badge goes with the shape; undone, it comes back; a pasted
    // copy of a shape with notes gets its own.
    const int bId = b->ID();
    // visDeselectAll drops any earlier selection, so the deletion affects this shape alone.
    m_w->CoreWindow().Select(*b, hostapi::visDeselectAll | hostapi::visSelect);
    m_w->CoreWindow().DeleteSelection();
    EXPECT_EQ(Badges().count(bId), 0u);
    m_w->CoreDocument().Undo();
    EXPECT_EQ(Badges().count(bId), 1u);
    m_w->CoreWindow().Select(*a, hostapi::visDeselectAll | hostapi::visSelect);
    m_w->CoreWindow().Duplicate();
    // Duplicate leaves just the copy selected, which is how its ID is found.
    ASSERT_EQ(Selected().size(), 1u);
    const int copy = Selected()[0];
    ASSERT_NE(copy, a->ID());
    // If the copy had no badge, the lookup would give a null image and the comparison would fail.
    EXPECT_EQ(Badges()[copy], Badge(0b100));
    EXPECT_EQ(Badges().size(), 3u);
}

TEST_F(BadgeWindowTest, ABadgeIsHitBeforeTheShapeUnderItSelectsItsShapeAndPreviewsTheNote) {
    auto a = Shape(1);
    NoteCells::WriteNote(*a, 1, "plain note one");
    NoteCells::WriteNote(*a, 2, "{\\rtf1\\ansi Check the {\\b budget} line\\par second\\par}");
    // A copy over the corner of `a`, without notes: the shape under a's badge.
    m_w->CoreWindow().Select(*a, hostapi::visDeselectAll | hostapi::visSelect);
    // The copy carries the notes of `a` along. They are cleared below, so that the copy has no
    // badge of its own to be hit.
    m_w->CoreWindow().Duplicate();
    ASSERT_EQ(Selected().size(), 1u);
    const int over = Selected()[0];
    // The newest shape is the last on its page; the ID check below confirms that this is the copy.
    auto copy = m_w->CoreDocument().Pages()->Item(1)->Shapes()->Item(
        m_w->CoreDocument().Pages()->Item(1)->Shapes()->Count());
    ASSERT_EQ(copy->ID(), over);
    NoteCells::WriteNote(*copy, 1, "");
    NoteCells::WriteNote(*copy, 2, "");
    ASSERT_EQ(Badges().count(over), 0u);
    // Zoomed out, the copy's offset is a few pixels: part of the badge lies over it.
    m_w->View()->ZoomBy(0.4);
    m_w->CoreWindow().CenterViewOnShape(*a);
    const QRect badge = BadgeRect(a->ID());
    QPoint at;
    // Looks for a pixel inside the badge where the copy is the shape reported under the pointer. A
    // null point means "not found yet" and ends both loops once it is set.
    for (int y = badge.top(); y <= badge.bottom() && at.isNull(); ++y) {
        for (int x = badge.left(); x <= badge.right() && at.isNull(); ++x) {
            if (m_w->View()->ShapeAt(QPoint(x, y)) == over) {
                at = QPoint(x, y);
            }
        }
    }
    ASSERT_FALSE(at.isNull()) << "no part of the badge lies over the copy";

    QTest::mouseClick(m_w->View(), Qt::LeftButton, Qt::NoModifier, at);
    // The click lands where the copy covers `a`, so selecting `a` shows that the badge was asked
    // before the shapes.
    EXPECT_EQ(Selected(), std::vector<int>{a->ID()});

    // The preview shows the pane's current note (1 after opening), with its
    // formatting once note 2 is the current one.
    QHelpEvent help(QEvent::ToolTip, at, m_w->View()->mapToGlobal(at));
    // The tooltip event goes straight to the view, so the test need not wait for a hover delay.
    QApplication::sendEvent(m_w->View(), &help);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("plain note one")));
    EXPECT_TRUE(Qt::mightBeRichText(QToolTip::text()));
    QToolTip::hideText();
    QTest::keyClick(m_w, Qt::Key_2, Qt::ControlModifier);
    QApplication::processEvents();
    NoteCells::WriteNote(*a, 1, "");  // note 1 empty: the preview falls to note 2 anyway
    QApplication::sendEvent(m_w->View(), &help);
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    EXPECT_TRUE(tip.contains(QStringLiteral("Note 2"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("budget"))) << tip.toStdString();
    // A weight of 700 is CSS for bold and comes from the \b group around "budget".
    EXPECT_TRUE(tip.contains(QStringLiteral("font-weight:700"))) << tip.toStdString();
}

TEST_F(BadgeWindowTest, TheViewMenuCommandTurnsThemOffAndTheChoiceIsRemembered) {
    auto a = Shape(1);
    NoteCells::WriteNote(*a, 1, "a note");
    ASSERT_EQ(Badges().size(), 1u);
    QAction* command = BadgesCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isCheckable());
    EXPECT_TRUE(command->isChecked());
    command->trigger();
    EXPECT_TRUE(Badges().empty());
    // The command is looked up again so that aboutToShow is sent before the check mark is read.
    EXPECT_FALSE(BadgesCommand()->isChecked());
    NoteCells::WriteNote(*a, 2, "another");  // off: no badge either
    EXPECT_TRUE(Badges().empty());

    // A new host run starts with them off.
    Stop();
    // The drawing is opened from disk again and its notes were never saved, so only the stored
    // choice can carry over.
    Start();
    ASSERT_NE(BadgesCommand(), nullptr);
    EXPECT_FALSE(BadgesCommand()->isChecked());
    EXPECT_TRUE(Badges().empty());
    BadgesCommand()->trigger();
    EXPECT_EQ(Badges().size(), 0u) << "the copy on disk has no notes";
    // The shape is fetched anew because `a` belongs to the host that was stopped.
    NoteCells::WriteNote(*Shape(1), 1, "now");
    EXPECT_EQ(Badges().size(), 1u);
    Stop();
    Start();
    EXPECT_TRUE(BadgesCommand()->isChecked());
}

TEST(BadgePreview, ShowsTheFirstParagraphsWithTheirFormattingAndNoPictures) {
    struct Case {
        const char* name;
        std::string note;
        std::vector<const char*> shown;
        std::vector<const char*> notShown;
        // Whether the preview has to contain an ellipsis; checked both ways, so a needless one
        // fails too.
        bool cut;
    };
    // Fifty characters over the limit, so the text has to be cut inside a single paragraph.
    const std::string longLine(overview::kPreviewCharacters + 50, 'x');
    const std::vector<Case> cases = {
        {"short plain", "one\ntwo", {"Note 2", "one", "two"}, {}, false},
        {"many paragraphs", "p1\np2\np3\np4\np5\np6\np7\np8", {"p1", "p6"}, {"p7"}, true},
        {"one long paragraph", longLine, {"xxxx"}, {}, true},
        {"rtf formats",
         "{\\rtf1\\ansi {\\b bold} and {\\i slanted}\\par}",
         {"bold", "font-weight:700", "font-style:italic"},
         {},
         false},
        {"rtf picture",
         "{\\rtf1\\ansi before {\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a} after\\par}",
         {"before", "after"},
         {"<img"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the note number that the heading shows, hence "Note 2" in the
        // first case.
        const QString html = QString::fromStdString(overview::NotePreviewHtml(c.note, 2));
        ASSERT_TRUE(html.startsWith(QLatin1Char('<')));
        for (const char* text : c.shown) {
            EXPECT_TRUE(html.contains(QString::fromUtf8(text))) << text;
        }
        for (const char* text : c.notShown) {
            EXPECT_FALSE(html.contains(QString::fromUtf8(text))) << text;
        }
        EXPECT_EQ(html.contains(QStringLiteral("\u2026")), c.cut);
        if (c.note == longLine) {
            // A run one longer than the limit must not occur, which bounds how much of the line is
            // kept.
            EXPECT_FALSE(
                html.contains(QString(overview::kPreviewCharacters + 1, QLatin1Char('x'))));
        }
    }
}

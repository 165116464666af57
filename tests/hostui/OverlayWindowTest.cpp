// Shape overlays and navigation in a real drawing window, offscreen: the
// picture keeps its size at every zoom, is hit before the shape under it,
// shows its tooltip, and goes with its shape; showing a page and a shape
// through the interface moves the window as the user's own actions do.

#include "host/ui/DrawingMainWindow.h"
#include "host/ui/HostSettings.h"
#include "host/ui/HostUi.h"

#include "QtTestApp.h"
#include "TestDrawing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QHelpEvent>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <memory>

namespace {

// Encodes in memory: QBuffer writes into `bytes`, so no file is involved. One opaque colour fills
// the whole square, which lets a test compare a pixel inside the picture for exact equality.
std::string Png(QColor colour, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Keeps the ids in order of arrival, repeats included, so comparing the whole list also catches a
// click reported twice or for another shape.
struct Clicks : hostapi::WindowEvents {
    std::vector<int> ids;
    void OverlayClicked(hostapi::IWindow&, hostapi::IShape& shape) override {
        ids.push_back(shape.ID());
    }
};

// Each test calls Open first: m_w is null until then, and the helpers use it unchecked.
class OverlayWindowTest : public ::testing::Test {
  protected:
    void Open(const char* name) {
        // Set before the application and the UI exist, so that anything reading the variable from
        // here on gets a path inside this test's own temporary directory.
        qputenv(hostui::kHostSettingsVariable,
                m_dir.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        const QString path =
            QString::fromStdString(testcommon::CopyTestDrawing(m_dir, name, "drawing.vsdx"));
        m_app = host::HostApplication::Create();
        m_ui = std::make_unique<hostui::HostUi>(m_app);
        // An error the UI reports becomes a non-fatal test failure carrying its text, and the test
        // goes on.
        m_ui->SetErrorReporter(
            [](const QString&, const QString& text) { ADD_FAILURE() << text.toStdString(); });
        m_w = m_ui->OpenFile(path);
        ASSERT_NE(m_w, nullptr);
        m_w->resize(1000, 700);
        m_w->show();
        // Handles the pending show and resize events before a test asks for positions in the view.
        QApplication::processEvents();
        m_cookie = m_w->CoreWindow().Advise(&m_clicks);
    }
    void TearDown() override {
        // m_w is still null when a test never opened a window or opening failed.
        if (m_w != nullptr && !m_w->CoreWindow().IsClosed()) {
            m_w->CoreWindow().Unadvise(m_cookie);
        }
        // The UI goes before the application it was built on. Left to the destructors, m_clicks,
        // declared later, would be destroyed before the UI.
        m_ui.reset();
        m_app.reset();
    }
    // Both numbers count from 1.
    std::shared_ptr<hostapi::IShape> Shape(std::int16_t page, std::int32_t index) {
        return m_w->CoreDocument().Pages()->Item(page)->Shapes()->Item(index);
    }
    // The picture's rectangle in widget pixels. Changes are flushed first so that the view's
    // entries are current; a null rectangle means that the page on view has no entry for the
    // shape.
    QRectF PlaceOf(int shapeId) {
        m_w->FlushPendingChanges();
        for (const hostui::OverlayEntry& e : m_w->View()->Overlays().Entries()) {
            if (e.shapeId == shapeId) {
                return hostui::OverlayLayer::Place(e, TransformOf(m_w->View()));
            }
        }
        return {};
    }
    // Three points fix an affine mapping: the origin gives the translation, and one unit along
    // each axis, less the origin, gives the scales. With the origin at (0, 0), x at (10, 0) and y
    // at (0, -10), the result is QTransform(10, 0, 0, -10, 0, 0).
    static QTransform TransformOf(hostui::DrawingView* view) {
        // The page-to-widget mapping, as the view's own conversion gives it.
        const QPointF o = view->ToWidget(QPointF(0, 0));
        const QPointF x = view->ToWidget(QPointF(1, 0)) - o;
        const QPointF y = view->ToWidget(QPointF(0, 1)) - o;
        return QTransform(x.x(), x.y(), y.x(), y.y(), o.x(), o.y());
    }
    // Finds top-level shapes of the page on view only. An unknown id records a failure and yields
    // (0, 0), so the caller carries on.
    QPoint CentreOf(int shapeId) {
        for (const render::RenderTopShape& t : m_w->View()->Page()->tops) {
            if (t.id == shapeId) {
                return m_w->View()->ToWidget(t.outline.boundingRect().center()).toPoint();
            }
        }
        ADD_FAILURE() << "no shape " << shapeId;
        return {};
    }

    // Declared first, hence destroyed last, after the UI and the application that use files in it.
    QTemporaryDir m_dir;
    std::shared_ptr<host::HostApplication> m_app;
    std::unique_ptr<hostui::HostUi> m_ui;
    hostui::DrawingMainWindow* m_w = nullptr;
    Clicks m_clicks;
    std::uint64_t m_cookie = 0;
};

TEST_F(OverlayWindowTest, APictureKeepsItsSizeAtEveryZoomAndIsHitBeforeItsShape) {
    Open("libvisio__color-boxes.vsdx");
    auto shape = Shape(1, 1);
    m_w->CoreWindow().SetShapeOverlay(
        *shape, {Png(QColor(255, 0, 255), 16), hostapi::OverlayCorner::TopLeft, "<b>Note</b> 1"});
    const QRectF at = PlaceOf(shape->ID());
    ASSERT_FALSE(at.isNull());
    EXPECT_EQ(at.size(), QSizeF(16, 16));
    EXPECT_EQ(m_w->View()->grab().toImage().pixelColor(at.center().toPoint()), QColor(255, 0, 255));
    m_w->View()->ZoomBy(2.5);
    // Zooming can push the shape out of the view, and the grab and clicks below need its picture
    // inside.
    m_w->CoreWindow().CenterViewOnShape(*shape);
    const QRectF zoomed = PlaceOf(shape->ID());
    EXPECT_EQ(zoomed.size(), QSizeF(16, 16));
    // Shows that the zoom did move things; without it, the unchanged size would prove nothing.
    EXPECT_NE(zoomed.topLeft(), at.topLeft());
    const QPoint inside = zoomed.center().toPoint();
    EXPECT_EQ(m_w->View()->grab().toImage().pixelColor(inside), QColor(255, 0, 255));

    // On the picture: an overlay click, not a selection; beside it: the shape.
    QTest::mouseClick(m_w->View(), Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(m_clicks.ids, std::vector<int>{shape->ID()});
    EXPECT_TRUE(m_w->CoreWindow().SelectedShapes().empty());
    QTest::mouseClick(m_w->View(), Qt::LeftButton, Qt::NoModifier, CentreOf(shape->ID()));
    EXPECT_EQ(m_w->CoreWindow().SelectedShapes().size(), 1u);
    // Still the one click from before: the click on the shape itself raised no overlay event.
    EXPECT_EQ(m_clicks.ids.size(), 1u);
    // The selection's handle on that corner stays under the picture.
    m_w->FlushPendingChanges();
    EXPECT_EQ(m_w->View()->grab().toImage().pixelColor(inside), QColor(255, 0, 255));

    // Sent straight to the view, so there is no hover delay to wait for, and the tooltip's text
    // can be read as soon as sendEvent returns.
    QHelpEvent help(QEvent::ToolTip, inside, m_w->View()->mapToGlobal(inside));
    QApplication::sendEvent(m_w->View(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<b>Note</b> 1"));
    QToolTip::hideText();
}

TEST_F(OverlayWindowTest, OverlaysGoWithTheirShapeAndShowOnTheirOwnPageOnly) {
    Open("aspose__Working-with-Pages__Drawing1.vsdx");
    auto onFirst = Shape(1, 1);
    auto onSecond = Shape(2, 1);
    host::HostWindow& core = m_w->CoreWindow();
    core.SetShapeOverlay(*onFirst, {Png(Qt::red, 12), {}, ""});
    // Set while the first page is on view: the entry must stay out of the view now and turn up
    // once its page is shown.
    core.SetShapeOverlay(*onSecond, {Png(Qt::blue, 12), {}, ""});
    m_w->FlushPendingChanges();
    ASSERT_EQ(m_w->View()->Overlays().Entries().size(), 1u);
    EXPECT_EQ(m_w->View()->Overlays().Entries()[0].shapeId, onFirst->ID());

    // Showing the page through the interface moves the tab, as the user's click does.
    core.SetPage(*onSecond->ContainingPage());
    EXPECT_EQ(m_w->PageTabs()->tabText(m_w->PageTabs()->currentIndex()).toStdString(),
              onSecond->ContainingPage()->Name());
    m_w->FlushPendingChanges();
    ASSERT_EQ(m_w->View()->Overlays().Entries().size(), 1u);
    EXPECT_EQ(m_w->View()->Overlays().Entries()[0].shapeId, onSecond->ID());

    core.Select(*onSecond, hostapi::visSelect);
    // Nothing clears the overlay explicitly; deleting the shape alone has to remove its entry.
    m_w->DeleteSelection();
    m_w->FlushPendingChanges();
    EXPECT_TRUE(m_w->View()->Overlays().Entries().empty());
}

TEST_F(OverlayWindowTest, CenterViewOnShapeBringsAShapeOutOfSightIntoView) {
    Open("libvisio__color-boxes.vsdx");
    hostui::DrawingView* view = m_w->View();
    // Magnified eight times, the page offers shapes that lie outside the window until the view
    // moves to them.
    view->ZoomBy(8);
    const int count = m_w->CoreDocument().Pages()->Item(1)->Shapes()->Count();
    for (std::int32_t i = 1; i <= count; ++i) {
        auto shape = Shape(1, i);
        m_w->CoreWindow().CenterViewOnShape(*shape);
        // Asks only that the shape's centre is within the view, not that it sits exactly in the
        // middle.
        EXPECT_TRUE(view->rect().contains(CentreOf(shape->ID()))) << shape->Name();
    }
}

}  // namespace

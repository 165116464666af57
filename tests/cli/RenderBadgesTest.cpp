// jotlet render --badges: the badges of the drawing window drawn into the
// page's PNG, PDF and SVG pictures, at the shapes with notes and nowhere else.

#include "QtGuiTestApp.h"
#include "RunJotlet.h"
#include "TestDrawing.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/render/DrawingParts.h"
#include "host/render/PagePainter.h"
#include "host/render/RenderScene.h"
#include "overview/BadgePicture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

namespace {

using clitest::Jotlet;
using clitest::Slurp;

}  // namespace

// The drawing model gives the expected corner before any note exists. The command then adds the
// notes and draws the page twice per format, without and with --badges, so what differs between
// the two pictures is put down to the badge.
TEST(RenderBadges, DrawsTheBadgeOfEachShapeWithNotesAtItsCorner) {
    QTemporaryDir dir;
    const std::string file = testcommon::CopyTestDrawing(dir, "libvisio__color-boxes.vsdx");
    // The shape's box as the renderer places it, at 96 pixels an inch.
    auto app = host::HostApplication::Create();
    auto doc = app->Open(file);
    const host::Page& page = *doc->Model().Pages().front();
    const render::RenderPage picture = render::DrawingParts(doc->Model()).BuildPage(page);
    ASSERT_GE(picture.tops.size(), 2u);
    const render::RenderTopShape& shape = picture.tops[0];
    // mapRect() returns a normalized rectangle, so topRight() has to come after it: it is then the
    // corner with the smallest y in pixels, whichever way y runs on the page.
    const QPointF corner = render::PageToDevice(picture.size, 96, QPointF(0, 0))
                               .mapRect(shape.outline.boundingRect())
                               .topRight();
    // The document is let go before the command opens and changes the same file. `shape` stays
    // valid because it refers into the local `picture`, but `page` must not be used from here on.
    doc.reset();
    const std::string id = std::to_string(shape.id);
    // Note 2 is left out on purpose: notes 1 and 3 set the first and third bits of the mask 0b101
    // that the expected badge is made from below.
    for (const auto& [note, text] : {std::pair{"1", "one"}, std::pair{"3", "three"}}) {
        const clitest::Result set =
            Jotlet(dir, {"set", file, id, note, "--page", "1", "--text", text});
        ASSERT_EQ(set.code, 0) << set.err;
    }

    const std::string d = dir.path().toStdString();
    for (const char* ext : {".png", ".svg", ".pdf"}) {
        SCOPED_TRACE(ext);
        const clitest::Result plain = Jotlet(dir, {"render", file, "--out", d + "/plain" + ext});
        const clitest::Result badged =
            Jotlet(dir, {"render", file, "--badges", "--out", d + "/badged" + ext});
        ASSERT_EQ(plain.code, 0) << plain.err;
        ASSERT_EQ(badged.code, 0) << badged.err;
        EXPECT_EQ(badged.err, "");
        // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of both files.
        EXPECT_TRUE(Slurp(d + "/plain" + ext) != Slurp(d + "/badged" + ext));
    }
    // This drawing's plain SVG has no image element, so one in the badged SVG must be the badge. A
    // test drawing with pictures of its own would not do here.
    EXPECT_EQ(Slurp(d + "/plain.svg").find("<image"), std::string::npos);
    EXPECT_NE(Slurp(d + "/badged.svg").find("<image"), std::string::npos);

    // The PNGs differ only inside the badge, which is the digits 1 and 3
    // centred on the shape's top right corner.
    const QImage plain(QString::fromStdString(d + "/plain.png"));
    const QImage badged(QString::fromStdString(d + "/badged.png"));
    const QImage badge = overview::BadgeImage(0b101).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(plain.size(), badged.size());
    // The top-left pixel is the corner less half the badge, rounded to a whole pixel: a corner at
    // x 200.3 and a badge 25 wide give 187.8, so 188.
    const QRect expected(static_cast<int>(std::lround(corner.x() - badge.width() / 2.0)),
                         static_cast<int>(std::lround(corner.y() - badge.height() / 2.0)),
                         badge.width(), badge.height());
    // Uniting with a null rectangle gives the other one, so this grows from nothing to the
    // bounding box of the differing pixels and stays empty if there are none.
    QRect changed;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) != badged.pixel(x, y)) {
                changed |= QRect(x, y, 1, 1);
            }
        }
    }
    ASSERT_FALSE(changed.isEmpty());
    // With one pixel of slack on each side, a badge covering x 188 to 212 allows changes from 187
    // to 213. The changed area may be smaller, as transparent parts of the badge leave the page as
    // it was.
    EXPECT_TRUE(expected.adjusted(-1, -1, 1, 1).contains(changed))
        << "changed " << changed.x() << "," << changed.y() << " " << changed.width() << "x"
        << changed.height() << "; badge at " << expected.x() << "," << expected.y();
    const QPoint inBadge(badge.width() / 4, badge.height() / 2);  // inside the first digit
    // Only an opaque pixel replaces the page's colour; a translucent one would be blended with it
    // and could not be compared directly.
    if (qAlpha(badge.pixel(inBadge)) == 255) {
        EXPECT_EQ(badged.pixel(expected.topLeft() + inBadge), badge.pixel(inBadge));
    }
}

TEST(RenderBadges, FindsTheShapesOfPagesStoredAfterABackgroundPage) {
    // The drawing keeps its background page first; the tabs count it last.
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    for (const auto& [page, id] : {std::pair{"Flow 1", "12"}, std::pair{"Flow 2", "39"}}) {
        const clitest::Result set =
            Jotlet(dir, {"set", file, id, "1", "--page", page, "--text", "x"});
        ASSERT_EQ(set.code, 0) << set.err;
    }
    const std::string d = dir.path().toStdString();
    // No note is set on VBackground, so its picture must have no image element. Each pass writes
    // the same b.svg, which is why it is checked before the next render.
    for (const auto& [page, badges] :
         {std::pair{"Flow 1", true}, std::pair{"Flow 2", true}, std::pair{"VBackground", false}}) {
        SCOPED_TRACE(page);
        const clitest::Result badged =
            Jotlet(dir, {"render", file, "--page", page, "--badges", "--out", d + "/b.svg"});
        ASSERT_EQ(badged.code, 0) << badged.err;
        EXPECT_EQ(Slurp(d + "/b.svg").find("<image") != std::string::npos, badges);
    }
}

// The renderer on one small drawing per feature (tests/data/hostui/features,
// written by make-features.py there): each test paints the page and looks
// where the feature shows, at a pixel colour, a box or a text width.

#include "host/render/DrawingParts.h"
#include "host/render/PageExport.h"

#include "host/core/Drawing.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const QString kFeatures = QStringLiteral(JOTLET_TEST_DATA "/hostui/features/");
constexpr double kDpi = 96;

struct Feature {
    explicit Feature(const char* name)
        : drawing(host::Drawing::Open((kFeatures + QLatin1String(name)).toStdString())),
          parts(*drawing),
          page(parts.BuildPage(*drawing->TabOrder().front())),
          image(render::RenderPageImage(page, kDpi)) {}
    // The scene's text item of the top-level shape named `name`.
    const render::RenderText* TextOf(const std::string& name) const {
        for (const render::RenderItem& item : page.items) {
            if (item.text && item.topIndex >= 0 &&
                page.tops[static_cast<std::size_t>(item.topIndex)].name == name) {
                return item.text.get();
            }
        }
        return nullptr;
    }
    std::unique_ptr<host::Drawing> drawing;
    render::DrawingParts parts;
    render::RenderPage page;
    QImage image;
};

// The pixel box, inside `within` (page inches, y up; empty for everywhere),
// of the pixels that `match` accepts; empty when none.
QRect InkOf(const QImage& image, const std::function<bool(QRgb)>& match, QRectF within = {}) {
    QRect area = image.rect();
    if (!within.isEmpty()) {
        const double pageHeight = image.height() / kDpi;
        area = QRect(QPoint(static_cast<int>(within.left() * kDpi),
                            static_cast<int>((pageHeight - within.bottom()) * kDpi)),
                     QPoint(static_cast<int>(within.right() * kDpi),
                            static_cast<int>((pageHeight - within.top()) * kDpi)))
                   .intersected(image.rect());
    }
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (match(image.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

bool Dark(QRgb c) {
    return qGray(c) < 128;
}

// The colour is near `want`, whatever antialiasing did to the edges.
std::function<bool(QRgb)> Near(QColor want, int tolerance = 60) {
    return [want, tolerance](QRgb c) {
        return std::abs(qRed(c) - want.red()) + std::abs(qGreen(c) - want.green()) +
                   std::abs(qBlue(c) - want.blue()) <
               tolerance;
    };
}

// A plan at 1 in = 12 ft: the page and its shapes are drawn on their paper,
// line weights and text sizes as stored.
TEST(RenderFeatures, DrawingScaleBringsAPlanOntoItsPaper) {
    const Feature f("scale.vsdx");
    EXPECT_NEAR(f.page.size.width(), 11, 1e-9);
    EXPECT_NEAR(f.page.size.height(), 8.5, 1e-9);
    // The 20 x 15 ft room is 1.667 x 1.25 in at the page's centre.
    const QRect room = InkOf(f.image, Near(Qt::red));
    EXPECT_NEAR(room.width() / kDpi, 240.0 / 144, 0.03);
    EXPECT_NEAR(room.height() / kDpi, 180.0 / 144, 0.03);
    EXPECT_NEAR(room.center().x() / kDpi, 5.5, 0.03);
    EXPECT_NEAR(room.center().y() / kDpi, 8.5 / 2, 0.03);
    // The 10 ft wall at (30 ft, 20 ft) from the page's bottom left.
    const QRect wall = InkOf(f.image, Near(Qt::blue, 200));
    EXPECT_NEAR(wall.left() / kDpi, (30 * 12 - 60) / 144.0, 0.03);
    EXPECT_NEAR(wall.width() / kDpi, 120 / 144.0, 0.03);
    EXPECT_NEAR(8.5 - wall.center().y() / kDpi, 20 * 12 / 144.0, 0.03);
    // The label keeps its 12 points and fits its room on one line.
    const render::RenderText* label = f.TextOf("Room");
    ASSERT_NE(label, nullptr);
    EXPECT_DOUBLE_EQ(label->runs.front().look.size, 12);
    const QRect text = InkOf(f.image, Near(Qt::black, 200), QRectF(4.75, 3.7, 1.5, 1.1));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GT(text.height(), 8);   // about 12 pt at 96 dpi: 16 pixels a line
    EXPECT_LT(text.height(), 20);  // one line
    EXPECT_LT(text.width(), room.width());
}

// Each face is drawn in the metric-compatible font installed for it, so the
// text is as wide as it is for the author; a face nobody has keeps its class.
TEST(RenderFeatures, FacesAreDrawnInTheirMetricCompatibleFonts) {
    const Feature f("fonts.vsdx");
    const QString words = QStringLiteral("Quick brown foxes jump");
    const struct {
        const char* shape;
        const char* font;  // the installed face with the same widths
        double y;          // the shape's centre, page inches
    } cases[] = {
        {"Face1", "Carlito", 9.5},           // Calibri, by face ID
        {"Face2", "Liberation Serif", 7.5},  // Times New Roman, by name
        {"Face3", "Liberation Mono", 5.5},   // Courier New
        {"Face4", "Caladea", 3.5},           // Cambria, the theme's face
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        QFont expected(QString::fromLatin1(c.font));
        expected.setPixelSize(32);  // 24 pt at 96 dpi
        ASSERT_EQ(QFontInfo(expected).family(), QString::fromLatin1(c.font))
            << "scripts/install-deps.sh installs it";
        const render::RenderText* text = f.TextOf(c.shape);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(QFontInfo(render::FontOf(text->runs.front().look)).family(),
                  QString::fromLatin1(c.font));
        const double want = QFontMetricsF(expected).horizontalAdvance(words);
        const QRect ink = InkOf(f.image, Dark, QRectF(0.5, c.y - 0.5, 7.5, 1));
        EXPECT_NEAR(ink.width(), want, want * 0.03);
    }
    const render::RenderText* unknown = f.TextOf("Face5");
    ASSERT_NE(unknown, nullptr);
    QFont serif;
    serif.setStyleHint(QFont::Serif);
    serif.setFamily(QStringLiteral("serif"));
    EXPECT_EQ(QFontInfo(render::FontOf(unknown->runs.front().look)).family(),
              QFontInfo(serif).family());
}

// Runs keep their own weight, colour and size; paragraphs their alignment,
// indent and bullet.
TEST(RenderFeatures, RunsAndParagraphsKeepTheirFormats) {
    const Feature f("runs.vsdx");
    const render::RenderText* text = f.TextOf("Runs");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->simple);
    ASSERT_EQ(text->runs.size(), 4u);
    EXPECT_TRUE(text->runs[1].look.bold);
    EXPECT_TRUE(text->runs[3].look.italic);
    EXPECT_TRUE(text->runs[3].look.underline);
    ASSERT_EQ(text->paragraphs.size(), 2u);

    // The shape spans 0.75 to 7.75 in; the margins are 0.055 in.
    const QRect red = InkOf(f.image, Near(Qt::red, 120));
    const QRect blue = InkOf(f.image, Near(Qt::blue, 120));
    const QRect green = InkOf(f.image, Near(QColor(0, 160, 0), 120));
    const QRect plain = InkOf(f.image, Near(Qt::black, 200), QRectF(0.7, 5, 0.8, 2));
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(green.isEmpty());
    ASSERT_FALSE(plain.isEmpty());
    // Left aligned, the runs follow each other on one line.
    EXPECT_NEAR(plain.left() / kDpi, 0.75 + 0.055, 0.05);
    EXPECT_LT(plain.right(), red.left());
    EXPECT_LT(red.right(), blue.left());
    EXPECT_GT(blue.height(), 2.2 * red.height()) << "36 pt against 12 pt";
    EXPECT_NEAR(red.bottom(), blue.bottom(), 3) << "one baseline";
    // The second paragraph is under the first, right aligned an inch in.
    EXPECT_GT(green.top(), blue.bottom());
    EXPECT_NEAR(green.right() / kDpi, 7.75 - 0.055 - 1, 0.05);
    // Its bullet is drawn before it in its colour: a column without ink
    // parts the bullet from the words. The words are underlined: one row of
    // ink runs under most of them.
    const auto greenAt = [](QRgb c) {
        return qGreen(c) > qRed(c) + 30 && qGreen(c) > qBlue(c) + 30;
    };
    int gap = -1;
    for (int x = green.left() + 1; gap < 0 && x < green.left() + 30; ++x) {
        bool any = false;
        for (int y = green.top(); y <= green.bottom(); ++y) {
            any = any || greenAt(f.image.pixel(x, y));
        }
        gap = any ? -1 : x;
    }
    ASSERT_GT(gap, 0) << "no bullet before the words";
    int longestRow = 0;
    for (int y = green.top(); y <= green.bottom(); ++y) {
        int n = 0;
        for (int x = gap; x <= green.right(); ++x) {
            n += greenAt(f.image.pixel(x, y)) ? 1 : 0;
        }
        longestRow = std::max(longestRow, n);
    }
    EXPECT_GT(longestRow, (green.right() - gap) * 8 / 10);
}

// The colour at a page point (inches, y up).
QColor At(const QImage& image, double x, double y) {
    const double pageHeight = image.height() / kDpi;
    return QColor(
        image.pixel(static_cast<int>(x * kDpi), static_cast<int>((pageHeight - y) * kDpi)));
}

double Distance(const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

// Gradients run as stored: a linear one from its first stop's colour to its
// last along its angle, the older gradient pattern from the foreground to
// the background colour, a radial one from the centre out.
TEST(RenderFeatures, GradientsRunFromTheirFirstStopToTheirLast) {
    const Feature f("gradient.vsdx");
    const struct {
        const char* where;
        double x, y;
        QColor expected;
    } cases[] = {
        {"linear, top", 4.25, 9.45, Qt::red},      {"linear, bottom", 4.25, 7.55, Qt::blue},
        {"pattern 25, left", 2.3, 5.5, Qt::green}, {"pattern 25, right", 6.2, 5.5, Qt::white},
        {"radial, centre", 4.25, 2.5, Qt::yellow}, {"radial, corner", 2.3, 1.55, Qt::black},
    };
    for (const auto& c : cases) {
        EXPECT_LT(Distance(At(f.image, c.x, c.y), c.expected), 60) << c.where;
    }
    // Halfway down the linear gradient is halfway between its stops.
    const QColor middle = At(f.image, 4.25, 8.5);
    EXPECT_NEAR(middle.red(), 128, 30);
    EXPECT_NEAR(middle.blue(), 128, 30);
}

TEST(RenderFeatures, PatternFillsDrawTheForegroundOverTheBackground) {
    const Feature f("pattern.vsdx");
    int yellow = 0;
    int black = 0;
    int other = 0;
    for (double y = 4.2; y < 6.8; y += 0.013) {
        const QColor c = At(f.image, 4.25, y);
        yellow += Distance(c, Qt::yellow) < 80 ? 1 : 0;
        black += Distance(c, Qt::black) < 80 ? 1 : 0;
        other += Distance(c, Qt::yellow) >= 80 && Distance(c, Qt::black) >= 80 ? 1 : 0;
    }
    EXPECT_GT(yellow, black) << "the background shows between the hatching";
    EXPECT_GT(black, 10) << "the hatching is drawn";
    EXPECT_LT(other, black);
    EXPECT_LT(Distance(At(f.image, 1, 1), Qt::white), 10) << "nothing outside the shape";
}

// A shadow lies behind its shape, moved by the shape's own offset or, for a
// shape that takes the page default, by the page's.
TEST(RenderFeatures, ShadowsFallByTheirOffset) {
    const Feature f("shadow.vsdx");
    const QColor grey(128, 128, 128);
    const struct {
        const char* shape;
        double left, bottom, offset;  // the shape's box and its shadow's offset
    } cases[] = {{"own offset", 2, 7.5, 0.25}, {"page default", 2, 3.5, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_LT(Distance(At(f.image, c.left + 1, c.bottom + 0.5), Qt::white), 10)
            << "the shape covers its shadow";
        EXPECT_LT(Distance(At(f.image, c.left + 2 + c.offset / 2, c.bottom + 0.3), grey), 20);
        EXPECT_LT(Distance(At(f.image, c.left + 1, c.bottom - c.offset / 2), grey), 20);
        EXPECT_LT(Distance(At(f.image, c.left + 2 + c.offset + 0.05, c.bottom + 0.3), Qt::white),
                  10);
    }
}

TEST(RenderFeatures, LinesKeepTheirDashesEndsAndHeads) {
    const Feature f("lines.vsdx");
    // Square ends stop at the end points; the first line runs from 1 to 7 in.
    const QRect square = InkOf(f.image, Dark, QRectF(0, 8.5, 8.5, 1));
    EXPECT_NEAR(square.left() / kDpi, 1, 0.02);
    EXPECT_NEAR((square.right() + 1) / kDpi, 7, 0.02);
    EXPECT_NEAR(square.height() / kDpi, 0.1, 0.03);
    // Pattern 2: dashes six widths long with gaps of three.
    int dashes = 0;
    bool inDash = false;
    for (double x = 1; x < 7; x += 0.01) {
        const bool ink = Dark(At(f.image, x, 6).rgb());
        dashes += ink && !inDash ? 1 : 0;
        inDash = ink;
    }
    EXPECT_NEAR(dashes, 6 / 0.9, 1.5);
    // The head at the end of the third line is wider than the line.
    const QRect head = InkOf(f.image, Dark, QRectF(6.5, 2.5, 1, 1));
    EXPECT_GT(head.height() / kDpi, 0.2);
    EXPECT_LE((head.right() + 1) / kDpi, 7.1);
}

// Metafile pictures and embedded objects' previews are drawn, not left as
// grey boxes: each fixture's picture has a left and a right half of its own colour.
TEST(RenderFeatures, MetafilesAndObjectPreviewsAreDrawn) {
    const struct {
        const char* file;
        QColor left, right;
    } cases[] = {
        {"emf.vsdx", Qt::red, Qt::blue},
        {"wmf.vsdx", QColor(0, 160, 0), Qt::blue},
        {"object.vsdx", Qt::red, Qt::blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Feature f(c.file);
        int pictures = 0;
        for (const render::RenderItem& item : f.page.items) {
            EXPECT_FALSE(item.picturePlaceholder);
            pictures += item.image != nullptr ? 1 : 0;
        }
        EXPECT_EQ(pictures, 1);
        // The picture fills the shape, 2.25 to 6.25 in across, 4.5 to 6.5 in up.
        EXPECT_LT(Distance(At(f.image, 3.25, 5.5), c.left), 60);
        EXPECT_LT(Distance(At(f.image, 5.25, 5.5), c.right), 60);
        EXPECT_LT(Distance(At(f.image, 2.1, 5.5), Qt::white), 10);
        EXPECT_LT(Distance(At(f.image, 6.4, 5.5), Qt::white), 10);
    }
}

}  // namespace

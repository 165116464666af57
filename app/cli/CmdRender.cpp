// jotlet render FILE [--page N] --out OUT: a picture of one page (in
// jotlet-draw; the command's texts are in CommandRender.cpp). With --size it
// is the drawing's thumbnail for the desktop's file managers
// (install/jotlet.thumbnailer).

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "CliCommon.h"
#include "DrawCommands.h"
#include "host/core/HostPage.h"
#include "host/render/DrawingParts.h"
#include "host/render/PageExport.h"
#include "host/render/RenderCommand.h"
#include "overview/BadgePicture.h"

namespace cli {
namespace {

// The badge of every top-level shape of `page` with a note holding text, as
// the drawing window shows them.
std::vector<render::PageOverlay> BadgesOf(host::HostDocument& doc, const host::Page& page) {
    std::vector<render::PageOverlay> badges;
    // The page's own host object: the document's Pages() count the page tabs,
    // which is not the order the drawing keeps its pages in.
    auto shapes = doc.PageObject(page)->Shapes();
    for (std::int32_t i = 1; i <= shapes->Count(); ++i) {
        auto shape = shapes->Item(i);
        const unsigned notes = overview::NotesWithText(*shape);
        if (notes != 0) {
            badges.push_back({shape->ID(), overview::BadgeImage(notes), overview::kBadgeCorner});
        }
    }
    return badges;
}

// The longest side of a picture --size asks for, in pixels.
constexpr int kMinSize = 16;
constexpr int kMaxSize = 2048;

// --size's value: a whole number from kMinSize to kMaxSize.
int ParseSize(const std::string& text) {
    const bool digits =
        !text.empty() && text.size() <= 4 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int size = digits ? std::stoi(text) : 0;
    if (size < kMinSize || size > kMaxSize) {
        throw UsageError("--size takes a number of pixels from 16 to 2048: " + text);
    }
    return size;
}

// The resolution at which the longest side of `page` (inches) is drawn
// `pixels` wide: RenderPageImage rounds each side up, so the resolution is
// nudged down until rounding no longer adds a pixel.
double PixelsPerInchFor(const QSizeF& page, int pixels) {
    const double longest = std::max(page.width(), page.height());
    double ppi = pixels / longest;
    while (std::ceil(longest * ppi) > pixels) {
        ppi = std::nextafter(ppi, 0.0);
    }
    return ppi;
}

}  // namespace

int RunRender(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {"--page", "--out", "--dpi", "--size"}, {"--badges"}, 1);
    if (a.positional.size() != 1) {
        throw UsageError("render takes one drawing");
    }
    const std::string out = a.Value("--out");
    if (out.empty()) {
        throw UsageError("render needs --out FILE (.png, .pdf or .svg)");
    }
    if (!render::IsPageExportPath(QString::fromStdString(out))) {
        throw UsageError("--out must end in .png, .pdf or .svg: " + out);
    }
    if (a.Has("--size") && a.Has("--dpi")) {
        throw UsageError("--size and --dpi cannot be used together");
    }
    int size = 0;
    if (a.Has("--size")) {
        size = ParseSize(a.Value("--size"));
        if (QFileInfo(QString::fromStdString(out)).suffix().toLower() != QLatin1String("png")) {
            throw UsageError("--size sets the size of a PNG: --out must end in .png");
        }
    }
    RefuseOutputOverDrawing(a.positional[0], out);
    std::string page = "1";
    if (a.Has("--page")) {
        page = a.Value("--page");
        const bool digits = !page.empty() && std::all_of(page.begin(), page.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (page.empty() || (digits && (page.size() > 6 || std::stol(page) < 1))) {
            throw UsageError("--page takes a page name or a number from 1");
        }
    }
    double dpi = 96;
    if (a.Has("--dpi")) {
        dpi = std::strtod(a.Value("--dpi").c_str(), nullptr);
        if (!(dpi >= 8 && dpi <= 1200)) {
            throw UsageError("--dpi takes a number from 8 to 1200");
        }
    }
    auto host = host::HostApplication::Create();
    auto doc = OpenDrawing(*host, a.positional[0]);
    // A number counts the page tabs; any other text names a page.
    const host::Page& target = *PagesFor(doc->Model(), page).front();
    std::vector<render::PageOverlay> badges;
    if (a.Has("--badges")) {
        badges = BadgesOf(*doc, target);
    }
    // Drawn under jotlet-draw's GUI application (DrawMain.cpp).
    try {
        if (size == 0) {
            render::RenderDrawingPage(doc->Model(), target, QString::fromStdString(out), dpi,
                                      badges);
        } else {
            render::DrawingParts parts(doc->Model());
            const render::RenderPage scene = parts.BuildPage(target);
            render::ExportPage(scene, QString::fromStdString(out),
                               PixelsPerInchFor(scene.size, size), badges);
        }
    } catch (const base::RuntimeError& e) {
        throw Failure(e.Description());
    }
    return 0;
}

}  // namespace cli

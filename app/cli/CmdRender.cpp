// jotlet render FILE [--page N] --out OUT: a picture of one page (in
// jotlet-draw; the command's texts are in CommandRender.cpp).

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "CliCommon.h"
#include "DrawCommands.h"
#include "host/core/HostPage.h"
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

}  // namespace

int RunRender(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {"--page", "--out", "--dpi"}, {"--badges"}, 1);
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
        render::RenderDrawingPage(doc->Model(), target, QString::fromStdString(out), dpi, badges);
    } catch (const base::RuntimeError& e) {
        throw Failure(e.Description());
    }
    return 0;
}

}  // namespace cli

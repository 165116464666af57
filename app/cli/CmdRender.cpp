// jotlet render FILE [--page N] --out OUT: a picture of one page (in
// jotlet-draw; the command's texts are in CommandRender.cpp).

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "CliCommon.h"
#include "DrawCommands.h"
#include "host/render/RenderCommand.h"

namespace cli {

int RunRender(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {"--page", "--out", "--dpi"}, {});
    if (a.positional.size() != 1) {
        throw UsageError("render takes one drawing");
    }
    const std::string out = a.Value("--out");
    if (out.empty()) {
        throw UsageError("render needs --out FILE (.png, .pdf or .svg)");
    }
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
    // Drawn under jotlet-draw's GUI application (DrawMain.cpp).
    try {
        render::RenderDrawingPage(doc->Model(), target, QString::fromStdString(out), dpi);
    } catch (const base::RuntimeError& e) {
        throw Failure(e.Description());
    }
    return 0;
}

}  // namespace cli

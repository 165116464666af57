// jotlet render FILE [--page N] --out OUT: a picture of one page.

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "CliCommon.h"
#include "host/render/RenderCommand.h"

namespace cli {

namespace {

int Run(const std::vector<std::string>& args) {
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
    // Fonts need a GUI application; no display is needed for pictures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "jotlet";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    try {
        render::RenderDrawingPage(doc->Model(), target, QString::fromStdString(out), dpi);
    } catch (const base::RuntimeError& e) {
        throw Failure(e.Description());
    }
    return 0;
}

}  // namespace

extern const Command kRenderCommand;
const Command kRenderCommand = {
    "render", "draw a page as a PNG, PDF or SVG picture",
    "Usage: jotlet render FILE [--page PAGE] --out OUT.png|OUT.pdf|OUT.svg [--dpi D]\n"
    "\n"
    "Draws PAGE (a page name, or a number: default 1; foreground pages first,\n"
    "then background pages, as the page tabs and every command count) of\n"
    "the drawing FILE, as jotlet-host shows it, into OUT. The picture type follows\n"
    "OUT's extension; --dpi sets the resolution of a PNG (default 96).\n",
    Run};

}  // namespace cli

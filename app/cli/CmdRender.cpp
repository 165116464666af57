// jotlet render FILE [--page N] --out OUT: a picture of one page.

#include <QGuiApplication>

#include <cstdlib>
#include <string>

#include "CliCommon.h"
#include "host/ui/RenderCommand.h"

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
    int page = 1;
    if (a.Has("--page")) {
        char* end = nullptr;
        const long n = std::strtol(a.Value("--page").c_str(), &end, 10);
        if (end == a.Value("--page").c_str() || *end != '\0' || n < 1 || n > 100000) {
            throw UsageError("--page takes a page number from 1");
        }
        page = static_cast<int>(n);
    }
    double dpi = 96;
    if (a.Has("--dpi")) {
        dpi = std::strtod(a.Value("--dpi").c_str(), nullptr);
        if (!(dpi >= 8 && dpi <= 1200)) {
            throw UsageError("--dpi takes a number from 8 to 1200");
        }
    }
    // Fonts need a GUI application; no display is needed for pictures.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "jotlet";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    try {
        hostui::RenderDrawingPage(a.positional[0], page, QString::fromStdString(out), dpi);
    } catch (const hostapi::RuntimeError& e) {
        throw Failure(e.Description());
    }
    return 0;
}

}  // namespace

extern const Command kRenderCommand;
const Command kRenderCommand = {
    "render", "draw a page as a PNG, PDF or SVG picture",
    "Usage: jotlet render FILE [--page N] --out OUT.png|OUT.pdf|OUT.svg [--dpi D]\n"
    "\n"
    "Draws page N (default 1; foreground pages first, then background pages) of\n"
    "the drawing FILE, as jotlet-host shows it, into OUT. The picture type follows\n"
    "OUT's extension; --dpi sets the resolution of a PNG (default 96).\n",
    Run};

}  // namespace cli

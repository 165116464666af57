// jotlet get FILE SHAPE N: the stored text of one note.

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "CliCommon.h"
#include "CliRtf.h"
#include "host/core/HostShape.h"
#include "notes/cells/NoteCells.h"

namespace cli {

namespace {

int Run(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {"--page"}, {"--rtf"}, 3);
    if (a.positional.size() != 3) {
        throw UsageError("get takes a drawing, a shape and a note number");
    }
    const std::int16_t note = ParseNoteNumber(a.positional[2]);
    auto app = host::HostApplication::Create();
    auto doc = OpenDrawingForNotes(*app, a.positional[0]);
    host::ShapeNode& node = FindShape(doc->Model(), a.positional[1], a.Value("--page"));
    auto shape = doc->ShapeObject(node);
    const std::optional<std::string> stored = NoteCells::ReadNote(*shape, note);
    if (!stored) {
        throw Failure(a.positional[0] + ": " + Describe(node) + " has no notes");
    }
    std::string text;
    std::optional<Failure> failure;
    if (a.Has("--rtf")) {
        text = *stored;
    } else {
        try {
            RtfPlainText(*stored,
                         a.positional[0] + ": " + Describe(node) + ": note " + a.positional[2],
                         text);
        } catch (const Failure& e) {
            failure = e;  // what could be read is printed all the same
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Text ends with a line end, as every line a program prints does. The
    // stored RTF goes into a pipe or file byte for byte (set --rtf-file takes
    // it back as it was); only a terminal gets a line end after it.
    const bool rtf = a.Has("--rtf");
    if (rtf ? ::isatty(STDOUT_FILENO) && (text.empty() || text.back() != '\n')
            : !text.empty() && text.back() != '\n') {
        std::fputc('\n', stdout);
    }
    if (failure) {
        throw *failure;
    }
    return 0;
}

}  // namespace

extern const Command kGetCommand = {
    "get", "print one note of a shape",
    "Usage: jotlet get FILE SHAPE N [--page PAGE] [--rtf]\n"
    "\n"
    "Prints note N (1, 2 or 3) of SHAPE: a plain-text note as stored, an RTF note\n"
    "as its plain text, either ending with a line end (one is added when the\n"
    "note has none). --rtf prints the stored RTF byte for byte, so that set\n"
    "--rtf-file takes it back unchanged; only a terminal gets a line end after\n"
    "it. SHAPE is a shape ID or a shape name; when it matches shapes on several\n"
    "pages, name the page with --page. Fails when the shape has no notes.\n"
    "PAGE is a page name or a number from 1, counted as the page tabs of\n"
    "jotlet-host and render --page count: foreground pages first, then\n"
    "background pages.\n",
    Run};

}  // namespace cli

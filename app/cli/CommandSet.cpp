// jotlet set FILE SHAPE N --text T | --file F: stores a plain-text note.

#include <cstdio>
#include <string>

#include "CliCommon.h"
#include "CliRtf.h"
#include "TextEncoding.h"
#include "host/core/HostShape.h"
#include "notes/cells/NoteCells.h"

namespace cli {

namespace {

// Checks the arguments and reads the new note text first, so that a usage mistake or unreadable
// input ends the command before the drawing is locked or opened. It then takes the lock, opens the
// drawing, finds the shape, writes the note and saves. Runtime errors from the last two steps
// become Failure.
int Run(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(
        args, {"--page", "--text", "--file", "--rtf-file", "--wait", "--encoding"}, {}, 3);
    if (a.positional.size() != 3) {
        throw UsageError("set takes a drawing, a shape and a note number");
    }
    // Each Has counts as 0 or 1, so the sum is the number of sources given: none makes 0, --text
    // with --file makes 2, and both are refused.
    if (int(a.Has("--text")) + int(a.Has("--file")) + int(a.Has("--rtf-file")) != 1) {
        throw UsageError("set needs one of --text T, --file F or --rtf-file F");
    }
    // Only the --file branch below passes the encoding on; with another source it would be ignored
    // without a word.
    if (a.Has("--encoding") && !a.Has("--file")) {
        throw UsageError("--encoding goes with --file");
    }
    const std::int16_t note = ParseNoteNumber(a.positional[2]);
    std::string text;
    if (a.Has("--text")) {
        text = a.Value("--text");
    } else if (a.Has("--file")) {
        text =
            DecodeText(ReadFileText(a.Value("--file")), a.Value("--encoding"), a.Value("--file"));
    } else {
        // Input that is not RTF throws here; otherwise the note gets the 7-bit form, not the
        // file's raw bytes.
        text = ReadRtfDocument(a.Value("--rtf-file"));
    }
    // Held from the read to the write, so that no other writer's update is lost.
    auto lock = LockDrawing(a.positional[0], a);
    auto app = host::HostApplication::Create();
    auto doc = OpenDrawing(*app, a.positional[0]);
    // Ownership moves to the document, so the local variable must not be relied on after this
    // line.
    doc->AdoptLock(std::move(lock));
    host::ShapeNode& node = FindShape(doc->Model(), a.positional[1], a.Value("--page"));
    try {
        // The change is made in the opened document and Save below writes the file, so a failure
        // here ends the command before anything is saved.
        NoteCells::WriteNote(*doc->ShapeObject(node), note, text);
    } catch (const base::RuntimeError& e) {
        throw Failure(a.positional[0] + ": " + Describe(node) + ": " + e.Description());
    }
    // A failed save names the file itself.
    try {
        doc->Save();
    } catch (const base::RuntimeError& e) {
        throw Failure(e.Description());
    }
    return 0;
}

}  // namespace

// Run is hidden in the unnamed namespace and is reached through this entry, which needs extern to
// be visible to other source files.
extern const Command kSetCommand = {
    "set", "store a plain-text note on a shape",
    "Usage: jotlet set FILE SHAPE N (--text TEXT | --file PATH | --rtf-file PATH)\n"
    "                  [--encoding NAME] [--page PAGE] [--wait SECONDS]\n"
    "\n"
    "Stores TEXT, or the contents of PATH (- for standard input), as note N\n"
    "(1, 2 or 3) of SHAPE in plain text; --rtf-file stores an RTF document as an\n"
    "RTF note (bytes beyond ASCII and binary data written as RTF escapes, which\n"
    "read the same). The note cells are created where missing,\n"
    "and saves FILE in place. The save is atomic: on failure FILE is unchanged.\n"
    "SHAPE and --page as for get.\n"
    "\n"
    "PATH is read as UTF-8 (with or without a byte-order mark), or as UTF-16 or\n"
    "UTF-32 with a byte-order mark; other text is refused, naming the first byte\n"
    "that is not UTF-8, unless --encoding NAME (an iconv name: WINDOWS-1252,\n"
    "ISO-8859-15, SHIFT_JIS, ...) says how to read it. A byte-order mark decides\n"
    "the encoding: an --encoding that names another is refused. Text that does\n"
    "not read cleanly as NAME (a byte it does not map, a control character, text\n"
    "without the zero bytes of UTF-16) is refused, naming its offset.\n"
    "\n"
    "FILE is locked while it is read, changed and written (a .~lock.NAME# file\n"
    "beside it says who holds it). When another program holds it, set waits up\n"
    "to --wait SECONDS (default 5) and then fails naming the holder.\n",
    Run};

}  // namespace cli

#pragma once

// What the subcommands of `jotlet` share: argument handling, opening a
// drawing, finding a shape, and walking its notes (the note cells themselves
// are NoteCells', reached through the host's shape objects).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/DrawingLock.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"

namespace cli {

// A mistake in the command line: printed with the command's usage, exit code 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Any other failure: printed as "jotlet: <message>", exit code 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Command {
    const char* name;
    const char* summary;
    const char* usage;  // the full help text of the command
    int (*run)(const std::vector<std::string>& args);
    // The exit code of a failure: 1, or 2 for a command whose 1 means a
    // negative answer (search: nothing matched), as grep's does.
    int failureCode = 1;
    // The files its FILE operand names, for the shell's completion: drawings,
    // or a pattern such as "*.rtf".
    const char* fileGlob = nullptr;
};

// The subcommands, in the order `jotlet --help` lists them.
const std::vector<Command>& Commands();

// Runs the command with the arguments after its name: its usage for --help
// (before any "--"); errors on stderr as "jotlet: ..." with exit code 1 (the
// command's failureCode), a
// usage error with the command's usage and exit code 2; a failed write of
// the output is a failure. Returns the exit code.
int RunCommand(const Command& command, const std::vector<std::string>& args);

// Splits arguments into positional ones and --options. `valued` options take
// the next argument (or --opt=value); `flags` take none. Unknown options and
// a missing value are usage errors. A command takes `operands` positional
// arguments: after "--" as many of the arguments as it still lacks are
// positional whatever they look like (a drawing named "-x.vsdx", a shape
// named "--all"), and options may follow them, so that "--" may stand before
// the operands or among them.
struct ParsedArgs {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    bool Has(const std::string& name) const;
    // The last value given for the option; empty when absent.
    std::string Value(const std::string& name) const;
};
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                     const std::vector<std::string>& flags, std::size_t operands);

// Opens a drawing into the application; errors name the file, and "-" (no
// drawing is read from standard input) is a usage error. Shows progress on
// stderr when it is a terminal.
std::shared_ptr<host::HostDocument> OpenDrawing(host::HostApplication& app,
                                                const std::string& path);
// The same, for commands that read the notes and the shapes' IDs and names
// only: the rest of each shape is not kept, which takes a fraction of the
// memory; the document cannot be saved.
std::shared_ptr<host::HostDocument> OpenDrawingForNotes(host::HostApplication& app,
                                                        const std::string& path);

// A usage error when `output` names the drawing itself (the same file, also
// through another name or a link): a report or picture written there would
// replace the drawing. Nothing is checked for an output that does not exist yet.
void RefuseOutputOverDrawing(const std::string& drawing, const std::string& output);

// The pages a command works on, in the order of the host's page tabs
// (foreground pages first, then background pages): all of them when `page` is
// empty, else the one page it names. A number from 1 counts in that order
// (as `render --page` and the tabs do); any other text is a page's Name or
// NameU. Throws Failure naming the pages there are when none matches.
std::vector<host::Page*> PagesFor(host::Drawing& drawing, const std::string& page);

// The shape named by `shape`: an ID (digits) or a name (Name, NameU or
// Sheet.<ID>), on the page `page` (see PagesFor) or on any page.
// Throws Failure when there is none, or more than one (the message says
// whether --page or the shape's ID tells them apart).
host::ShapeNode& FindShape(host::Drawing& drawing, const std::string& shape,
                           const std::string& page);

// 1, 2 or 3; anything else is a usage error.
std::int16_t ParseNoteNumber(const std::string& text);

// The text a person reads of a stored note: RTF notes as their plain text.
std::string NotePlainText(const std::string& stored);
// The same without a copy: `stored` itself when it is plain text, else its
// plain text, kept in `scratch`.
const std::string& NotePlainText(const std::string& stored, std::string& scratch);

// Calls fn(page, shape, note, stored text) for every note of every shape that
// has all three note cells, of the pages PagesFor(page) gives, in their order
// and drawing order.
void ForEachNote(
    host::HostDocument& doc, const std::string& page,
    const std::function<void(host::Page&, host::ShapeNode&, int, const std::string&)>& fn);
// The same for the shapes of one page.
void ForEachNoteOf(
    host::Page& page,
    const std::function<void(host::Page&, host::ShapeNode&, int, const std::string&)>& fn);

// Calls fn(note, stored text) for notes 1 to 3 of a shape that has all three
// note cells; nothing for one that has not. Safe on several threads at once
// after ShapeNode::PrepareSharedReading.
void ForEachNoteOfShape(const host::ShapeNode& shape,
                        const std::function<void(int, const std::string&)>& fn);

// Calls fn(shape, out) for every shape, in runs of shapes on several
// threads, and returns what the calls appended to `out`, in the order of
// `shapes`. fn may read the shapes' cells (FormulaView, Name) and nothing
// shared besides; the first exception a call throws comes to the caller.
std::string InShapeRuns(const std::vector<host::ShapeNode*>& shapes,
                        const std::function<void(const host::ShapeNode&, std::string&)>& fn);

// "Page-1" style description of a shape for messages: name and ID.
std::string Describe(host::ShapeNode& shape);

// Takes the lock of a drawing a command writes, waiting as long as --wait
// SECONDS says (default 5); throws Failure naming the holder, or, before any
// lock is taken, naming what makes the file no drawing (see
// host::Package::CheckFile).
std::unique_ptr<host::DrawingLock> LockDrawing(const std::string& path, const ParsedArgs& args);

// A whole file's bytes ("-" is standard input); throws Failure naming the
// file. A regular file is mapped, as it stood when opened (nothing copied,
// no memory of our own to fault in); should it shrink while mapped, the
// command stops with a message instead of reading past its end. Anything
// else is read in large blocks into a buffer that is never zero-filled.
class FileBytes {
  public:
    explicit FileBytes(const std::string& path);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    std::string_view View() const { return {m_mapped ? m_mapped : m_data.get(), m_size}; }

  private:
    void Read(int fd, const std::string& path, std::size_t guess);

    const char* m_mapped = nullptr;
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
};

// The same, as a string.
std::string ReadFileText(const std::string& path);

}  // namespace cli

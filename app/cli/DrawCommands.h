#pragma once

// What only jotlet-draw links: pictures of pages and HTML of rich text, which
// take the Qt GUI libraries. jotlet loads none of them; it hands the commands
// that draw (render, export --format html|pdf) to jotlet-draw, the same command
// line with those libraries, installed beside the private libraries.

#include <string>
#include <vector>

namespace host {
class HostDocument;
}

namespace cli {

class ReportOutput;

inline constexpr const char* kDrawHelperName = "jotlet-draw";

// The render command: draws a page in jotlet-draw, and in jotlet runs
// jotlet-draw for it.
int RunRender(const std::vector<std::string>& args);

// The reports that draw the pages: "html" (each page's picture with
// numbered markers at the shapes with notes, linked both ways with the notes,
// which keep their formatting) or "pdf" (the same as a printed handout), of
// the pages PagesFor(page) gives, written to `out` a page at a time (the
// caller finishes it); null in jotlet.
extern void (*const g_drawnReport)(host::HostDocument& doc, const std::string& page,
                                   const std::string& format, ReportOutput& out);

// Replaces this process with jotlet-draw running the command with these
// arguments, so its output, messages and exit code are the command's. Throws
// Failure when jotlet-draw cannot be started.
[[noreturn]] void RunInDrawHelper(const char* command, const std::vector<std::string>& args);

}  // namespace cli

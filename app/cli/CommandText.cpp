// jotlet text FILE: the plain text of an RTF file, without a drawing.

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "CliCommon.h"
#include "CliRtf.h"

namespace cli {

namespace {

int Run(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {}, {}, 1);
    if (a.positional.size() != 1) {
        throw UsageError("text takes one RTF file (- for standard input)");
    }
    const std::string& path = a.positional[0];
    const FileBytes file(path);
    const std::string_view bytes = file.View();
    RequireRtf(bytes, path);
    // The text is written as it is read; what could be read is printed even
    // when the rest could not.
    char last = '\0';
    std::optional<Failure> failure;
    try {
        WriteRtfPlainText(bytes, path, stdout, last);
    } catch (const Failure& e) {
        failure = e;
    }
    if (::isatty(STDOUT_FILENO) && last != '\n') {
        std::fputc('\n', stdout);
    }
    if (failure) {
        throw *failure;
    }
    return 0;
}

}  // namespace

extern const Command kTextCommand = {
    "text", "print the plain text of an RTF file",
    "Usage: jotlet text FILE\n"
    "\n"
    "Prints the plain text of the RTF document in FILE (- for standard input),\n"
    "as get prints an RTF note: UTF-8, paragraphs and line breaks as line ends,\n"
    "tabs and table cells as tabs, list markers before their paragraphs,\n"
    "footnotes after the text; pictures and hidden text give nothing. Nothing\n"
    "the document names (linked files, fields, objects) is opened. A damaged\n"
    "document gives what could be read and a warning; a document that cannot\n"
    "be read whole exits 1 after printing the rest.\n",
    Run};

}  // namespace cli

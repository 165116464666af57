// jotlet text FILE: the plain text of an RTF file, without a drawing.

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
    // The text ends with a line end, as every line a program prints does.
    if (last != '\n' && last != '\0') {
        std::fputc('\n', stdout);
    }
    if (failure) {
        throw *failure;
    }
    return 0;
}

}  // namespace

extern const Command kTextCommand = {
    "text",
    "print the plain text of an RTF file",
    "Usage: jotlet text FILE\n"
    "\n"
    "Prints the plain text of the RTF document in FILE (- for standard input),\n"
    "as get prints an RTF note: UTF-8, paragraphs and line breaks as line ends\n"
    "(the last line ends with one too), tabs and table cells as tabs, list\n"
    "markers before their paragraphs, footnotes after the text; pictures and\n"
    "hidden text give nothing. Nothing the document names (linked files,\n"
    "fields, objects) is opened. A damaged document gives what could be read\n"
    "and a warning; a document that cannot be read whole exits 1 after\n"
    "printing the rest.\n",
    Run,
    1,
    "*.rtf"};

}  // namespace cli

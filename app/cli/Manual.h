#pragma once

// The manual page and the shell completion of `jotlet`, made from the same
// texts as its --help, so that they never disagree.

#include <string>
#include <vector>

#include "CliCommon.h"

namespace cli {

// The text --help prints before the list of commands.
extern const char* const kOverview;

// The names of the drawings the programs open: "*.vsdx", ...
std::vector<std::string> DrawingGlobs();

// The manual page in roff, for man(1).
std::string ManualPage(const std::vector<Command>& commands, const std::string& version);

// A bash completion script: the commands; for each the options its help
// names and their values; the file a command's first operand names (files
// matching `drawingGlobs`, or the command's fileGlob).
std::string BashCompletion(const std::vector<Command>& commands,
                           const std::vector<std::string>& drawingGlobs);

// An option that takes a value, as a help text shows it: a list of choices
// ("--format md|csv"), a file ("--file PATH", "--out OUT.png|OUT.svg": the
// globs "*.png", "*.svg"), or something else (a page, a number).
struct OptionValue {
    std::string option;
    std::vector<std::string> choices;
    std::vector<std::string> globs;
    bool files = false;
};
std::vector<OptionValue> OptionValuesIn(const std::string& usage);

// The options ("--page", ...) a help text names, in order of appearance, once each.
std::vector<std::string> OptionsNamedIn(const std::string& usage);

// Escapes text for roff: backslashes, hyphens and lines that start with a
// control character.
std::string RoffEscape(const std::string& text);

}  // namespace cli

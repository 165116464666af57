#pragma once

// The manual page and the shell completion of `jotlet`, made from the same
// texts as its --help, so that they never disagree.

#include <string>
#include <vector>

#include "CliCommon.h"

namespace cli {

// The text --help prints before the list of commands.
extern const char* const kOverview;

// The manual page in roff, for man(1).
std::string ManualPage(const std::vector<Command>& commands, const std::string& version);

// A bash completion script: the commands, and for each the options its help names.
std::string BashCompletion(const std::vector<Command>& commands);

// The options ("--page", ...) a help text names, in order of appearance, once each.
std::vector<std::string> OptionsNamedIn(const std::string& usage);

// Escapes text for roff: backslashes, hyphens and lines that start with a
// control character.
std::string RoffEscape(const std::string& text);

}  // namespace cli

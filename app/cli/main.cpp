// jotlet: the notes of a drawing from the command line.
//
// Exit codes: 0 success, 1 failure (the message is on stderr), 2 a mistake in
// the command line.

#include <cstdio>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "Manual.h"

namespace cli {

// One line per subcommand; each lives in its own Command*.cpp.
extern const Command kListCommand, kGetCommand, kSetCommand, kSearchCommand, kExportCommand;
extern const Command kRenderCommand, kTextCommand;

const std::vector<Command>& Commands() {
    static const std::vector<Command> table = {
        kListCommand,   kGetCommand,    kSetCommand,  kSearchCommand,
        kExportCommand, kRenderCommand, kTextCommand,
    };
    return table;
}

}  // namespace cli

namespace {

void PrintHelp(std::FILE* to) {
    std::fprintf(to,
                 "Usage: jotlet COMMAND [ARGUMENTS]\n"
                 "\n"
                 "%s"
                 "\n"
                 "Commands:\n",
                 cli::kOverview);
    for (const cli::Command& c : cli::Commands()) {
        std::fprintf(to, "  %-8s %s\n", c.name, c.summary);
    }
    std::fprintf(to,
                 "\nRun 'jotlet COMMAND --help' for the arguments of a command,\n"
                 "'jotlet --version' for the version.\n"
                 "After '--', a command's FILE and its other arguments are taken as they\n"
                 "are, also when they start with '-' (jotlet list -- -name.vsdx); its\n"
                 "options go before '--' or after those arguments.\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintHelp(stderr);
        return 2;
    }
    if (args[0] == "--version") {
        std::printf("jotlet %s\n", JOTLET_VERSION);
        return 0;
    }
    // The manual page and the completion script, written at build time from
    // the texts --help prints.
    if (args[0] == "--manual-page") {
        std::fputs(cli::ManualPage(cli::Commands(), JOTLET_VERSION).c_str(), stdout);
        return 0;
    }
    if (args[0] == "--bash-completion") {
        std::fputs(cli::BashCompletion(cli::Commands(), cli::DrawingGlobs()).c_str(), stdout);
        return 0;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        if (args.size() > 1 && args[0] == "help") {
            args = {args[1], "--help"};
        } else {
            PrintHelp(stdout);
            return 0;
        }
    }
    const cli::Command* command = nullptr;
    for (const cli::Command& c : cli::Commands()) {
        if (args[0] == c.name) {
            command = &c;
        }
    }
    if (!command) {
        std::fprintf(stderr, "jotlet: unknown command '%s'\n\n", args[0].c_str());
        PrintHelp(stderr);
        return 2;
    }
    return cli::RunCommand(*command, std::vector<std::string>(args.begin() + 1, args.end()));
}

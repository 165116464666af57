#include "Manual.h"

#include <cctype>
#include <sstream>

namespace cli {

const char* const kOverview =
    "Reads and writes the notes Jotlet keeps on the shapes of a .vsdx drawing.\n";

std::string RoffEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

std::vector<std::string> OptionsNamedIn(const std::string& usage) {
    std::vector<std::string> options;
    for (std::size_t i = 0; i + 2 < usage.size(); ++i) {
        const bool starts = usage.compare(i, 2, "--") == 0 &&
                            (i == 0 || !(std::isalnum(static_cast<unsigned char>(usage[i - 1])) ||
                                         usage[i - 1] == '-')) &&
                            std::islower(static_cast<unsigned char>(usage[i + 2]));
        if (!starts) {
            continue;
        }
        std::size_t end = i + 2;
        while (end < usage.size() &&
               (std::isalnum(static_cast<unsigned char>(usage[end])) || usage[end] == '-')) {
            ++end;
        }
        const std::string option = usage.substr(i, end - i);
        bool seen = false;
        for (const std::string& o : options) {
            seen |= o == option;
        }
        if (!seen) {
            options.push_back(option);
        }
        i = end;
    }
    return options;
}

std::string ManualPage(const std::vector<Command>& commands, const std::string& version) {
    std::ostringstream man;
    man << ".TH JOTLET 1 \"\" \"jotlet " << RoffEscape(version) << "\" \"User Commands\"\n"
        << ".SH NAME\n"
        << "jotlet \\- read and write the notes of the shapes of .vsdx drawings\n"
        << ".SH SYNOPSIS\n"
        << ".B jotlet\n.I COMMAND\n[\\fIARGUMENTS\\fR]\n"
        << ".br\n.B jotlet\n\\fICOMMAND\\fR \\fB\\-\\-help\\fR\n"
        << ".br\n.B jotlet\n\\fB\\-\\-version\\fR\n"
        << ".SH DESCRIPTION\n"
        << RoffEscape(kOverview)
        << "Each shape of a drawing holds up to three notes, in the cells User.JotNote1,\n"
           "User.JotNote2 and User.JotNote3, the same cells the notes pane of jotlet\\-host "
           "edits.\n"
        << ".SH COMMANDS\n";
    for (const Command& c : commands) {
        man << ".SS " << RoffEscape(c.name) << "\n"
            << RoffEscape(c.summary) << ".\n"
            << ".PP\n.nf\n"
            << RoffEscape(c.usage) << ".fi\n";
    }
    man << ".SH EXIT STATUS\n"
        << ".TP\n.B 0\nsuccess\n"
        << ".TP\n.B 1\na failure; the message is on standard error\n"
        << ".TP\n.B 2\na mistake in the command line\n"
        << ".SH SEE ALSO\n.BR jotlet\\-host (1)\n";
    return man.str();
}

std::string BashCompletion(const std::vector<Command>& commands) {
    std::ostringstream sh;
    sh << "# bash completion for jotlet\n"
       << "_jotlet() {\n"
       << "    local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
       << "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
       << "        COMPREPLY=($(compgen -W \"";
    for (const Command& c : commands) {
        sh << c.name << ' ';
    }
    sh << "help --help --version\" -- \"$cur\"))\n"
       << "        return\n"
       << "    fi\n"
       << "    local options=\"--help\"\n"
       << "    case \"${COMP_WORDS[1]}\" in\n";
    for (const Command& c : commands) {
        sh << "        " << c.name << ") options=\"";
        for (const std::string& o : OptionsNamedIn(c.usage)) {
            sh << o << ' ';
        }
        sh << "--help\" ;;\n";
    }
    sh << "    esac\n"
       << "    if [[ \"$cur\" == -* ]]; then\n"
       << "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
       << "    else\n"
       << "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
       << "    fi\n"
       << "}\n"
       << "complete -o filenames -F _jotlet jotlet\n";
    return sh.str();
}

}  // namespace cli

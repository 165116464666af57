/*
 * Builds the roff manual page and the bash completion script of jotlet as strings, both from the
 * list of commands passed in. OptionsNamedIn scans a command's usage text for option names, and
 * OptionValuesIn starts from its result and reads the word shown after each one; BashCompletion
 * turns both into shell code. ManualPage splits the same usage text at its first blank line into
 * synopsis and prose. No state is kept between calls, so the wording and layout of a usage text
 * decide what the page shows and what the shell offers.
 */
#include "Manual.h"

#include <cctype>
#include <sstream>

namespace cli {

// Ends with a line end because ManualPage writes its next sentence directly after it.
const char* const kOverview =
    "Reads and writes the notes Jotlet keeps on the shapes of a .vsdx drawing.\n";

// The macro is one string of patterns separated by white space. Reading words skips runs of
// blanks, so no empty pattern comes out; a blank string gives an empty list, which FileCompletion
// takes to mean all files.
std::vector<std::string> DrawingGlobs() {
    std::vector<std::string> globs;
    std::istringstream words(JOTLET_DRAWING_GLOBS);
    for (std::string w; words >> w;) {
        globs.push_back(w);
    }
    return globs;
}

// Meant for plain text, not for finished roff, whose requests would lose their leading dots. The
// text is taken to begin a line, so a version starting with a dot gets the mark even in mid-line,
// where it prints nothing.
std::string RoffEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool lineStart = true;
    for (char c : text) {
        // A dot or apostrophe in the first column would make roff read the line as a request. The
        // zero-width \& takes that column instead: ".5 in" becomes "\&.5 in".
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // A bare hyphen may be set as a typographic one; \- keeps option names fit to search
            // for and copy.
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
    // Adding 2 to i, rather than taking 2 from the size, avoids wrapping round on a text of one
    // character or none, and keeps usage[i + 2] in range.
    for (std::size_t i = 0; i + 2 < usage.size(); ++i) {
        // Two hyphens count only before a lower-case letter and not after a letter, digit or
        // hyphen, so "a--b", a row of hyphens and a lone "--" are passed over.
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
        // The loop steps past usage[end] as well. That character is neither letter, digit nor
        // hyphen, so it cannot begin another option.
        i = end;
    }
    return options;
}

namespace {

// Empty parts are kept: "a\n" split at line ends gives "a" and "", and an empty text gives one
// empty part. Callers skip the empty ones themselves.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With <=, a separator at the very end still yields its empty last part. When no separator is
    // left, start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find(by, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The paragraphs of a help text (separated by blank lines), each ending
// with a line end.
std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    for (const std::string& line : Split(text, '\n')) {
        // Further blank lines in a row find current already empty, so no empty paragraph is
        // stored.
        if (line.empty()) {
            if (!current.empty()) {
                out.push_back(current);
            }
            current.clear();
        } else {
            current += line + '\n';
        }
    }
    if (!current.empty()) {
        out.push_back(current);
    }
    return out;
}

}  // namespace

// The literals are roff already, with their hyphens escaped by hand; text from outside goes
// through RoffEscape. Each piece has to end with a line end, since a request such as .PP counts
// only at the start of a line.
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
        man << ".SS " << RoffEscape(c.name) << "\n" << RoffEscape(c.summary) << ".\n";
        // The usage lines as they are, without "Usage: " (the page indents
        // them); the text after them filled to the reader's width.
        const std::string usage = c.usage;
        // The first blank line ends the synopsis. For "Usage: a\n\nText", blank is 8: the synopsis
        // takes 9 characters, with its line end, and the prose starts at 10.
        const std::size_t blank = usage.find("\n\n");
        const std::string synopsis =
            usage.substr(0, blank == std::string::npos ? usage.size() : blank + 1);
        const std::string prefix = "Usage: ";
        // .nf keeps the usage lines unfilled until .fi; without the .fi, the prose after them
        // would stay unfilled too.
        man << ".PP\n.nf\n";
        for (const std::string& line : Split(synopsis, '\n')) {
            if (line.empty()) {
                continue;
            }
            std::string shown = line;
            // Continuation lines are expected to be aligned under the first with as many spaces as
            // "Usage: " has characters, seven. Taking off either keeps the lines aligned with each
            // other; a line indented less is left as it is.
            if (shown.compare(0, prefix.size(), prefix) == 0 ||
                shown.compare(0, prefix.size(), std::string(prefix.size(), ' ')) == 0) {
                shown.erase(0, prefix.size());
            }
            man << RoffEscape(shown) << "\n";
        }
        man << ".fi\n";
        if (blank != std::string::npos) {
            for (const std::string& paragraph : Paragraphs(usage.substr(blank + 2))) {
                man << ".PP\n" << RoffEscape(paragraph);
            }
        }
    }
    man << ".SH EXIT STATUS\n"
        << ".TP\n.B 0\nsuccess\n"
        << ".TP\n.B 1\na failure; the message is on standard error\n"
        << ".TP\n.B 2\na mistake in the command line\n"
        << ".PP\n"
        << ".B search\nexits as grep does: 0 when a line matches, 1 when none does, 2 on a "
           "failure or a mistake in the command line.\n"
        << ".SH ENVIRONMENT\n"
        << ".TP\n.B QT_QPA_PLATFORM\n"
           "The commands that draw (render, export \\-\\-format html|pdf) need no display "
           "and use the platform \\fBoffscreen\\fR unless this names another.\n"
        << ".SH SEE ALSO\n.BR jotlet\\-host (1)\n";
    return man.str();
}

namespace {

// "*.vsdx" as bash matches it whatever the case of its letters: "*.[vV][sS]...".
std::string AnyCase(const std::string& glob) {
    std::string out;
    for (char c : glob) {
        // The character functions accept no negative values, which a plain char can hold for a
        // byte outside ASCII.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// The shell words that complete file names matching the globs (all files when
// there is none), one name a line so that names with spaces stay whole.
std::string FileCompletion(const std::vector<std::string>& globs) {
    if (globs.empty()) {
        return "_jotlet_files";
    }
    std::string words = "_jotlet_files";
    for (const std::string& g : globs) {
        // The single quotes stop the shell from expanding the pattern before _jotlet_files
        // receives it: "*.png" is passed as '*.[pP][nN][gG]'.
        words += " '" + AnyCase(g) + "'";
    }
    return words;
}

}  // namespace

// Only what follows its name tells an option with a value from a flag: a space and then a letter,
// at some place in the text. An option with no such place gets no entry.
std::vector<OptionValue> OptionValuesIn(const std::string& usage) {
    std::vector<OptionValue> values;
    for (const std::string& option : OptionsNamedIn(usage)) {
        // The word after the option where the help shows it with its value:
        // "--format md|csv", "--out OUT.png|OUT.pdf", "--page PAGE".
        const std::string shown = option + ' ';
        // The space at the end of shown keeps "--out" from matching inside "--output". A place
        // where no letter follows, as in "--page --out", is passed over for the next.
        std::size_t at = usage.find(shown);
        while (at != std::string::npos && at + shown.size() < usage.size() &&
               !(std::isupper(static_cast<unsigned char>(usage[at + shown.size()])) ||
                 std::islower(static_cast<unsigned char>(usage[at + shown.size()])))) {
            at = usage.find(shown, at + 1);
        }
        if (at == std::string::npos) {
            continue;
        }
        // "[--page PAGE]" gives PAGE, without the bracket. The word has at least one character,
        // since the search stopped at a letter, so word[0] below is valid.
        std::size_t end = at + shown.size();
        while (end < usage.size() && usage[end] != ' ' && usage[end] != ']' && usage[end] != ')' &&
               usage[end] != '\n' && usage[end] != ',') {
            ++end;
        }
        const std::string word = usage.substr(at + shown.size(), end - at - shown.size());
        OptionValue value{option, {}, {}, false};
        // The case of the first letter tells literal choices, offered as they stand, from
        // placeholders, which only say what kind of value is wanted.
        if (std::islower(static_cast<unsigned char>(word[0]))) {
            value.choices = Split(word, '|');
        } else {
            const std::vector<std::string> names = Split(word, '|');
            for (const std::string& name : names) {
                // "OUT.png|OUT.svg" gives "*.png" and "*.svg". PATH or FILE sets files without a
                // glob, which completes all files; PAGE sets neither, so nothing is offered.
                const std::size_t dot = name.find('.');
                if (dot != std::string::npos) {
                    value.globs.push_back('*' + name.substr(dot));
                    value.files = true;
                } else if (name == "PATH" || name == "FILE") {
                    value.files = true;
                }
            }
        }
        values.push_back(value);
    }
    return values;
}

// Names, options and choices are written into the script as they stand and compgen -W splits them
// at blanks, so each must be a single plain word.
std::string BashCompletion(const std::vector<Command>& commands,
                           const std::vector<std::string>& drawingGlobs) {
    std::ostringstream sh;
    // Backslashes are doubled once more for C++: the shell sees ${cur//\\/}, which removes each
    // backslash. With -X, a pattern after "!" drops the names that do not match it; folders are
    // added apart, so that one can go down into them.
    sh << "# bash completion for jotlet\n"
       << "# Completes file names matching the patterns given (all files when none),\n"
       << "# and folders, one name a line, so names with spaces stay whole.\n"
       << "_jotlet_files() {\n"
       << "    local IFS=$'\\n' pattern\n"
       << "    compopt -o filenames 2>/dev/null\n"
       << "    if [ $# -eq 0 ]; then\n"
       << "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
       << "        return\n"
       << "    fi\n"
       << "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
       << "    for pattern in \"$@\"; do\n"
       << "        COMPREPLY+=($(compgen -f -X \"!$pattern\" -- \"$cur\"))\n"
       << "    done\n"
       << "}\n"
       << "_jotlet() {\n"
       << "    local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
       << "    local prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
       << "    COMPREPLY=()\n"
       << "    # A word being typed in quotes or with escaped spaces, as its file name.\n"
       << "    case \"$cur\" in\n"
       << "        \\\"*|\\'*) cur=\"${cur:1}\" ;;\n"
       << "        *) cur=\"${cur//\\\\/}\" ;;\n"
       << "    esac\n"
       << "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
       << "        COMPREPLY=($(compgen -W \"";
    for (const Command& c : commands) {
        sh << c.name << ' ';
    }
    sh << "help --help --version\" -- \"$cur\"))\n"
       << "        return\n"
       << "    fi\n"
       << "    local options=\"--help\" valued=\"\"\n"
       << "    case \"${COMP_WORDS[1]}\" in\n"
       << "        help)\n"
       << "            [ \"$COMP_CWORD\" -eq 2 ] && COMPREPLY=($(compgen -W \"";
    for (const Command& c : commands) {
        sh << c.name << ' ';
    }
    sh << "\" -- \"$cur\"))\n"
       << "            return ;;\n";
    for (const Command& c : commands) {
        const std::vector<OptionValue> values = OptionValuesIn(c.usage);
        sh << "        " << c.name << ")\n"
           << "            options=\"";
        for (const std::string& o : OptionsNamedIn(c.usage)) {
            sh << o << ' ';
        }
        sh << "--help\"\n"
           << "            valued=\"";
        // Each name ends up with a space on both sides, so the script's test for " $w " cannot
        // take "--out" for "--output".
        for (const OptionValue& v : values) {
            sh << ' ' << v.option;
        }
        sh << " \"\n";
        // The value of the option before the cursor: its choices, its files,
        // or nothing to offer (a page, a text, a number).
        sh << "            case \"$prev\" in\n";
        // Each branch returns, so a word in the place of a value is never completed as an operand
        // or an option.
        for (const OptionValue& v : values) {
            sh << "                " << v.option << ") ";
            if (!v.choices.empty()) {
                sh << "COMPREPLY=($(compgen -W \"";
                for (const std::string& choice : v.choices) {
                    sh << choice << ' ';
                }
                sh << "\" -- \"$cur\"))";
            } else if (v.files) {
                sh << FileCompletion(v.globs);
            } else {
                // COMPREPLY was emptied at the start of _jotlet, so doing nothing offers nothing.
                sh << ":";
            }
            sh << "; return ;;\n";
        }
        // In "jotlet export --format csv a.vsdx" with a new word begun, the cursor is at word 5.
        // If --format takes a value, i goes from 2 to 4, a.vsdx counts as an operand, and no file
        // is offered. A lone "-" is an operand too, as is each word after "--".
        sh << "            esac\n"
           << "            if [[ \"$cur\" != -* ]]; then\n"
           << "                # The first operand is the file; the others are no file names.\n"
           << "                local i=2 operands=0 ended=\"\"\n"
           << "                while [ \"$i\" -lt \"$COMP_CWORD\" ]; do\n"
           << "                    local w=\"${COMP_WORDS[i]}\"\n"
           << "                    if [ -z \"$ended\" ] && [ \"$w\" = \"--\" ]; then\n"
           << "                        ended=1\n"
           << "                    elif [ -z \"$ended\" ] && [[ \"$valued \" == *\" $w \"* ]]; "
              "then\n"
           << "                        i=$((i + 1))\n"
           << "                    elif [ -n \"$ended\" ] || [[ \"$w\" != -?* ]]; then\n"
           << "                        operands=$((operands + 1))\n"
           << "                    fi\n"
           << "                    i=$((i + 1))\n"
           << "                done\n"
           << "                [ \"$operands\" -eq 0 ] && "
           << FileCompletion(c.fileGlob != nullptr ? std::vector<std::string>{c.fileGlob}
                                                   : drawingGlobs)
           << "\n"
           << "                return\n"
           << "            fi ;;\n";
    }
    // Reached when the current word starts with a hyphen, or when the first word is no known
    // command; options then still holds only "--help".
    sh << "    esac\n"
       << "    if [[ \"$cur\" == -* ]]; then\n"
       << "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
       << "    fi\n"
       << "}\n"
       << "complete -F _jotlet jotlet\n";
    return sh.str();
}

}  // namespace cli

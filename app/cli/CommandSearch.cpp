// jotlet search FILE PATTERN: every note whose text holds PATTERN.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "CliCommon.h"

namespace cli {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Clean(std::string s) {
    for (char& c : s) {
        if (c == '\t' || c == '\r') {
            c = ' ';
        }
    }
    return s;
}

int Run(const std::vector<std::string>& args) {
    const ParsedArgs a = ParseArgs(args, {"--page"}, {"--ignore-case", "-i"});
    if (a.positional.size() != 2) {
        throw UsageError("search takes a drawing and a pattern");
    }
    const bool fold = a.Has("--ignore-case") || a.Has("-i");
    const std::string pattern = fold ? Lower(a.positional[1]) : a.positional[1];
    if (pattern.empty()) {
        throw UsageError("the pattern is empty");
    }
    auto app = host::HostApplication::Create();
    auto doc = OpenDrawing(*app, a.positional[0]);
    std::string out;
    std::size_t found = 0;
    ForEachNote(*doc, a.Value("--page"),
                [&](host::Page& page, host::ShapeNode& shape, int note, const std::string& stored) {
                    const std::string text = NotePlainText(stored);
                    std::size_t start = 0;
                    while (start <= text.size()) {
                        std::size_t end = text.find('\n', start);
                        if (end == std::string::npos) {
                            end = text.size();
                        }
                        const std::string line = text.substr(start, end - start);
                        if ((fold ? Lower(line) : line).find(pattern) != std::string::npos) {
                            out += Clean(page.Name()) + '\t' + std::to_string(shape.Id()) + '\t' +
                                   Clean(shape.Name()) + '\t' + std::to_string(note) + '\t' +
                                   Clean(line) + '\n';
                            ++found;
                        }
                        start = end + 1;
                    }
                });
    std::fwrite(out.data(), 1, out.size(), stdout);
    return found ? 0 : 1;
}

}  // namespace

extern const Command kSearchCommand = {
    "search", "list the note lines that contain a text",
    "Usage: jotlet search FILE PATTERN [-i | --ignore-case] [--page PAGE]\n"
    "\n"
    "Prints one line for every line of a note (RTF notes read as plain text) that\n"
    "contains PATTERN, with five tab-separated columns: the page name, the shape\n"
    "ID, the shape name, the note number and the matching line. Exits with 1 when\n"
    "nothing matches, as grep does. --page searches one page only.\n"
    "PAGE is a page name or a number from 1, counted as the page tabs of\n"
    "jotlet-host and render --page count: foreground pages first, then\n"
    "background pages.\n",
    Run};

}  // namespace cli

// jotlet search FILE PATTERN: every note whose text holds PATTERN.

#include <locale.h>

#include <cstdio>
#include <cwctype>
#include <string>

#include "CliCommon.h"
#include "base/Utf8.h"

namespace cli {

namespace {

// The text in lower case, for --ignore-case: every letter Unicode has a lower
// case for ("CAFÉ" and "café" match), not only ASCII. Bytes that are not
// well-formed UTF-8 are kept as they are. The C.UTF-8 locale is asked for the
// case mapping alone, so the program's own locale is left as it is; without
// it only ASCII letters are folded.
std::string Lower(const std::string& s) {
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t c = base::DecodeUtf8(s, i, len);
        if (len == 0) {
            out += s[i];
            ++i;
            continue;
        }
        if (utf8 != locale_t{}) {
            c = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
        }
        base::AppendUtf8(out, c);
        i += len;
    }
    return out;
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
    const ParsedArgs a = ParseArgs(args, {"--page"}, {"--ignore-case", "-i"}, 2);
    if (a.positional.size() != 2) {
        throw UsageError("search takes a drawing and a pattern");
    }
    const bool fold = a.Has("--ignore-case") || a.Has("-i");
    const std::string pattern = fold ? Lower(a.positional[1]) : a.positional[1];
    if (pattern.empty()) {
        throw UsageError("the pattern is empty");
    }
    auto app = host::HostApplication::Create();
    auto doc = OpenDrawingForNotes(*app, a.positional[0]);
    bool found = false;
    for (host::Page* page : PagesFor(doc->Model(), a.Value("--page"))) {
        const std::string pageName = Clean(page->Name());
        // The notes of runs of shapes are read and searched on several threads.
        const std::string out =
            InShapeRuns(page->AllShapes(), [&](const host::ShapeNode& shape, std::string& lines) {
                ForEachNoteOfShape(shape, [&](int note, const std::string& stored) {
                    const std::string text = NotePlainText(stored);
                    std::size_t start = 0;
                    while (start <= text.size()) {
                        std::size_t end = text.find('\n', start);
                        if (end == std::string::npos) {
                            end = text.size();
                        }
                        const std::string line = text.substr(start, end - start);
                        if ((fold ? Lower(line) : line).find(pattern) != std::string::npos) {
                            lines += pageName + '\t' + std::to_string(shape.Id()) + '\t' +
                                     Clean(shape.Name()) + '\t' + std::to_string(note) + '\t' +
                                     Clean(line) + '\n';
                        }
                        start = end + 1;
                    }
                });
            });
        std::fwrite(out.data(), 1, out.size(), stdout);
        found = found || !out.empty();
    }
    return found ? 0 : 1;
}

}  // namespace

extern const Command kSearchCommand = {
    "search", "list the note lines that contain a text",
    "Usage: jotlet search FILE PATTERN [-i | --ignore-case] [--page PAGE]\n"
    "\n"
    "Prints one line for every line of a note (RTF notes read as plain text) that\n"
    "contains PATTERN, with five tab-separated columns: the page name, the shape\n"
    "ID, the shape name, the note number and the matching line. -i ignores the\n"
    "case of every letter, accented and non-Latin ones too. As grep does, exits\n"
    "with 0 when a line matches, 1 when none does and 2 on an error (a drawing\n"
    "that cannot be read, a mistake in the command line). --page searches one\n"
    "page only.\n"
    "PAGE is a page name or a number from 1, counted as the page tabs of\n"
    "jotlet-host and render --page count: foreground pages first, then\n"
    "background pages.\n",
    Run, 2};

}  // namespace cli

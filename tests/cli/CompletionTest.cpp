// The bash completion of jotlet and jotlet-host, run by bash itself: the
// script the program prints is sourced, and its function is called with the
// words of a command line (COMP_WORDS, COMP_CWORD) as bash would.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RunJotlet.h"

using clitest::Quote;
using clitest::Slurp;

namespace {

struct Completion {
    int code = -1;
    std::vector<std::string> words;  // sorted
};

// Completes `words` (the last one being typed) in `folder` with the script
// `program --bash-completion` prints and its function `function`. What the
// function returns is not looked at, as bash does not look at it.
Completion Complete(const QTemporaryDir& dir, const std::string& program,
                    const std::string& function, const std::vector<std::string>& words) {
    const std::string root = dir.path().toStdString();
    const std::string script = root + "/" + function + ".bash";
    const std::string out = root + "/replies";
    std::string line =
        "cd " + Quote(root + "/files") + " && source " + Quote(script) + " && COMP_WORDS=(";
    for (const std::string& w : words) {
        line += Quote(w) + " ";
    }
    line += ") && COMP_CWORD=" + std::to_string(words.size() - 1) + "; " + function +
            "; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const std::string cmd = Quote(std::string(JOTLET_BUILD_DIR) + "/bin/" + program) +
                            " --bash-completion > " + Quote(script) + " && bash --norc -c " +
                            Quote(line) + " > " + Quote(out) + " 2>/dev/null";
    const int status = std::system(cmd.c_str());
    Completion c;
    c.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream replies(Slurp(out));
    for (std::string w; std::getline(replies, w);) {
        if (!w.empty()) {
            c.words.push_back(w);
        }
    }
    std::sort(c.words.begin(), c.words.end());
    return c;
}

QTemporaryDir& FolderOfFiles() {
    static QTemporaryDir dir;
    static const bool made = [] {
        const std::string files = dir.path().toStdString() + "/files";
        const std::string cmd = "mkdir -p " + Quote(files + "/sub dir") + " && cd " + Quote(files) +
                                " && touch 'my drawing.vsdx' OTHER.VSDX macros.vsdm plan.vstx "
                                "notes.txt note.rtf shot.png";
        return std::system(cmd.c_str()) == 0;
    }();
    EXPECT_TRUE(made);
    return dir;
}

using Words = std::vector<std::string>;

TEST(Completion, JotletOffersWhatEachWordCanBe) {
    const Words drawings = {"OTHER.VSDX", "macros.vsdm", "my drawing.vsdx", "plan.vstx", "sub dir"};
    const struct {
        Words line;
        Words expected;
    } cases[] = {
        {{"jotlet", "se"}, {"search", "set"}},
        {{"jotlet", "help", "ex"}, {"export"}},
        {{"jotlet", "list", ""}, drawings},
        {{"jotlet", "list", "my"}, {"my drawing.vsdx"}},
        // A name being typed in quotes or with an escaped space.
        {{"jotlet", "list", "\"my d"}, {"my drawing.vsdx"}},
        {{"jotlet", "list", "my\\ d"}, {"my drawing.vsdx"}},
        {{"jotlet", "list", "--a"}, {"--all"}},
        // The values of --format, not files.
        {{"jotlet", "export", "x.vsdx", "--format", ""}, {"csv", "html", "md", "pdf"}},
        {{"jotlet", "export", "x.vsdx", "--format", "p"}, {"pdf"}},
        {{"jotlet", "export", "x.vsdx", "--output", "no"}, {"note.rtf", "notes.txt"}},
        // The operands after the drawing are no files; an option's value is no operand.
        {{"jotlet", "get", "x.vsdx", ""}, {}},
        {{"jotlet", "get", "--page", "2", "m"}, {"macros.vsdm", "my drawing.vsdx"}},
        {{"jotlet", "get", "x.vsdx", "1", "1", "--page", ""}, {}},
        {{"jotlet", "render", "x.vsdx", "--out", ""}, {"shot.png", "sub dir"}},
        {{"jotlet", "set", "x.vsdx", "1", "1", "--rtf-file", "note"}, {"note.rtf", "notes.txt"}},
        {{"jotlet", "text", ""}, {"note.rtf", "sub dir"}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& w : c.line) {
            shown += "[" + w + "]";
        }
        SCOPED_TRACE(shown);
        const Completion got = Complete(FolderOfFiles(), "jotlet", "_jotlet", c.line);
        EXPECT_EQ(got.code, 0);
        EXPECT_EQ(got.words, c.expected);
    }
}

TEST(Completion, JotletHostOffersItsOptionsAndDrawings) {
    const struct {
        Words line;
        Words expected;
    } cases[] = {
        {{"jotlet-host", ""},
         {"OTHER.VSDX", "macros.vsdm", "my drawing.vsdx", "plan.vstx", "sub dir"}},
        {{"jotlet-host", "--add"}, {"--addin"}},
        {{"jotlet-host", "--addin", ""}, {}},
        {{"jotlet-host", "--screenshot", ""}, {"shot.png", "sub dir"}},
        {{"jotlet-host", "--screenshot", "s.png", "my"}, {"my drawing.vsdx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.back());
        const Completion got = Complete(FolderOfFiles(), "jotlet-host", "_jotlet_host", c.line);
        EXPECT_EQ(got.code, 0);
        EXPECT_EQ(got.words, c.expected);
    }
}

}  // namespace

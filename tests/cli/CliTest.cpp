// The jotlet program as a script uses it: output, exit codes, messages.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rtf/core/RtfToText.h"
#include "rtf/core/SevenBitRtf.h"

#include "RunJotlet.h"
#include "TestDrawing.h"

using clitest::Jotlet;
using clitest::Printed;
using clitest::Quote;
using clitest::Result;
using clitest::Slurp;

// Asking for help succeeds with 0, both on its own and after a command. A missing or unknown
// command is a mistake in the command line and gives 2.
TEST(Cli, HelpListsTheCommands) {
    QTemporaryDir dir;
    const Result r = Jotlet(dir, {"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* c : {"list", "get", "set"}) {
        // The two leading spaces tie the match to an indented entry of the command list, so that a
        // word such as "set" in running text does not count.
        EXPECT_NE(r.out.find(std::string("  ") + c), std::string::npos) << c;
    }
    EXPECT_EQ(Jotlet(dir, {}).code, 2);
    EXPECT_EQ(Jotlet(dir, {"frobnicate"}).code, 2);
    EXPECT_EQ(Jotlet(dir, {"set", "--help"}).code, 0);
}

// set then get gives back exactly the text; list shows which notes hold text.
TEST(Cli, SetGetListRoundTrip) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    // The text ends with a line end of its own, so get has nothing to add and the output can be
    // compared exactly. Quotes, a second line and characters of two and three bytes are the parts
    // most easily damaged on the way.
    const std::string text = "Say \"hi\"\nsecond line \xC3\xA9\xE2\x82\xAC\n";
    const std::string noteFile = dir.path().toStdString() + "/note.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before jotlet reads it.
    std::ofstream(noteFile, std::ios::binary) << text;

    Result r = Jotlet(dir, {"set", file, "Process", "2", "--page", "Flow 1", "--file", noteFile});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Jotlet(dir, {"get", file, "Process", "2", "--page", "Flow 1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, text);
    // Note 1 was not written, but the shape already holds note 2, so get prints nothing and
    // succeeds. A shape without any notes is an error instead, as the failure cases further down
    // show.
    r = Jotlet(dir, {"get", file, "Process", "1", "--page", "Flow 1"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    // Here the shape is named by its ID and the page by its number. Process on Flow 1 has ID 1, so
    // this note joins the one set by name, and list shows both as 2,3.
    r = Jotlet(dir, {"set", file, "1", "3", "--page", "1", "--text", "by id"});
    ASSERT_EQ(r.code, 0) << r.err;
    r = Jotlet(dir, {"list", file});
    EXPECT_EQ(r.code, 0);
    // Page 1 is the first page tab, Flow 1 (pages.xml lists the background page first).
    EXPECT_NE(r.out.find("Flow 1\t1\tProcess\t2,3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t1\t"), std::string::npos);
}

// A drawing nobody wrote notes in: list shows nothing, list --all every shape
// (page, ID, name, "-"), and an ID it gives is one set takes.
TEST(Cli, ListAllShowsTheShapesWithoutNotes) {
    QTemporaryDir dir;
    const std::string file = testcommon::CopyTestDrawing(dir, "pyvsdx__test10_nested_shapes.vsdx");
    Result r = Jotlet(dir, {"list", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = Jotlet(dir, {"list", file, "--all"});
    ASSERT_EQ(r.code, 0) << r.err;
    // rfind with start position 0 can match at the beginning only, so it tests for a prefix.
    ASSERT_EQ(r.out.rfind("Page-1\t", 0), 0u) << r.out;
    const std::string first = r.out.substr(0, r.out.find('\n') + 1);
    // "Page-1" and its tab take 7 characters, so the ID runs from offset 7 up to the next tab.
    const std::string id = first.substr(7, first.find('\t', 7) - 7);
    // A shape without a name of its own is listed as "Sheet." and its ID, and the dash stands
    // where the note numbers would be.
    EXPECT_EQ(first, "Page-1\t" + id + "\tSheet." + id + "\t-\n");
    const std::size_t shapes =
        static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
    EXPECT_GT(shapes, 1u);

    ASSERT_EQ(Jotlet(dir, {"set", file, id, "2", "--text", "now noted"}).code, 0);
    EXPECT_EQ(Jotlet(dir, {"list", file}).out, "Page-1\t" + id + "\tSheet." + id + "\t2\n");
    r = Jotlet(dir, {"list", file, "--all"});
    // The number of rows has to stay the same after the note is written: the shape's row changes
    // from a dash to 2, and no second row appears for it.
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')), shapes);
    EXPECT_NE(r.out.find("\t" + id + "\tSheet." + id + "\t2\n"), std::string::npos) << r.out;
}

TEST(Cli, FailuresGoToStderrWithExitCodes) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    // Compared with the file again after the last case, so a refused command that still touched
    // the drawing is noticed.
    const std::string before = Slurp(file);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::string junk = dir.path().toStdString() + "/junk.vsdx";
    std::ofstream(junk) << "not a drawing";
    // Page-3 holds two shapes named Start/End (IDs 1 and 15); ID 1 is on two pages.
    const std::string twins =
        testcommon::CopyTestDrawing(dir, "aspose__Working-Shapes__Drawing1.vsdx");
    // Other names of the drawing itself, which no report or picture may replace.
    const std::string htmlLink = dir.path().toStdString() + "/report.html";
    const std::string svgLink = dir.path().toStdString() + "/page.svg";
    // The links end in the extensions that the html and svg cases below ask for. What gives them
    // away is the file they lead to, so comparing path names would not be enough to refuse them.
    std::filesystem::create_symlink(file, htmlLink);
    std::filesystem::create_symlink(file, svgLink);
    // Code 2 goes with a mistake in the command line, and 1 with a well-formed command that the
    // files at hand cannot satisfy. Note number 4 therefore gives 2, because there is no such note
    // in any drawing, while an unknown shape gives 1. Where a name or an ID fits several shapes,
    // the message has to say which further detail settles it.
    const std::vector<Case> cases = {
        {{"export", file, "--output", file}, 2, "is the drawing itself"},
        {{"export", file, "--format", "html", "--output", htmlLink}, 2, "is the drawing itself"},
        {{"render", file, "--out", svgLink}, 2, "is the drawing itself"},
        {{"get", twins, "Start/End", "1", "--page", "Page-3"}, 1, "name the shape by its ID"},
        {{"get", twins, "Start/End", "1"}, 1, "name the shape by its ID"},
        {{"get", twins, "1", "1"}, 1, "name the page with --page"},
        {{"get", file, "Process", "4"}, 2, "1, 2 or 3"},
        {{"get", file, "NoSuchShape", "1"}, 1, "no shape NoSuchShape"},
        {{"set", file, "999", "1", "--text", "x"},
         1,
         "no shape 999 ('jotlet list --all' lists the shapes)"},
        {{"get", file, "2", "1"}, 1, "name the page with --page"},
        {{"get", file, "Process", "1", "--page", "Flow 1"}, 1, "has no notes"},
        {{"set", file, "Process", "1", "--page", "Flow 1"}, 2, "--text"},
        {{"set", file, "Process", "1", "--bogus", "x"}, 2, "unknown option"},
        {{"list", junk}, 1, "not a ZIP package"},
        {{"export", file, "--format", "md", "--output", dir.path().toStdString() + "/none/x.md"},
         1,
         "cannot write the report: No such file or directory"},
        {{"list", "-"}, 2, "cannot be read from standard input"},
        {{"set", "-", "1", "1", "--text", "x"}, 2, "cannot be read from standard input"},
        {{"set", junk, "1", "1", "--text", "x"}, 1, junk},
        {{"set", file, "Process", "1", "--page", "Flow 1", "--text", std::string("bad\x01")},
         1,
         "cannot store"},
    };
    for (const Case& c : cases) {
        const Result r = Jotlet(dir, c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Standard output stays empty on failure, so a script that captures it does not take a
        // message for a note.
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Slurp(file), before);
}

// search answers as grep does: 0 a line matched, 1 none did, 2 it could not
// tell (a drawing that cannot be read, a mistake in the command line).
TEST(Cli, SearchExitsAsGrepDoes) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    // The word is stored on Flow 1 alone. That makes the search on Flow 2 a plain miss with code
    // 1, whereas a page that does not exist gives 2.
    ASSERT_EQ(
        Jotlet(dir, {"set", file, "Process", "2", "--page", "Flow 1", "--text", "valve"}).code, 0);
    const std::string junk = dir.path().toStdString() + "/junk.vsdx";
    std::ofstream(junk) << "not a drawing";
    // An empty message is found at the start of any text, so the rows that have one check the exit
    // code alone.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"search", file, "valve"}, 0, ""},
        {{"search", file, "pump"}, 1, ""},
        {{"search", file, "valve", "--page", "Flow 2"}, 1, ""},
        {{"search", dir.path().toStdString() + "/missing.vsdx", "valve"}, 2, "missing.vsdx"},
        {{"search", junk, "valve"}, 2, "not a ZIP package"},
        {{"search", file, "valve", "--page", "Nowhere"}, 2, "Nowhere"},
        {{"search", file}, 2, "a drawing and a pattern"},
        {{"search", file, "valve", "--bogus"}, 2, "unknown option"},
    };
    for (const auto& c : cases) {
        const Result r = Jotlet(dir, c.args);
        EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// get and text print text that ends with one line end, added only where the
// note has none; get --rtf prints the stored RTF byte for byte.
TEST(Cli, PrintedTextEndsWithOneLineEnd) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    const std::string rtfPath = dir.path().toStdString() + "/note.rtf";
    const std::string rtfText = "{\\rtf1\\ansi one\\par two}";
    // Binary mode matters because the last case below compares the stored RTF with these bytes
    // exactly.
    std::ofstream(rtfPath, std::ios::binary) << rtfText;
    // A note nobody wrote prints nothing at all.
    ASSERT_EQ(Jotlet(dir, {"set", file, "Process", "1", "--page", "Flow 1", "--text", "x"}).code,
              0);
    // Note 1 was written just before so that the shape has notes. Without it, get would report an
    // error instead of printing nothing.
    const Result empty = Jotlet(dir, {"get", file, "Process", "2", "--page", "Flow 1"});
    EXPECT_EQ(empty.code, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
    // The rows run in order on one drawing and write note 1 more than once, so each stores its
    // text before it prints. The same RTF gives "one", "two" and an added line end as text, but no
    // added line end with --rtf, where the output has to be the stored bytes.
    const struct {
        const char* note;
        std::vector<std::string> store;
        std::vector<std::string> print;
        std::string printed;
    } cases[] = {
        {"1", {"--text", "no line end"}, {}, "no line end\n"},
        {"2", {"--text", "its own line end\n"}, {}, "its own line end\n"},
        {"3", {"--text", "two\n\n"}, {}, "two\n\n"},
        {"1", {"--rtf-file", rtfPath}, {}, "one\ntwo\n"},
        {"1", {"--rtf-file", rtfPath}, {"--rtf"}, rtfText},
    };
    for (const auto& c : cases) {
        std::vector<std::string> set = {"set", file, "Process", c.note, "--page", "Flow 1"};
        set.insert(set.end(), c.store.begin(), c.store.end());
        ASSERT_EQ(Jotlet(dir, set).code, 0);
        std::vector<std::string> get = {"get", file, "Process", c.note, "--page", "Flow 1"};
        get.insert(get.end(), c.print.begin(), c.print.end());
        const Result r = Jotlet(dir, get);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.printed) << c.store.back();
    }
    // The text command reads the RTF file directly, with no drawing between, and follows the same
    // rule for the last line end.
    const Result text = Jotlet(dir, {"text", rtfPath});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out, "one\ntwo\n");
}

// A drawing set may not write is left as it was, and the message names it once.
TEST(Cli, SetOnAReadOnlyDrawingSaysSoOnce) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    const std::string before = Slurp(file);
    ASSERT_TRUE(std::filesystem::exists(file));
    // The call replaces all the permissions, which leaves nobody the right to write. The directory
    // stays writable, so a program that saves by replacing the file would not be stopped by the
    // system alone.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    const Result r = Jotlet(dir, {"set", file, "Process", "1", "--page", "Flow 1", "--text", "x"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    const std::size_t at = r.err.find(file);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The second search starts one character after the first hit, so it finds the path only if the
    // message repeats it.
    EXPECT_EQ(r.err.find(file, at + 1), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Slurp(file), before);
}

// RTF notes: get gives their plain text (--rtf the stored RTF), search and
// export read them as text, the HTML report keeps their formatting.
TEST(Cli, RtfNotesSearchAndExport) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    const std::string rtfPath = dir.path().toStdString() + "/note.rtf";
    const std::string rtfText =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Pump {\\b seven} checked\\par Caf\\u233? "
        "line, \"quoted\"\\par}";
    std::ofstream(rtfPath, std::ios::binary) << rtfText;
    ASSERT_EQ(
        Jotlet(dir, {"set", file, "Process", "1", "--page", "Flow 1", "--rtf-file", rtfPath}).code,
        0);
    ASSERT_EQ(
        Jotlet(dir, {"set", file, "Process", "2", "--page", "Flow 1", "--text", "plain pump"}).code,
        0);
    // The drawing is a ZIP package and no RTF, so it is refused as a note. Note 3 stays unwritten,
    // and the searches and reports below find two notes.
    EXPECT_EQ(
        Jotlet(dir, {"set", file, "Process", "3", "--page", "Flow 1", "--rtf-file", file}).code, 1);

    EXPECT_EQ(Jotlet(dir, {"get", file, "Process", "1", "--page", "Flow 1"}).out,
              "Pump seven checked\nCaf\xC3\xA9 line, \"quoted\"\n");
    EXPECT_EQ(Jotlet(dir, {"get", file, "Process", "1", "--page", "Flow 1", "--rtf"}).out, rtfText);

    Result r = Jotlet(dir, {"search", file, "-i", "PUMP"});
    EXPECT_EQ(r.code, 0);
    // Each hit gives the page, shape ID, shape name, note number and the matching line. The second
    // line of note 1 has no "pump" in it and is left out.
    EXPECT_EQ(r.out,
              "Flow 1\t1\tProcess\t1\tPump seven checked\nFlow 1\t1\tProcess\t2\tplain pump\n");
    EXPECT_EQ(Jotlet(dir, {"search", file, "nowhere"}).code, 1);

    r = Jotlet(dir, {"export", file, "--format", "csv"});
    EXPECT_EQ(r.code, 0);
    // The CSV field holds a line break, a comma and quotes, so it is enclosed in quotes and the
    // inner quotes are doubled.
    EXPECT_NE(
        r.out.find("Flow 1,1,Process,1,\"Pump seven checked\nCaf\xC3\xA9 line, \"\"quoted\"\"\""),
        std::string::npos)
        << r.out;
    r = Jotlet(dir, {"export", file});
    EXPECT_NE(r.out.find("## Flow 1"), std::string::npos);
    EXPECT_NE(r.out.find("**Note 2**\n\nplain pump"), std::string::npos) << r.out;
    const std::string html = dir.path().toStdString() + "/notes.html";
    ASSERT_EQ(Jotlet(dir, {"export", file, "--format", "html", "--output", html}).code, 0);
    const std::string page = Slurp(html);
    EXPECT_NE(page.find("<p>Pump <strong>seven</strong> checked</p>"), std::string::npos) << page;
    EXPECT_EQ(page.find("style=\"-qt"), std::string::npos) << page;  // no editor styling
    EXPECT_NE(page.find("plain pump"), std::string::npos);
    // An unknown format is a mistake in the command line, hence 2 and not 1.
    EXPECT_EQ(Jotlet(dir, {"export", file, "--format", "docx"}).code, 2);
}

// Every report shows a note as written: markup in a note's text is text.
// -i folds the case of every letter, not only of ASCII ones; without it the
// case must match. Bytes that are not UTF-8 are compared as they are.
TEST(Cli, SearchIgnoringCaseFoldsLettersBeyondAscii) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    // This becomes the middle of three lines in the note, so the comparison below also shows that
    // search prints the matching line without its neighbours.
    const std::string line =
        "\xC3\x89lan CAF\xC3\x89 \xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1 "
        "\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90";  // Élan CAFÉ Σοφία МОСКВА
    ASSERT_EQ(Jotlet(dir, {"set", file, "Process", "1", "--page", "Flow 1", "--text",
                           "first\n" + line + "\nlast"})
                  .code,
              0);
    struct Case {
        std::string pattern;
        bool ignoreCase;
        bool found;
    };
    // Folding changes case but keeps accents, so "cafe" does not match "CAFÉ" even with -i. The
    // pattern that ends in a lone C3 has the first byte of É, which is C3 89, and therefore
    // matches after the letters before it are folded.
    const Case cases[] = {
        {"\xC3\xA9lan", true, true},                                       // élan
        {"caf\xC3\xA9", true, true},                                       // café
        {"\xCF\x83\xCE\xBF\xCF\x86", true, true},                          // σοφ
        {"\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", true, true},  // москва
        {"CAF\xC3\x89", false, true},
        {"caf\xC3\xA9", false, false},
        {"\xC3\xA9lan", false, false},
        {"caf\xC3", true, true},  // a broken sequence matches the same bytes
        {"cafe", true, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"search", file, c.pattern};
        if (c.ignoreCase) {
            args.push_back("-i");
        }
        const Result r = Jotlet(dir, args);
        EXPECT_EQ(r.code, c.found ? 0 : 1) << c.pattern << " " << r.err;
        // The line comes back in its stored spelling, not in the folded form used for the
        // comparison.
        EXPECT_EQ(r.out, c.found ? "Flow 1\t1\tProcess\t1\t" + line + "\n" : "") << c.pattern;
    }
}

TEST(Cli, ReportsShowMarkupInNotesAsText) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    // The first and last lines start like a Markdown heading and a numbered list, and the middle
    // one holds an HTML tag, emphasis and a link. An unescaped report would turn them into
    // formatting or, in a browser, run the onerror script.
    const std::string note =
        "# not a heading\n<img src=x onerror=alert(1)> *not bold* [a](b)\n1. one";
    ASSERT_EQ(Jotlet(dir, {"set", file, "Process", "1", "--page", "Flow 1", "--text", note}).code,
              0);
    const std::string md = Jotlet(dir, {"export", file}).out;
    // Markdown joins plain line breaks into one paragraph, so two spaces go before each break to
    // keep the lines apart. Escaping the dot in "1\." stops the list, and escaping the brackets is
    // enough to stop the link.
    EXPECT_NE(md.find("\\# not a heading  \n\\<img src=x onerror=alert(1)\\> \\*not bold\\* "
                      "\\[a\\](b)  \n1\\. one"),
              std::string::npos)
        << md;
    const std::string html = Jotlet(dir, {"export", file, "--format", "html"}).out;
    // Two checks are needed: the raw tag must be missing, and its escaped form must be present. A
    // report that dropped the text would pass the first alone.
    EXPECT_EQ(html.find("<img src=x"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << html;
}

// --page names the same page in every command: a number counts the page tabs
// (foreground pages in order, then background pages), any other text is a
// page's name. The drawing's pages.xml lists its background page first.
TEST(Cli, PageNumbersCountThePageTabsInEveryCommand) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    // A note naming its page on one shape of each page (tabs: Flow 1, Flow 2, VBackground).
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"Flow 1", "1"}, {"Flow 2", "29"}, {"VBackground", "1"}};
    // Each note's text is the name of its page, so whatever a command prints tells which page it
    // really used.
    for (const auto& [page, shape] : marks) {
        const Result r = Jotlet(dir, {"set", file, shape, "1", "--page", page, "--text", page});
        ASSERT_EQ(r.code, 0) << page << ": " << r.err;
    }
    struct Case {
        std::string given;
        std::string page;   // the page it names
        std::string shape;  // the marked shape there
    };
    // Page-1 has to lead to Flow 1 as well, although list prints that page as Flow 1. Numbers 1 to
    // 3 follow the tabs, so 3 is the background page even though pages.xml has it first.
    const std::vector<Case> cases = {
        {"1", "Flow 1", "1"},  {"Flow 1", "Flow 1", "1"}, {"Page-1", "Flow 1", "1"},
        {"2", "Flow 2", "29"}, {"3", "VBackground", "1"}, {"VBackground", "VBackground", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("--page " + c.given);
        Result r = Jotlet(dir, {"get", file, c.shape, "1", "--page", c.given});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, Printed(c.page));

        r = Jotlet(dir, {"list", file, "--page", c.given});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(c.page + "\t" + c.shape + "\t"), std::string::npos) << r.out;
        std::istringstream lines(r.out);
        // Every line of the listing must belong to the page asked for. The check above would pass
        // even if other pages were listed too.
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.substr(0, line.find('\t')), c.page) << line;
        }

        r = Jotlet(dir, {"search", file, c.page, "--page", c.given});
        EXPECT_EQ(r.code, 0) << r.err;
        // The result must begin with this page and shape, and the count below allows one line.
        // Together they rule out hits from the other two pages, whose notes hold other names.
        EXPECT_EQ(r.out.rfind(c.page + "\t" + c.shape + "\t", 0), 0u) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

        r = Jotlet(dir, {"export", file, "--format", "csv", "--page", c.given});
        EXPECT_EQ(r.code, 0) << r.err;
        // CSV rows end with CR LF. The row is looked for right after one, so the match starts at a
        // field boundary and cannot fall inside a longer name.
        EXPECT_NE(r.out.find("\r\n" + c.page + "," + c.shape + ","), std::string::npos) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << "header and one note";
    }

    // set counts the same way; without --page the pages come in tab order.
    ASSERT_EQ(Jotlet(dir, {"set", file, "1", "2", "--page", "3", "--text", "third tab"}).code, 0);
    // This second note on VBackground has to be written after the loop, whose line counts rely on
    // one note per page. It is set by number and read by name, so both must mean the same page.
    EXPECT_EQ(Jotlet(dir, {"get", file, "1", "2", "--page", "VBackground"}).out, "third tab\n");
    const std::string all = Jotlet(dir, {"list", file}).out;
    const auto flow1 = all.find("Flow 1\t");
    const auto flow2 = all.find("Flow 2\t");
    const auto back = all.find("VBackground\t");
    // Checking the last position is enough for all three. A missing page gives npos, which is
    // larger than any offset, so one of the comparisons below would fail.
    ASSERT_NE(back, std::string::npos) << all;
    EXPECT_LT(flow1, flow2);
    EXPECT_LT(flow2, back);

    const Result none = Jotlet(dir, {"get", file, "1", "1", "--page", "Nowhere"});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no page Nowhere"), std::string::npos) << none.err;
    // The message lists the tabs with their numbers and marks the background page, so the user can
    // pick a valid one.
    EXPECT_NE(none.err.find("3  VBackground (background)"), std::string::npos) << none.err;
    // The drawing has three tabs, so 4 is a well-formed number that names no page and gives 1.
    EXPECT_EQ(Jotlet(dir, {"list", file, "--page", "4"}).code, 1);
}

// render takes a page name too, and counts numbers as the other commands do.
TEST(Cli, RenderTakesAPageNameOrItsTabNumber) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    const std::string byName = dir.path().toStdString() + "/by-name.svg";
    const std::string byNumber = dir.path().toStdString() + "/by-number.svg";
    const std::string other = dir.path().toStdString() + "/other.svg";
    ASSERT_EQ(Jotlet(dir, {"render", file, "--page", "VBackground", "--out", byName}).code, 0);
    ASSERT_EQ(Jotlet(dir, {"render", file, "--page", "3", "--out", byNumber}).code, 0);
    ASSERT_EQ(Jotlet(dir, {"render", file, "--page", "Flow 1", "--out", other}).code, 0);
    // Two empty files would also be equal, so the comparison below needs this check first.
    EXPECT_FALSE(Slurp(byName).empty());
    // Comparing whole files requires that rendering one page twice gives the same bytes, so
    // nothing that varies from run to run, such as the time, may go into the SVG.
    EXPECT_EQ(Slurp(byName), Slurp(byNumber));
    // Without a different picture for Flow 1, the equality above could also mean that --page was
    // ignored.
    EXPECT_NE(Slurp(byName), Slurp(other));
    EXPECT_EQ(Jotlet(dir, {"render", file, "--page", "Nowhere", "--out", other}).code, 1);
    const Result beyond = Jotlet(dir, {"render", file, "--page", "4", "--out", other});
    EXPECT_EQ(beyond.code, 1);
    EXPECT_NE(beyond.err.find("no page 4"), std::string::npos) << beyond.err;
    // Page 4 is missing from this drawing and gives 1, but tabs are counted from 1, so 0 can name
    // no page in any drawing and is a mistake in the command line.
    EXPECT_EQ(Jotlet(dir, {"render", file, "--page", "0", "--out", other}).code, 2);
    const Result bitmap =
        Jotlet(dir, {"render", file, "--out", dir.path().toStdString() + "/x.bmp"});
    // The extension of the output file chooses the format, so an unsupported one is refused as a
    // bad option.
    EXPECT_EQ(bitmap.code, 2);
    EXPECT_NE(bitmap.err.find("--out must end in .png, .pdf or .svg"), std::string::npos)
        << bitmap.err;
}

// Three writers at once, twenty times: each one waits for the drawing's lock,
// so every update is in the file afterwards and every writer says it succeeded.
TEST(Cli, ConcurrentSetsLoseNoUpdate) {
    QTemporaryDir dir;
    const std::string file = testcommon::CopyTestDrawing(dir, "pyvsdx__test1.vsdx");
    // The path goes into a shell script, unlike the argument lists given to Jotlet, so it has to
    // be quoted here. The same holds for the file names and the note texts below.
    const std::string jotlet = Quote(std::string(JOTLET_BUILD_DIR) + "/bin/jotlet");
    const std::string d = dir.path().toStdString();
    const std::array<std::string, 3> shapes = {"1", "2", "5"};
    for (int trial = 1; trial <= 20; ++trial) {
        std::string script;
        for (const std::string& s : shapes) {
            // Each writer is a background subshell with files of its own for messages and exit
            // code. The exit codes have to be saved this way, because a plain "wait" succeeds
            // whatever the writers returned. The result of system() therefore says only that the
            // script ran.
            script += "(" + jotlet + " set " + Quote(file) + " " + s +
                      " 1 --page 1 --wait 60 --text " +
                      Quote("trial " + std::to_string(trial) + " shape " + s) + " 2>" +
                      Quote(d + "/err" + s) + "; echo $? >" + Quote(d + "/rc" + s) + ") & ";
        }
        script += "wait";
        ASSERT_EQ(std::system(script.c_str()), 0);
        for (const std::string& s : shapes) {
            // ASSERT stops at the first writer that failed and shows what it wrote to its error
            // file.
            ASSERT_EQ(Slurp(d + "/rc" + s), "0\n") << Slurp(d + "/err" + s);
        }
        const Result r = Jotlet(dir, {"export", file, "--format", "csv", "--page", "1"});
        ASSERT_EQ(r.code, 0) << r.err;
        for (const std::string& s : shapes) {
            // The pattern covers note number 1, the text and the end of the row. The trial number
            // in it changes each round, so a text left from the round before cannot hide a lost
            // update.
            EXPECT_NE(r.out.find(",1,trial " + std::to_string(trial) + " shape " + s + "\r\n"),
                      std::string::npos)
                << "trial " << trial << ", shape " << s << ":\n"
                << r.out;
        }
    }
    // The lock file sits beside the drawing under a name made from the drawing's own, and has to
    // be gone once the last writer is done.
    EXPECT_FALSE(std::filesystem::exists(d + "/.~lock.pyvsdx__test1.vsdx#"));
}

// A lock file another office program wrote is honoured until --wait is over,
// and the message names its holder; one that a dead jotlet of this host left
// is taken over.
TEST(Cli, SetHonoursTheLockFileAndNamesItsHolder) {
    QTemporaryDir dir;
    const std::string file = testcommon::CopyTestDrawing(dir, "pyvsdx__test1.vsdx");
    const std::string lockFile = dir.path().toStdString() + "/.~lock.pyvsdx__test1.vsdx#";
    const std::string before = Slurp(file);
    // The fields are the holder's name, login, host, time and a profile location, separated by
    // commas and closed by a semicolon. The message below is built from the first four.
    std::ofstream(lockFile)
        << "Jane Doe,jdoe,far-away,18.12.2024 13:56,file:///home/jdoe/.config/x;";
    // The foreign lock does not go away, so set gives up after 0.2 seconds. The short wait keeps
    // the test quick.
    Result r = Jotlet(dir, {"set", file, "2", "1", "--page", "1", "--text", "x", "--wait", "0.2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("locked by Jane Doe (jdoe on far-away) since 18.12.2024 13:56"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(lockFile), std::string::npos) << r.err;
    // Giving up has to leave the drawing as it was. The file name of the lock is in the message
    // too, so that the user can find it.
    EXPECT_EQ(Slurp(file), before);
    // A wait that is no number is refused as a bad option with 2, where a lock that stays in place
    // gives 1.
    EXPECT_EQ(Jotlet(dir, {"set", file, "2", "1", "--wait", "soon", "--text", "x"}).code, 2);

    // The buffer starts as zeros and the call gets one byte less than its size, so the name stays
    // terminated even if it is cut off.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // The lock now names this host, not a far one. With --wait 0 below, set can succeed only by
    // taking the lock over at once, not by waiting for it to vanish.
    std::ofstream(lockFile, std::ios::trunc)
        << ",someone," << host << ",18.12.2024 13:56,jotlet:jotlet:999999;";
    r = Jotlet(dir, {"set", file, "2", "1", "--page", "1", "--text", "after", "--wait", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Jotlet(dir, {"get", file, "2", "1", "--page", "1"}).out, "after\n");
    // Taking over the lock includes removing it afterwards, as for a lock the command made itself.
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

namespace {

const std::string kRtfData = std::string(JOTLET_TEST_DATA) + "/rtf/";

// Accepts tab, CR, LF and the bytes 0x20 to 0x7F, so a NUL or another control character fails just
// as a byte from 0x80 up does. Empty text passes, and callers compare the content separately.
bool IsSevenBitText(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) {
        // Without the cast, a byte such as 0xE9 would be negative where char is signed, and the
        // range test would no longer work on byte values.
        const auto b = static_cast<unsigned char>(c);
        return (b >= 0x20 && b < 0x80) || b == '\t' || b == '\r' || b == '\n';
    });
}

// An RTF file through set --rtf-file, then get and get --rtf: the reader's
// own plain text of the file, and the stored note as it was stored: 7-bit,
// and what the store form of the file is.
void ExpectStoredAsRtf(const QTemporaryDir& dir, const std::string& drawing,
                       const std::string& rtfFile) {
    const std::string original = Slurp(rtfFile);
    Result r =
        Jotlet(dir, {"set", drawing, "Process", "1", "--page", "Flow 1", "--rtf-file", rtfFile});
    // A failed ASSERT leaves this function alone, and a caller that loops over files goes on with
    // the next one.
    ASSERT_EQ(r.code, 0) << rtfFile << ": " << r.err;
    r = Jotlet(dir, {"get", drawing, "Process", "1", "--page", "Flow 1"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The expected text comes from the RTF library applied to the file, so this checks that the
    // trip through the drawing changes nothing. It does not judge whether the library reads the
    // file well.
    EXPECT_EQ(r.out, Printed(rtf::RtfToPlainText(original))) << rtfFile;
    r = Jotlet(dir, {"get", drawing, "Process", "1", "--page", "Flow 1", "--rtf"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(IsSevenBitText(r.out)) << rtfFile;
    // What is stored is the 7-bit form of the file, which can differ from the original bytes. The
    // comparison is therefore with the converted text, not with the file.
    EXPECT_EQ(r.out, rtf::MakeSevenBitRtf(original).rtf) << rtfFile;
    // Reading the file directly has to give the same text as reading the stored note.
    EXPECT_EQ(Jotlet(dir, {"text", rtfFile}).out, Printed(rtf::RtfToPlainText(original)))
        << rtfFile;
}

}  // namespace

// RTF written by older programs (raw 8-bit bytes), with \bin data, a NUL
// after the end: stored as RTF, read back as the file reads.
TEST(Cli, RtfFilesAreStoredAsRtf) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    // The files overwrite one note in turn, so the check after the loop sees the last of them. The
    // deeply nested file must stay at the end of the list, since it is the one expected to contain
    // "deepest".
    for (const char* name : {"raw-8bit-bytes.rtf", "bin-picture.rtf", "nul-after-end.rtf",
                             "fcharset0-in-cp932.rtf", "nested-2700-deep.rtf"}) {
        ExpectStoredAsRtf(dir, file, kRtfData + "faults/" + name);
    }
    EXPECT_NE(Jotlet(dir, {"get", file, "Process", "1", "--page", "Flow 1"}).out.find("deepest"),
              std::string::npos);

    // Much \bin data is picture data like any other.
    const std::string big = dir.path().toStdString() + "/big.rtf";
    std::string data(3 << 20, '\0');
    // Multiplying by 7, an odd number, runs through all 256 byte values before repeating. The data
    // thus includes braces, backslashes and NULs, which would upset a reader that did not skip it
    // by its length.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    // The number after \bin counts the raw bytes that follow the one space. It is taken from the
    // data itself, here 3145728, because a wrong count would make the reader resume in the middle
    // of the picture and lose "after".
    std::ofstream(big, std::ios::binary)
        << "{\\rtf1\\ansi before{\\pict\\pngblip\\bin" << data.size() << " " << data << "}after}";
    ExpectStoredAsRtf(dir, file, big);
}

TEST(Cli, RtfFilesThatCannotBeStoredAreRefusedWithAMessage) {
    QTemporaryDir dir;
    const std::string file =
        testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx");
    const std::string before = Slurp(file);
    const std::string deep = dir.path().toStdString() + "/deep.rtf";
    {
        // The block closes the stream, so the whole file is on disk before a command reads it.
        std::ofstream out(deep, std::ios::binary);
        out << "{\\rtf1 a";
        // Opens 1048576 groups that turn bold on and off by turns, so that each level changes the
        // formatting of the one around it. The line after the loop puts "lost" in the innermost
        // group and closes them all, which leaves the nesting depth as the one thing wrong with
        // the document.
        for (int i = 0; i < (1 << 20); ++i)
            out << (i % 2 ? "{\\b0" : "{\\b");
        out << " lost" << std::string(std::size_t{1} << 20, '}') << "}";
    }
    const std::string text = dir.path().toStdString() + "/plain.txt";
    std::ofstream(text) << "just text";
    const std::string empty = dir.path().toStdString() + "/empty.rtf";
    // Creates an empty file. The braces matter: with parentheses the statement would declare a new
    // stream named empty instead of opening the path.
    std::ofstream{empty};
    for (const auto& [path, message] :
         {std::pair{text, std::string("not an RTF document")},
          std::pair{empty, std::string("the file is empty, not an RTF document")},
          std::pair{deep, std::string("nests more formatted groups")}}) {
        const Result r =
            Jotlet(dir, {"set", file, "Process", "1", "--page", "Flow 1", "--rtf-file", path});
        EXPECT_EQ(r.code, 1) << path;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    }
    // None of the three refusals may have written anything, not even the lower levels of the deep
    // document.
    EXPECT_EQ(Slurp(file), before);
    // text gives what it could read, and says what it could not.
    const Result r = Jotlet(dir, {"text", deep});
    EXPECT_EQ(r.code, 1);
    // The "a" stands before the nested groups and is printed, while "lost" lies too deep. The exit
    // code is still 1, so a script can tell that the text is incomplete.
    EXPECT_EQ(r.out, "a\n");
    EXPECT_NE(r.err.find("nests more formatted groups"), std::string::npos) << r.err;
    EXPECT_EQ(Jotlet(dir, {"text", text}).code, 1);
    EXPECT_EQ(Jotlet(dir, {"text"}).code, 2);
    // An empty file and empty standard input each get a message that names the source. The second
    // row relies on the command being run with nothing on its standard input.
    for (const auto& [path, message] :
         {std::pair{empty, std::string(": the file is empty, not an RTF document")},
          std::pair{std::string("-"),
                    std::string("-: standard input is empty, not an RTF document")}}) {
        const Result refused = Jotlet(dir, {"text", path});
        EXPECT_EQ(refused.code, 1) << path;
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
    }

    // A document cut off is stored with its groups closed, and says so.
    const std::string cut = dir.path().toStdString() + "/cut.rtf";
    // Both the bold group and the document are left open here, so the stored form checked below
    // ends with two added braces.
    std::ofstream(cut) << "{\\rtf1 {\\b cut off";
    const Result stored =
        Jotlet(dir, {"set", file, "Process", "1", "--page", "Flow 1", "--rtf-file", cut});
    // Unlike the files above, this one is accepted: all its text could be read, so the note is
    // stored with code 0 and the warning goes to standard error.
    EXPECT_EQ(stored.code, 0);
    EXPECT_NE(stored.err.find("warning"), std::string::npos) << stored.err;
    EXPECT_EQ(Jotlet(dir, {"get", file, "Process", "1", "--page", "Flow 1", "--rtf"}).out,
              "{\\rtf1 {\\b cut off}}");
}

namespace {

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kRtfData)) {
        // The extension has to match exactly, in lower case. Paths are kept relative to the data
        // directory, which keeps the test names short and free of the local path.
        if (entry.path().extension() == ".rtf")
            files.push_back(std::filesystem::relative(entry.path(), kRtfData).string());
    }
    // A directory is walked in no fixed order, so sorting keeps the order of the tests the same
    // from one machine to another.
    std::sort(files.begin(), files.end());
    return files;
}

// The parameter is the path of one corpus file. Each file becomes a test of its own, so one
// failure does not hide the results for the rest.
class CorpusThroughTheCli : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(CorpusThroughTheCli, SetThenGetGivesTheFileAsItReads) {
    // The files are chosen by extension, but some may hold something other than RTF, which set
    // would rightly refuse. They are reported as skipped.
    if (!rtf::LooksLikeRtf(Slurp(kRtfData + GetParam())))
        GTEST_SKIP() << "not RTF";
    // A fresh directory and drawing for each file keep the tests independent of their order and of
    // each other.
    QTemporaryDir dir;
    ExpectStoredAsRtf(dir,
                      testcommon::CopyTestDrawing(dir, "aspose__Working-with-Pages__Drawing1.vsdx"),
                      kRtfData + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rtf, CorpusThroughTheCli, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& row) {
                             // GoogleTest wants names of letters, digits and underscores, so
                             // "faults/bin-picture.rtf" becomes "faults_bin_picture_rtf". The
                             // names must also be unique: two paths that differ only in the
                             // replaced characters would clash.
                             std::string name = row.param;
                             for (char& ch : name) {
                                 // isalnum is undefined for negative values other than EOF, hence
                                 // the cast for bytes beyond ASCII.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

// --file reads UTF-8 with or without its mark and UTF-16 and UTF-32 with a
// mark; other bytes are refused at their offset unless --encoding says what
// they are. A mark decides the encoding, and text that does not read cleanly
// in the encoding named is refused at its offset.
TEST(Cli, SetFileTakesUtf8AndUtf16AndOtherEncodingsOnlyWhenNamed) {
    QTemporaryDir dir;
    const std::string file = testcommon::CopyTestDrawing(dir, "pyvsdx__test1.vsdx");
    // The literal is split before the 5 because a hex escape takes all the hex digits that follow,
    // and "\xAC5" would be read as one number too large for a char.
    const std::string cafe =
        "caf\xC3\xA9 \xE2\x82\xAC"
        "5 \xF0\x9F\x98\x80";  // café €5 😀
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
        int code;
        std::string expected;  // the stored note, or a part of the message
    };
    // Byte offsets in the messages count from the start of the file, mark included: the lone
    // surrogate comes after a 2-byte mark and one 2-byte unit, so it is at byte 4. FF FE 00 00 has
    // to be taken as the UTF-32LE mark, though it starts with the one of UTF-16LE. Samples with
    // NULs carry explicit lengths, such as 22 for the mark, eight 2-byte units and a surrogate
    // pair.
    const std::vector<Case> cases = {
        {"utf-8", cafe, "", 0, cafe},
        {"utf-8 with its mark", "\xEF\xBB\xBF" + cafe, "", 0, cafe},
        {"utf-16le",
         std::string("\xFF\xFE"
                     "c\0a\0f\0\xE9\0 \0\xAC\x20"
                     "5\0 \0\x3D\xD8\x00\xDE",
                     22),
         "", 0, cafe},
        {"utf-16be",
         std::string("\xFE\xFF\0c\0a\0f\0\xE9\0 \x20\xAC\0"
                     "5\0 \xD8\x3D\xDE\x00",
                     22),
         "", 0, cafe},
        {"windows-1252",
         "caf\xE9 \x80"
         "5",
         "", 1, "not UTF-8 at byte 3"},
        {"windows-1252 named",
         "caf\xE9 \x80"
         "5",
         "WINDOWS-1252", 0,
         "caf\xC3\xA9 \xE2\x82\xAC"
         "5"},
        {"a lone surrogate",
         std::string("\xFF\xFE"
                     "a\0\x3D\xD8"
                     "b\0",
                     8),
         "", 1, "not UTF-16 at byte 4"},
        {"bad bytes for the named encoding", "ok \xFF", "UTF-8", 1, "not UTF-8 at byte 3"},
        {"an unknown encoding", "text", "NO-SUCH-CODE", 2, "unknown encoding"},
        {"an unknown encoding over a mark", "\xEF\xBB\xBFtext", "NO-SUCH-CODE", 2,
         "unknown encoding"},
        // A byte-order mark decides; a named encoding must agree with it.
        {"utf-8 with its mark, named", "\xEF\xBB\xBF" + cafe, "utf-8", 0, cafe},
        {"utf-8 with its mark, named otherwise", "\xEF\xBB\xBF" + cafe, "WINDOWS-1252", 1,
         "the byte-order mark of UTF-8, but --encoding names WINDOWS-1252"},
        {"utf-16le with its mark, named UTF-16",
         std::string("\xFF\xFE"
                     "h\0i\0",
                     6),
         "UTF-16", 0, "hi"},
        {"utf-16le with its mark, named big-endian",
         std::string("\xFF\xFE"
                     "h\0i\0",
                     6),
         "UTF-16BE", 1, "the byte-order mark of UTF-16LE, but --encoding names UTF-16BE"},
        {"utf-32le", std::string("\xFF\xFE\0\0\xE9\0\0\0\x00\xF6\x01\0", 12), "", 0,
         "\xC3\xA9\xF0\x9F\x98\x80"},
        {"utf-32be", std::string("\0\0\xFE\xFF\0\0\0\xE9\0\x01\xF6\x00", 12), "UTF-32", 0,
         "\xC3\xA9\xF0\x9F\x98\x80"},
        {"utf-32le named UTF-16", std::string("\xFF\xFE\0\0h\0\0\0", 8), "UTF-16", 1,
         "the byte-order mark of UTF-32LE, but --encoding names UTF-16"},
        {"utf-32 beyond Unicode", std::string("\xFF\xFE\0\0h\0\0\0\0\0\x11\0", 12), "", 1,
         "not UTF-32 at byte 8"},
        {"utf-32 cut short", std::string("\xFF\xFE\0\0h\0\0\0i\0", 10), "", 1,
         "not UTF-32 at byte 8"},
        // Without a mark, text must read cleanly in the encoding named.
        {"utf-8 named UTF-16", "hello world\n", "UTF-16", 1, "not UTF-16 at byte 0"},
        {"utf-16le named", std::string("h\0i\0\n\0", 6), "UTF-16LE", 0, "hi\n"},
        {"utf-16le named WINDOWS-1252", std::string("h\0i\0", 4), "WINDOWS-1252", 1,
         "not WINDOWS-1252 at byte 1"},
        {"a control character in the named encoding", "ab\x85", "ISO-8859-1", 1,
         "not ISO-8859-1 at byte 2"},
        {"a byte the named encoding does not map", "ab\x81", "WINDOWS-1252", 1,
         "not WINDOWS-1252 at byte 2"},
    };
    const std::string before = Slurp(file);
    for (const Case& c : cases) {
        const std::string noteFile = dir.path().toStdString() + "/note.txt";
        // One file serves all the cases, so it is truncated and written anew each time.
        std::ofstream(noteFile, std::ios::binary | std::ios::trunc) << c.bytes;
        std::vector<std::string> args = {"set", file, "2", "1", "--page", "1", "--file", noteFile};
        if (!c.encoding.empty()) {
            args.insert(args.end(), {"--encoding", c.encoding});
        }
        const Result r = Jotlet(dir, args);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        // Rows that succeed read the note back, and the others look for their text in the message.
        // An unknown encoding gives 2 as a bad option, and content that does not fit gives 1.
        if (c.code == 0) {
            EXPECT_EQ(Jotlet(dir, {"get", file, "2", "1", "--page", "1"}).out, Printed(c.expected))
                << c.name;
        } else {
            EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
        }
    }
    // The encoding describes the bytes of a file, so naming one together with --text is a mistake
    // in the command line.
    EXPECT_EQ(Jotlet(dir, {"set", file, "2", "1", "--text", "x", "--encoding", "UTF-8"}).code, 2);
}

// The commands that draw nothing load no Qt library (start-up stays a few
// milliseconds); render and export --format html run in jotlet-draw.
TEST(Cli, TheCommandLineLoadsNoQtLibrary) {
    const std::string jotlet = std::string(JOTLET_BUILD_DIR) + "/bin/jotlet";
    // The dynamic loader lists what a program loads and exits.
    std::FILE* pipe = ::popen(("LD_TRACE_LOADED_OBJECTS=1 " + Quote(jotlet)).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    std::array<char, 4096> buffer{};
    // A line longer than the buffer arrives in several pieces. They are joined again in the
    // string, so a library name that falls across two pieces is still found.
    while (std::fgets(buffer.data(), buffer.size(), pipe)) {
        libraries += buffer.data();
    }
    ASSERT_EQ(::pclose(pipe), 0);
    // Shows that the loader really printed a list. With empty output, all the checks below for
    // missing names would pass without testing anything.
    EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    for (const char* gui : {"libQt6", "libX11", "libxcb", "libfontconfig", "libGL"}) {
        EXPECT_EQ(libraries.find(gui), std::string::npos) << gui << " in\n" << libraries;
    }
    // libzip and the libraries it brings are loaded by the commands that open
    // a drawing, when they open it.
    for (const char* zip : {"libzip", "libcrypto", "libbz2"}) {
        // The list covers what the loader brings in at start-up. A library opened later while the
        // program runs does not appear in it, so linking one of these directly is what would fail
        // here.
        EXPECT_EQ(libraries.find(zip), std::string::npos) << zip << " in\n" << libraries;
    }
}

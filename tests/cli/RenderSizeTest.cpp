// jotlet render --size: a PNG whose longest side is the size asked for, and
// the file managers' thumbnailer (install/jotlet.thumbnailer) that runs it.

#include "RunJotlet.h"
#include "TestDrawing.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using clitest::Jotlet;

// The size comes from the reader without decoding the picture. A file that cannot be read gives an
// invalid size, which isEmpty() also reports as empty.
QSize PngSize(const std::string& path) {
    QImageReader reader(QString::fromStdString(path), "png");
    return reader.size();
}

// The keys and values of one group of a desktop-style file ([Group] then
// Key=Value lines).
std::map<std::string, std::string> Group(const std::string& path, const std::string& group) {
    std::istringstream in(clitest::Slurp(path));
    std::map<std::string, std::string> keys;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            // Each header line decides afresh, so keys of later groups cannot overwrite those of
            // the wanted one. The whole line has to match, with no trailing blanks.
            inside = line == "[" + group + "]";
        } else if (const std::size_t eq = line.find('='); inside && eq != std::string::npos) {
            // The split is at the first '=', so "Exec=a --b=c" gives the key "Exec" and the value
            // "a --b=c". Blanks are kept, and a repeated key keeps its last value.
            keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return keys;
}

// Runs of the separator give no empty words: "a  b" split at blanks is "a" and "b". Quotes mean
// nothing here, so a quoted argument with a blank in it would come apart.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (std::getline(in, word, by)) {
        if (!word.empty()) {
            words.push_back(word);
        }
    }
    return words;
}

}  // namespace

// A render without --size supplies the proportions, so the page's own measurements are not written
// into the test.
TEST(RenderSize, TheLongestSideIsTheSizeAndTheProportionsAreKept) {
    QTemporaryDir dir;
    const std::string file = testcommon::CopyTestDrawing(dir, "libvisio__color-boxes.vsdx");
    const std::string d = dir.path().toStdString();
    const clitest::Result plain = Jotlet(dir, {"render", file, "--out", d + "/plain.png"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    const QSize full = PngSize(d + "/plain.png");
    // An unreadable or empty picture stops the test here, before its sides are used in the
    // division.
    ASSERT_FALSE(full.isEmpty());
    const double aspect = static_cast<double>(std::min(full.width(), full.height())) /
                          std::max(full.width(), full.height());
    // On a square page the check of which side is longer would tell nothing.
    ASSERT_LT(aspect, 0.99) << "the page should not be square";
    // 16 and 2048 are the ends of the accepted range; the next test tries 15 and 2049, just
    // outside it.
    for (const int size : {16, 100, 128, 333, 1024, 2048}) {
        SCOPED_TRACE(size);
        const std::string out = d + "/thumb-" + std::to_string(size) + ".png";
        const clitest::Result r =
            Jotlet(dir, {"render", file, "--out", out, "--size", std::to_string(size)});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const QSize got = PngSize(out);
        EXPECT_EQ(std::max(got.width(), got.height()), size);
        EXPECT_EQ(got.width() > got.height(), full.width() > full.height());
        // The short side is a whole number of pixels, so it can only be near the exact value: an
        // aspect of 0.77 at size 128 gives 98.56, and both 98 and 99 pass.
        EXPECT_NEAR(std::min(got.width(), got.height()), aspect * size, 1.0);
    }
}

TEST(RenderSize, RefusesSizesOutOfRangeAndTogetherWithDpi) {
    QTemporaryDir dir;
    const std::string file = testcommon::CopyTestDrawing(dir, "libvisio__color-boxes.vsdx");
    const std::string out = dir.path().toStdString() + "/thumb.png";
    const std::string pdf = dir.path().toStdString() + "/thumb.pdf";
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // "128px" shows that a number followed by other characters is not cut down to the number.
    // "--size=" has a value, though an empty one, and gets the range message; a bare "--size" at
    // the end has none and gets a different one.
    const std::vector<Case> cases = {
        {{"--out", out, "--size", "0"}, "--size takes a number of pixels from 16 to 2048"},
        {{"--out", out, "--size", "15"}, "--size takes a number of pixels from 16 to 2048"},
        {{"--out", out, "--size", "2049"}, "--size takes a number of pixels from 16 to 2048"},
        {{"--out", out, "--size", "3000"}, "--size takes a number of pixels from 16 to 2048"},
        {{"--out", out, "--size", "big"}, "--size takes a number of pixels from 16 to 2048"},
        {{"--out", out, "--size", "128px"}, "--size takes a number of pixels from 16 to 2048"},
        {{"--out", out, "--size", "-128"}, "--size takes a number of pixels from 16 to 2048"},
        {{"--out", out, "--size="}, "--size takes a number of pixels from 16 to 2048"},
        {{"--out", out, "--size"}, "option --size needs a value"},
        {{"--out", out, "--size", "128", "--dpi", "96"},
         "--size and --dpi cannot be used together"},
        {{"--out", pdf, "--size", "128"}, "--size sets the size of a PNG"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string shown;
        for (const std::string& a : c.options) {
            shown += " " + a;
        }
        SCOPED_TRACE(shown);
        const clitest::Result r = Jotlet(dir, args);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Usage: jotlet render"), std::string::npos) << r.err;
        // Refusal must come before an output file is created. Both names are shared by the cases,
        // so a file left by one would make the later ones fail too.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out)));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pdf)));
    }
}

TEST(RenderSize, TheThumbnailerTakesTheDesktopEntrysTypesAndRunsRender) {
    const std::string folder = JOTLET_INSTALL_FILES;
    const auto thumbnailer = Group(folder + "/jotlet.thumbnailer", "Thumbnailer Entry");
    const auto desktop = Group(folder + "/org.example.jotlet.Host.desktop", "Desktop Entry");
    // Without this, two empty lists of types would pass as equal. A key that is absent altogether
    // makes at() throw, which fails the test.
    ASSERT_FALSE(desktop.at("MimeType").empty());
    EXPECT_EQ(thumbnailer.at("MimeType"), desktop.at("MimeType"));
    EXPECT_EQ(thumbnailer.at("TryExec"), "jotlet");

    // The Exec line as a file manager runs it: %i the drawing, %o the
    // picture, %s the size; the program is the built jotlet.
    QTemporaryDir dir;
    const std::string file = testcommon::CopyTestDrawing(dir, "libvisio__color-boxes.vsdx");
    const std::string out = dir.path().toStdString() + "/thumbnail.png";
    std::vector<std::string> words = Split(thumbnailer.at("Exec"), ' ');
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], "jotlet");
    // A field is replaced only where it is a whole word; in "--size=%s" it would reach the command
    // unchanged.
    const std::map<std::string, std::string> fields = {{"%i", file}, {"%o", out}, {"%s", "256"}};
    std::vector<std::string> args;
    // The program's name is checked above and left out here, since Jotlet() takes just the
    // arguments that follow it.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const auto field = fields.find(words[i]);
        args.push_back(field == fields.end() ? words[i] : field->second);
    }
    const clitest::Result r = Jotlet(dir, args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const QSize got = PngSize(out);
    // The number 256 enters only through %s, so a picture of that size at the %o path shows that
    // the Exec line passes both on.
    EXPECT_EQ(std::max(got.width(), got.height()), 256);
}

/*
 * Opens the help file the build produced, and files written on the spot, through ChmFile::Open,
 * and feeds contents and index markup to ParseSiteMap. For a good file the path runs from Open to
 * named lookups, and the bytes of the contents and index files go on to the parser, whose tree is
 * walked down to the last child. For a bad file the null result and the reason left in the
 * caller's string are checked together. The site map tests need no file: they parse literal markup
 * and check names, paths and nesting.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include "platform/help/ChmFile.h"

namespace {

using platform::ChmFile;
using platform::HelpTopicEntry;
using platform::ParseSiteMap;

// The check in here cannot end the calling test, because the fatal ASSERT macros only work in
// functions that return void. Each caller must therefore assert that the pointer is not null
// before using it.
std::unique_ptr<ChmFile> OpenBuiltHelp() {
    QString error;
    auto chm = ChmFile::Open(QStringLiteral(JOTLET_HELP_FILE), &error);
    EXPECT_NE(chm, nullptr) << error.toStdString();
    return chm;
}

TEST(ChmFile, BuiltHelpFileRecordsItsDefaultTopicTitleContentsAndIndex) {
    const auto chm = OpenBuiltHelp();
    ASSERT_NE(chm, nullptr);
    EXPECT_EQ(chm->DefaultTopic(), QStringLiteral("/index.html"));
    EXPECT_EQ(chm->Title(), QStringLiteral("Jotlet Help"));
    EXPECT_EQ(chm->ContentsFile(), QStringLiteral("/JotletHelp.hhc"));
    EXPECT_EQ(chm->IndexFile(), QStringLiteral("/JotletHelp.hhk"));
    const auto page = chm->Read(chm->DefaultTopic());
    ASSERT_TRUE(page.has_value());
    // Matching only the end of the heading leaves the attributes of the opening tag free to
    // change.
    EXPECT_TRUE(page->contains("Jotlet Help</h1>"));
    // The same object without the leading slash.
    EXPECT_EQ(chm->Read(QStringLiteral("index.html")), page);
    EXPECT_FALSE(chm->Read(QStringLiteral("/no-such-page.html")).has_value());
    EXPECT_FALSE(chm->Contains(QStringLiteral("/no-such-page.html")));
}

// Every page of the help folder is compiled in, and every topic the contents
// and the index name, and every link and picture of every page, is in the file.
TEST(ChmFile, EveryPageAndEveryLinkOfTheHelpIsInTheFile) {
    const auto chm = OpenBuiltHelp();
    ASSERT_NE(chm, nullptr);
    const QStringList sources =
        QDir(QStringLiteral(JOTLET_HELP_SOURCES)).entryList({QStringLiteral("*.html")});
    // A wrong or empty source folder would give no names, and the loop below would then pass
    // without checking a page.
    ASSERT_GE(sources.size(), 10);
    // Links and pictures that stay inside the file (no scheme, no anchor only).
    static const QRegularExpression href(QStringLiteral("(?:href|src)=\"([^\"#:]+)"));
    for (const QString& name : sources) {
        SCOPED_TRACE(name.toStdString());
        const auto page = chm->Read(name);
        ASSERT_TRUE(page.has_value());
        // The captured part ends at the first quote, hash or colon: href="notes.html#top" gives
        // notes.html. A link such as href="#top" does not match at all, since at least one
        // character must come before the hash.
        auto links = href.globalMatch(QString::fromUtf8(*page));
        while (links.hasNext()) {
            const QString target = links.next().captured(1);
            EXPECT_TRUE(chm->Contains(target)) << target.toStdString();
        }
    }
    for (const QString& siteMap : {chm->ContentsFile(), chm->IndexFile()}) {
        const auto bytes = chm->Read(siteMap);
        ASSERT_TRUE(bytes.has_value());
        const std::vector<HelpTopicEntry> entries = ParseSiteMap(*bytes);
        ASSERT_FALSE(entries.empty());
        // A named std::function lets the lambda call itself. It captures itself by reference, so
        // it may only be called while this variable is in scope.
        std::function<void(const std::vector<HelpTopicEntry>&)> check =
            [&](const std::vector<HelpTopicEntry>& level) {
                for (const HelpTopicEntry& e : level) {
                    EXPECT_FALSE(e.name.isEmpty());
                    // An entry without a page is a plain group heading, so only its name is
                    // required.
                    if (!e.local.isEmpty()) {
                        EXPECT_TRUE(chm->Contains(e.local)) << e.local.toStdString();
                    }
                    check(e.children);
                }
            };
        check(entries);
    }
}

TEST(ChmFile, FilesThatAreNotHelpFilesAreRefusedWithAReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file object closes at the end of the lambda, which flushes the bytes to disk before the
    // returned path is opened for reading.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    QFile real(QStringLiteral(JOTLET_HELP_FILE));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    // The first 120 bytes are enough to be taken for a help file, which is why the cut copy is
    // expected to be "damaged" and not "not a compiled help file".
    const QByteArray head = real.read(120);

    struct Case {
        const char* label;
        QString path;
        const char* reason;
    };
    // The small files are written while this list is built. Nothing writes JotletHelp.chm into the
    // temporary folder, so the first path stays missing.
    const std::vector<Case> cases = {
        {"missing", dir.filePath(QStringLiteral("JotletHelp.chm")), "does not exist"},
        {"folder", dir.path(), "cannot be read"},
        {"empty", write(QStringLiteral("empty.chm"), {}), "not a compiled help file"},
        {"text", write(QStringLiteral("text.chm"), "<html>not compiled</html>"),
         "not a compiled help file"},
        {"truncated", write(QStringLiteral("cut.chm"), head), "damaged"},
        // A damaged header on which the help file library divides by zero:
        // refused without taking the program down.
        {"divides by zero", QStringLiteral(JOTLET_TEST_DATA "/help/chm-open-divides-by-zero.chm"),
         "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString error;
        EXPECT_EQ(ChmFile::Open(c.path, &error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        // The reason is optional: a null error pointer must give the same refusal.
        EXPECT_EQ(ChmFile::Open(c.path, nullptr), nullptr);
    }
}

// The check that reads the whole file in a child process first is bounded:
// a file it cannot finish within the limit is refused as damaged (the child
// is stopped), and the limit every caller gets is seconds.
TEST(ChmFile, AFileWhoseCheckOutlastsTheLimitIsRefusedAsDamaged) {
    const QString help = QStringLiteral(JOTLET_HELP_FILE);
    QString error;
    // With a limit of zero even the good file is refused. Opening the same file below with the
    // default limit shows that the time, not the content, was the cause.
    EXPECT_EQ(ChmFile::Open(help, &error, std::chrono::milliseconds(0)), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("damaged: reading it takes too long")))
        << error.toStdString();
    EXPECT_NE(ChmFile::Open(help, &error), nullptr) << error.toStdString();
    static_assert(ChmFile::ProbeTimeLimit <= std::chrono::seconds(5));
}

TEST(SiteMap, NestedListsBecomeChildrenOfTheEntryBeforeThem) {
    // The markup mixes upper and lower case tags, double quoted, single quoted and bare values,
    // and character entities. The first object has another type and must not become an entry,
    // which leaves three at the top: Start, Group and Web.
    const QByteArray hhc = R"(<HTML><BODY>
<OBJECT type="text/site properties"><param name="ImageType" value="Folder"></OBJECT>
<UL>
<LI> <OBJECT type="text/sitemap"><param name="Name" value="Start"><param name="Local" value="a.html"></OBJECT>
<LI> <OBJECT type="text/sitemap"><param name="Name" value="Group &amp; more"></OBJECT>
<UL>
  <li><object TYPE="TEXT/SITEMAP"><PARAM NAME="name" VALUE="Inner &#233;"><param name='local' value=sub/b.html></object>
  <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Deep"><param name="Local" value="/c.html#part"></OBJECT></UL>
</UL>
<LI> <OBJECT type="text/sitemap"><param name="Name" value="Web"><param name="Local" value="http://example.org/x"></OBJECT>
</UL></BODY></HTML>)";
    const std::vector<HelpTopicEntry> entries = ParseSiteMap(hhc);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, QStringLiteral("Start"));
    // Paths inside the file gain a leading slash: a.html becomes /a.html, while /c.html#part below
    // already has one and keeps its anchor.
    EXPECT_EQ(entries[0].local, QStringLiteral("/a.html"));
    EXPECT_EQ(entries[1].name, QStringLiteral("Group & more"));
    EXPECT_TRUE(entries[1].local.isEmpty());
    ASSERT_EQ(entries[1].children.size(), 1u);
    // Entity 233 is U+00E9, which is C3 A9 in UTF-8.
    EXPECT_EQ(entries[1].children[0].name, QString::fromUtf8("Inner \xC3\xA9"));
    EXPECT_EQ(entries[1].children[0].local, QStringLiteral("/sub/b.html"));
    ASSERT_EQ(entries[1].children[0].children.size(), 1u);
    EXPECT_EQ(entries[1].children[0].children[0].local, QStringLiteral("/c.html#part"));
    // A web address is kept as written, without a slash in front.
    EXPECT_EQ(entries[2].local, QStringLiteral("http://example.org/x"));
}

TEST(SiteMap, DamagedOrHostileInputStaysBounded) {
    // Deep nesting is flattened at 64 levels; stray closing lists and
    // unterminated tags are ignored.
    QByteArray deep = "</UL></UL><UL>";
    for (int i = 0; i < 5000; ++i) {
        deep += "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"n\"></OBJECT><UL>";
    }
    // The last object breaks off inside an attribute value.
    deep += "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"";
    const std::vector<HelpTopicEntry> entries = ParseSiteMap(deep);
    ASSERT_EQ(entries.size(), 1u);
    // The top entry counts as level 1 and each step to a child adds one, so a walk that ends at 64
    // has passed 63 child lists.
    int depth = 1;
    const HelpTopicEntry* e = &entries[0];
    while (!e->children.empty()) {
        EXPECT_LE(depth, 64);
        // Following the last child keeps to the newest entry of each level, the one a following
        // list is attached to.
        e = &e->children.back();
        ++depth;
    }
    EXPECT_EQ(depth, 64);
    EXPECT_TRUE(ParseSiteMap(QByteArray()).empty());
    // An object with neither a name nor a page yields no entry.
    EXPECT_TRUE(ParseSiteMap("<UL><LI><OBJECT type=\"text/sitemap\"></OBJECT></UL>").empty());
}

}  // namespace

// The desktop's shared list of recent files: a drawing opened gains a
// bookmark or refreshes its own, the other programs' bookmarks stay, and a
// file that is not a well-formed list is never rewritten.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <pugixml.hpp>

#include <string>

#include "host/ui/DesktopRecentList.h"

namespace {

// Each test gets a fresh temporary folder as XDG_DATA_HOME, so the list read and written there is
// not the user's own. The folder starts with one file, the drawing; the list exists only once a
// test or the code under test writes it.
class DesktopRecentList : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        // Must be read before the next line overwrites the variable; TearDown puts this value
        // back.
        m_saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
        m_list = m_home.filePath(QStringLiteral("recently-used.xbel"));
        m_drawing = m_home.filePath(QStringLiteral("plan.vsdx"));
        // Opening for writing creates the file, and an empty one will do. It is one of the two
        // files that the malformed-list test counts in the folder.
        QFile f(m_drawing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_saved); }

    // A failed open ends only this helper, because the fatal assertion returns from Write and not
    // from the test that called it.
    void Write(const QByteArray& bytes) {
        QFile f(m_list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing list reads as empty bytes, which Parsed then reports as not well-formed, since
    // pugixml wants a document element.
    QByteArray Read() const {
        QFile f(m_list);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The list as parsed; fails the test when it is not well-formed.
    pugi::xml_document Parsed() const {
        // load_buffer works on its own copy of the bytes, so the returned document does not depend
        // on the local array.
        pugi::xml_document doc;
        const QByteArray bytes = Read();
        EXPECT_TRUE(doc.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return doc;
    }
    static std::string Href(const QString& path) {
        return QUrl::fromLocalFile(path).toEncoded().toStdString();
    }
    // Walks from a bookmark down to the host's own application entry. pugixml answers a missing
    // child with an empty node whose lookups are empty too, so a gap anywhere on the way gives a
    // node that tests false.
    static pugi::xml_node Ours(pugi::xml_node bookmark) {
        return bookmark.child("info")
            .child("metadata")
            .child("bookmark:applications")
            .find_child_by_attribute("bookmark:application", "name", "jotlet-host");
    }

    QTemporaryDir m_home;
    QByteArray m_saved;
    QString m_list;
    QString m_drawing;
};

TEST_F(DesktopRecentList, FollowsXdgDataHome) {
    EXPECT_EQ(hostui::DesktopRecentListPath(), m_list);
}

TEST_F(DesktopRecentList, CreatesTheListWithTheDrawingsBookmark) {
    ASSERT_TRUE(hostui::RecordInDesktopRecentList(m_drawing));
    const pugi::xml_document doc = Parsed();
    const pugi::xml_node xbel = doc.child("xbel");
    EXPECT_STREQ(xbel.attribute("xmlns:bookmark").value(),
                 "http://www.freedesktop.org/standards/desktop-bookmarks");
    EXPECT_STREQ(xbel.attribute("xmlns:mime").value(),
                 "http://www.freedesktop.org/standards/shared-mime-info");
    const pugi::xml_node b = xbel.child("bookmark");
    ASSERT_TRUE(b);
    EXPECT_EQ(b.attribute("href").value(), Href(m_drawing));
    for (const char* stamp : {"added", "modified", "visited"}) {
        EXPECT_TRUE(QDateTime::fromString(b.attribute(stamp).value(), Qt::ISODateWithMs).isValid())
            << stamp;
    }
    const pugi::xml_node metadata = b.child("info").child("metadata");
    EXPECT_STREQ(metadata.attribute("owner").value(), "http://freedesktop.org");
    // A missing attribute also reads as an empty string, so this checks that the type is both
    // present and filled in.
    EXPECT_STRNE(metadata.child("mime:mime-type").attribute("type").value(), "");
    const pugi::xml_node app = Ours(b);
    ASSERT_TRUE(app);
    EXPECT_STREQ(app.attribute("exec").value(), "'jotlet-host %u'");
    EXPECT_EQ(app.attribute("count").as_int(), 1);
}

TEST_F(DesktopRecentList, KeepsOtherProgramsBookmarks) {
    const QByteArray other =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/"
        "desktop-bookmarks\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <bookmark href=\"file:///home/u/letter.txt\" added=\"2026-01-01T00:00:00Z\" "
        "modified=\"2026-01-01T00:00:00Z\" visited=\"2026-01-01T00:00:00Z\">\n"
        "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
        "<bookmark:applications><bookmark:application name=\"editor\" exec=\"&apos;editor "
        "%u&apos;\" modified=\"2026-01-01T00:00:00Z\" count=\"7\"/></bookmark:applications>"
        "</metadata></info>\n"
        "  </bookmark>\n"
        "</xbel>\n";
    Write(other);
    ASSERT_TRUE(hostui::RecordInDesktopRecentList(m_drawing));
    const pugi::xml_document doc = Parsed();
    const pugi::xml_node theirs =
        doc.child("xbel").find_child_by_attribute("bookmark", "href", "file:///home/u/letter.txt");
    ASSERT_TRUE(theirs);
    // The stamp and the count of 7 below are those written above: recording another file must not
    // touch this entry.
    EXPECT_STREQ(theirs.attribute("visited").value(), "2026-01-01T00:00:00Z");
    const pugi::xml_node editor = theirs.child("info")
                                      .child("metadata")
                                      .child("bookmark:applications")
                                      .child("bookmark:application");
    EXPECT_STREQ(editor.attribute("name").value(), "editor");
    EXPECT_EQ(editor.attribute("count").as_int(), 7);
    EXPECT_TRUE(Ours(
        doc.child("xbel").find_child_by_attribute("bookmark", "href", Href(m_drawing).c_str())));
}

TEST_F(DesktopRecentList, OpeningAgainRefreshesTheOneBookmark) {
    ASSERT_TRUE(hostui::RecordInDesktopRecentList(m_drawing));
    // Parsed returns a temporary document and the nodes end with it, so the value is copied into a
    // string within the same statement.
    const std::string added = Parsed().child("xbel").child("bookmark").attribute("added").value();
    const std::string firstVisit =
        Parsed().child("xbel").child("bookmark").attribute("visited").value();
    // Keeps the two visited stamps apart; two openings within the same millisecond could carry
    // equal ones.
    QThread::msleep(5);
    ASSERT_TRUE(hostui::RecordInDesktopRecentList(m_drawing));
    const pugi::xml_document doc = Parsed();
    int bookmarks = 0;
    for (pugi::xml_node b : doc.child("xbel").children("bookmark")) {
        ++bookmarks;
        EXPECT_EQ(b.attribute("added").value(), added);
        EXPECT_NE(b.attribute("visited").value(), firstVisit);
        EXPECT_EQ(Ours(b).attribute("count").as_int(), 2);
        EXPECT_EQ(std::distance(b.child("info").children("metadata").begin(),
                                b.child("info").children("metadata").end()),
                  1);
    }
    // The loop would also pass over an empty list, so the count proves that the bookmark is there
    // at all.
    EXPECT_EQ(bookmarks, 1);
}

TEST_F(DesktopRecentList, LeavesAMalformedListByteForByte) {
    const struct {
        const char* what;
        // The bytes that are not XML begin with a NUL, so their length is given: two control bytes
        // and the seven letters of "garbage" make 9. Without it the array would end at the NUL and
        // be empty.
        QByteArray bytes;
    } cases[] = {
        {"cut short",
         "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=\"file:///a\""},
        {"not a bookmark list", "<?xml version=\"1.0\"?>\n<html><body/></html>\n"},
        {"not XML", QByteArray("\x00\x01garbage", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        EXPECT_FALSE(hostui::RecordInDesktopRecentList(m_drawing));
        EXPECT_EQ(Read(), c.bytes);
        // The two files are the drawing from SetUp and the list itself.
        EXPECT_EQ(QDir(m_home.path()).entryList(QDir::Files).size(), 2);  // no temporary left
    }
}

TEST_F(DesktopRecentList, PercentEncodesSpacesAndNonAsciiInTheHref) {
    const QString folder = m_home.filePath(QStringLiteral("Pläne 2026"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString drawing = folder + QStringLiteral("/Büro plan.vsdx");
    // The unnamed QFile creates the empty drawing and closes it again at the end of the statement.
    QFile(drawing).open(QIODevice::WriteOnly);
    ASSERT_TRUE(hostui::RecordInDesktopRecentList(drawing));
    const std::string href = Parsed().child("xbel").child("bookmark").attribute("href").value();
    // In UTF-8 "ä" is the bytes C3 A4 and "ü" is C3 BC, each written as a percent escape, and a
    // space becomes %20. The temporary folder's own path is put in as it is, which holds while it
    // has no characters that need escaping.
    EXPECT_EQ(href, "file://" + QFile::encodeName(m_home.path()).toStdString() +
                        "/Pl%C3%A4ne%202026/B%C3%BCro%20plan.vsdx");
}

}  // namespace

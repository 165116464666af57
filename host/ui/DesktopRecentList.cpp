/*
 * Adds a just opened drawing to the desktop's XML list of recent files by reading the whole
 * document, changing one bookmark in memory and writing the whole document back.
 * RecordInDesktopRecentList drives the steps: it finds or appends the bookmark, then its metadata,
 * then this program's application entry, with small helpers that return an existing node or create
 * it. Failures to read or parse end the call before anything is written, so the list on disk is
 * replaced only at the last step.
 */
#include "host/ui/DesktopRecentList.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>

#include <pugixml.hpp>

#include <cstring>
#include <sstream>
#include <string>

namespace hostui {
namespace {

const char* const kBookmarkNamespace = "http://www.freedesktop.org/standards/desktop-bookmarks";
const char* const kMimeNamespace = "http://www.freedesktop.org/standards/shared-mime-info";
const char* const kOwner = "http://freedesktop.org";
const char* const kProgram = "jotlet-host";

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// The attribute, added when missing.
pugi::xml_attribute Attribute(pugi::xml_node node, const char* name) {
    // pugixml handles are light references into the document, so writing through the returned
    // attribute changes the tree itself.
    pugi::xml_attribute a = node.attribute(name);
    return a ? a : node.append_attribute(name);
}

pugi::xml_node Child(pugi::xml_node node, const char* name) {
    pugi::xml_node c = node.child(name);
    return c ? c : node.append_child(name);
}

// The freedesktop metadata of a bookmark, made when missing.
pugi::xml_node Metadata(pugi::xml_node bookmark) {
    pugi::xml_node info = Child(bookmark, "info");
    for (pugi::xml_node m : info.children("metadata")) {
        // Metadata blocks of other owners are passed over; one with this owner is reused, so
        // repeated calls do not pile up blocks.
        if (std::strcmp(m.attribute("owner").value(), kOwner) == 0) {
            return m;
        }
    }
    pugi::xml_node m = info.append_child("metadata");
    m.append_attribute("owner") = kOwner;
    return m;
}

bool SameFile(const char* href, const QString& absolute, const std::string& encoded) {
    if (encoded == href) {
        return true;
    }
    const QUrl url(QString::fromUtf8(href));
    return url.isLocalFile() && url.toLocalFile() == absolute;
}

}  // namespace

QString DesktopRecentListPath() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || QDir::isRelativePath(data)) {
        data = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return data + QStringLiteral("/recently-used.xbel");
}

bool RecordInDesktopRecentList(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const std::string href = QUrl::fromLocalFile(absolute).toEncoded().toStdString();
    const QString listPath = DesktopRecentListPath();

    pugi::xml_document doc;
    QFile file(listPath);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        // The parser drops the XML declaration and comments by default. The two extra flags keep
        // them in the tree, so they survive when the whole file is written back.
        const pugi::xml_parse_result parsed =
            doc.load_buffer(bytes.constData(), static_cast<std::size_t>(bytes.size()),
                            pugi::parse_default | pugi::parse_declaration | pugi::parse_comments);
        // A file with another root element is treated like a broken one and is left alone rather
        // than overwritten.
        if (!parsed || std::strcmp(doc.document_element().name(), "xbel") != 0) {
            return false;
        }
    } else {
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        doc.append_child("xbel").append_attribute("version") = "1.0";
    }
    pugi::xml_node xbel = doc.document_element();
    // The elements added below carry the prefixes "bookmark:" and "mime:". pugixml treats a prefix
    // as plain part of the name and declares nothing itself, so a root without these declarations
    // would give XML that namespace-aware readers reject.
    if (!xbel.attribute("xmlns:bookmark")) {
        xbel.append_attribute("xmlns:bookmark") = kBookmarkNamespace;
    }
    if (!xbel.attribute("xmlns:mime")) {
        xbel.append_attribute("xmlns:mime") = kMimeNamespace;
    }

    const std::string now = Utf8(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    pugi::xml_node bookmark;
    for (pugi::xml_node b : xbel.children("bookmark")) {
        if (SameFile(b.attribute("href").value(), absolute, href)) {
            bookmark = b;
            break;
        }
    }
    // Only a new bookmark gets "added"; an existing one keeps its first date while "modified" and
    // "visited" move on.
    if (!bookmark) {
        bookmark = xbel.append_child("bookmark");
        bookmark.append_attribute("href") = href.c_str();
        bookmark.append_attribute("added") = now.c_str();
    }
    Attribute(bookmark, "modified") = now.c_str();
    Attribute(bookmark, "visited") = now.c_str();

    pugi::xml_node metadata = Metadata(bookmark);
    if (!metadata.child("mime:mime-type")) {
        const QString type = QMimeDatabase().mimeTypeForFile(absolute).name();
        metadata.prepend_child("mime:mime-type").append_attribute("type") = Utf8(type).c_str();
    }
    pugi::xml_node applications = Child(metadata, "bookmark:applications");
    pugi::xml_node application;
    for (pugi::xml_node a : applications.children("bookmark:application")) {
        if (std::strcmp(a.attribute("name").value(), kProgram) == 0) {
            application = a;
            break;
        }
    }
    if (!application) {
        application = applications.append_child("bookmark:application");
        application.append_attribute("name") = kProgram;
        application.append_attribute("exec") = "'jotlet-host %u'";
    }
    Attribute(application, "modified") = now.c_str();
    pugi::xml_attribute count = Attribute(application, "count");
    // A missing or freshly made attribute reads as 0, so the first use stores 1, and a stored 4
    // becomes 5.
    count = count.as_uint() + 1;

    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    if (!QDir().mkpath(QFileInfo(listPath).absolutePath())) {
        return false;
    }
    QSaveFile save(listPath);
    if (!save.open(QIODevice::WriteOnly)) {
        return false;
    }
    save.write(text.data(), static_cast<qint64>(text.size()));
    // QSaveFile remembers a failed write, and commit then returns false and leaves the old list in
    // place, which is why the result of write needs no test of its own.
    return save.commit();
}

}  // namespace hostui

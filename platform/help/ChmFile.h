#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "platform/PlatformExport.h"

namespace platform {

// One compiled HTML Help file opened for reading (through libchm). Paths of
// the objects inside it start with '/' ("/index.html"); a path without the
// leading '/' is taken as if it had one. Not copyable; closes the file when
// destroyed.
class JOTLET_PLATFORM_API ChmFile {
  public:
    // How long opening may spend reading the whole file in a child process
    // before it is trusted: a real help file takes milliseconds, and a
    // damaged one that keeps the help file library busy longer is refused.
    static constexpr std::chrono::milliseconds ProbeTimeLimit{3000};

    // Opens `path`. Returns null and sets `error` (may be null) when the file
    // is missing, unreadable, not a compiled help file, or damaged (the help
    // file library fails on it, or reading it takes longer than probeLimit).
    static std::unique_ptr<ChmFile> Open(const QString& path, QString* error,
                                         std::chrono::milliseconds probeLimit = ProbeTimeLimit);
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    const QString& FilePath() const { return m_path; }
    // The project's settings recorded in the file; empty when the file does
    // not record them. Topic and file names are object paths with a leading '/'.
    const QString& DefaultTopic() const { return m_defaultTopic; }
    const QString& Title() const { return m_title; }
    const QString& ContentsFile() const { return m_contentsFile; }
    const QString& IndexFile() const { return m_indexFile; }

    bool Contains(const QString& objectPath) const;
    // The bytes of the object at `objectPath`; nullopt when there is none, or
    // when it cannot be read or is larger than MaxObjectSize.
    std::optional<QByteArray> Read(const QString& objectPath) const;
    // Every object path of the file ending in `suffix` (case-insensitive).
    std::vector<QString> ObjectsEndingWith(const QString& suffix) const;

    static constexpr qint64 MaxObjectSize = 64 * 1024 * 1024;

  private:
    struct Handle;
    ChmFile(QString path, std::unique_ptr<Handle> handle);
    void ReadSystemRecords();

    QString m_path;
    std::unique_ptr<Handle> m_handle;
    QString m_defaultTopic;
    QString m_title;
    QString m_contentsFile;
    QString m_indexFile;
};

// One entry of a contents (.hhc) or index (.hhk) file: its name, the topic it
// opens (an object path, empty for a heading without a page) and the entries
// nested under it.
struct HelpTopicEntry {
    QString name;
    QString local;
    std::vector<HelpTopicEntry> children;
};

// Reads the site map of a contents or index file: the "text/sitemap" objects
// with their "Name" and "Local" parameters, nested by <UL> lists. Tolerates
// unclosed tags, upper or lower case and entities; nesting beyond 64 levels
// is flattened into the 64th. Local names are made object paths ('/' first).
JOTLET_PLATFORM_API std::vector<HelpTopicEntry> ParseSiteMap(const QByteArray& html);

}  // namespace platform

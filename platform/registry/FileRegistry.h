#pragma once

// The registry kept in one text file (RegistryTree's form). Every call reads
// the file afresh, so changes made by another process are seen at once; every
// change is made under a lock file ("<file>.lock") on contents re-read under
// that lock, and written to a temporary file that replaces the old one only
// when complete. A missing file is an empty store; the file and its folder are
// created by the first change. A file that exists but cannot be read makes
// every call fail with ERROR_ACCESS_DENIED and is never overwritten.

#include <QString>
#include <mutex>
#include <optional>

#include "platform/PlatformExport.h"
#include "platform/registry/RegistryStore.h"

namespace platform {

class JOTLET_PLATFORM_API FileRegistry : public RegistryStore {
  public:
    explicit FileRegistry(QString filePath);

    const QString& FilePath() const { return m_filePath; }

  protected:
    std::int32_t ReadTree(const Reader& read) override;
    std::int32_t ModifyTree(const Changer& change) override;

  private:
    struct FileStamp {
        unsigned long long device = 0, inode = 0;
        long long size = 0, mtimeSeconds = 0, mtimeNanoseconds = 0, ctimeSeconds = 0,
                  ctimeNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };

    // Brings m_tree up to date with the file; the file missing is an empty store.
    std::int32_t Refresh();
    std::optional<FileStamp> StampOfFile() const;

    QString m_filePath;
    std::mutex m_mutex;
    RegistryTree m_tree;
    // The stamp of the file m_tree was read from; empty when m_tree is not
    // known to match the file, a missing file reading as a stamp of zeros.
    std::optional<FileStamp> m_stamp;
};

}  // namespace platform

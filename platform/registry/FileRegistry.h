#pragma once

// The registry kept in one text file (RegistryTree's form). Every call reads
// the file afresh, so changes made by another process are seen at once; every
// change is made under a lock file ("<file>.lock") on contents re-read under
// that lock, and written to a temporary file that replaces the old one only
// when complete. A missing file is an empty store; the file and its folder are
// created by the first change. A file that exists but cannot be read makes
// every call fail with ERROR_ACCESS_DENIED and is never overwritten.

#include <QString>

#include "platform/registry/RegistryStore.h"

namespace platform {

class FileRegistry : public RegistryStore {
  public:
    explicit FileRegistry(QString filePath);

    const QString& FilePath() const { return m_filePath; }

  protected:
    std::int32_t ReadTree(const Reader& read) override;
    std::int32_t ModifyTree(const Changer& change) override;

  private:
    std::int32_t Load(RegistryTree& tree) const;

    QString m_filePath;
};

}  // namespace platform

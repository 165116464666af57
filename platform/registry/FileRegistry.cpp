#include "platform/registry/FileRegistry.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <cerrno>

namespace platform {

namespace {

// How long a change waits for another process's lock before it fails.
constexpr int kLockWaitMs = 5000;
// A lock older than this is left over by a process that died.
constexpr int kStaleLockMs = 30000;

}  // namespace

FileRegistry::FileRegistry(QString filePath) : m_filePath(std::move(filePath)) {}

std::optional<FileRegistry::FileStamp> FileRegistry::StampOfFile() const {
    struct stat info {};
    const QByteArray path = QFile::encodeName(m_filePath);
    if (::stat(path.constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileStamp{};
        return std::nullopt;
    }
    return FileStamp{
        static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
        static_cast<long long>(info.st_size),         static_cast<long long>(info.st_mtim.tv_sec),
        static_cast<long long>(info.st_mtim.tv_nsec), static_cast<long long>(info.st_ctim.tv_sec),
        static_cast<long long>(info.st_ctim.tv_nsec)};
}

std::int32_t FileRegistry::Refresh() {
    const auto stamp = StampOfFile();
    if (!stamp) {
        m_stamp.reset();
        return reg::ERROR_ACCESS_DENIED;
    }
    if (m_stamp && *m_stamp == *stamp)
        return reg::ERROR_SUCCESS;
    m_stamp.reset();
    if (*stamp == FileStamp{}) {
        m_tree = RegistryTree{};
        m_stamp = stamp;
        return reg::ERROR_SUCCESS;
    }
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return reg::ERROR_ACCESS_DENIED;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return reg::ERROR_ACCESS_DENIED;
    m_tree = RegistryTree::Parse(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // The stamp taken before reading: a change made while reading is read next time.
    m_stamp = stamp;
    return reg::ERROR_SUCCESS;
}

std::int32_t FileRegistry::ReadTree(const Reader& read) {
    std::lock_guard guard(m_mutex);
    if (const auto rc = Refresh(); rc != reg::ERROR_SUCCESS)
        return rc;
    return read(m_tree);
}

std::int32_t FileRegistry::ModifyTree(const Changer& change) {
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        return reg::ERROR_ACCESS_DENIED;

    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs)) {
        return lock.error() == QLockFile::LockFailedError ? reg::ERROR_LOCK_VIOLATION
                                                          : reg::ERROR_ACCESS_DENIED;
    }

    std::lock_guard guard(m_mutex);
    if (const auto rc = Refresh(); rc != reg::ERROR_SUCCESS)
        return rc;
    bool changed = false;
    const auto rc = change(m_tree, changed);
    if (!changed)
        return rc;
    // From here m_tree no longer matches the file until the file is written.
    m_stamp.reset();
    if (rc != reg::ERROR_SUCCESS)
        return rc;

    const std::string text = m_tree.Serialize();
    QSaveFile out(m_filePath);
    if (!out.open(QIODevice::WriteOnly))
        return reg::ERROR_ACCESS_DENIED;
    if (out.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !out.commit()) {
        return reg::ERROR_WRITE_FAULT;
    }
    // Still under the lock, so no other writer came between.
    m_stamp = StampOfFile();
    return reg::ERROR_SUCCESS;
}

}  // namespace platform

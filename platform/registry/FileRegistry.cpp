#include "platform/registry/FileRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace platform {

namespace {

// How long a change waits for another process's lock before it fails.
constexpr int kLockWaitMs = 5000;
// A lock older than this is left over by a process that died.
constexpr int kStaleLockMs = 30000;

}  // namespace

FileRegistry::FileRegistry(QString filePath) : m_filePath(std::move(filePath)) {}

std::int32_t FileRegistry::Load(RegistryTree& tree) const {
    QFile file(m_filePath);
    if (!file.exists()) {
        tree = RegistryTree{};
        return reg::ERROR_SUCCESS;
    }
    if (!file.open(QIODevice::ReadOnly))
        return reg::ERROR_ACCESS_DENIED;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return reg::ERROR_ACCESS_DENIED;
    tree = RegistryTree::Parse(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return reg::ERROR_SUCCESS;
}

std::int32_t FileRegistry::ReadTree(const Reader& read) {
    RegistryTree tree;
    if (const auto rc = Load(tree); rc != reg::ERROR_SUCCESS)
        return rc;
    return read(tree);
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

    RegistryTree tree;
    if (const auto rc = Load(tree); rc != reg::ERROR_SUCCESS)
        return rc;
    bool changed = false;
    const auto rc = change(tree, changed);
    if (rc != reg::ERROR_SUCCESS || !changed)
        return rc;

    const std::string text = tree.Serialize();
    QSaveFile out(m_filePath);
    if (!out.open(QIODevice::WriteOnly))
        return reg::ERROR_ACCESS_DENIED;
    if (out.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !out.commit()) {
        return reg::ERROR_WRITE_FAULT;
    }
    return reg::ERROR_SUCCESS;
}

}  // namespace platform

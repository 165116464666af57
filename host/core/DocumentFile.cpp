// The file keeping of one open drawing (see DocumentFile.h).

#include "host/core/DocumentFile.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace host {

std::string DocumentFile::PathOf(const std::string& path) {
    std::error_code ec;
    // weakly_canonical also accepts a path whose last parts do not exist yet, so a file still to
    // be written can be named.
    std::filesystem::path p =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path), ec);
    return ec ? path : p.string();
}

DocumentFile::DocumentFile(std::string path, PackageLimits limits, const LockSettings& settings)
    : m_path(std::move(path)), m_limits(limits), m_settings(&settings) {}

void DocumentFile::SetReadOnly(const std::string& reason) {
    // ReadOnly() tests whether this string is non-empty, so an empty reason is replaced by a
    // default text.
    m_readOnly = reason.empty() ? std::string("read-only") : reason;
    m_lock.reset();
}

void DocumentFile::AdoptLock(std::unique_ptr<DrawingLock> lock) {
    m_lock = std::move(lock);
    m_lockedBy.reset();
}

void DocumentFile::TakeLock(bool wait) {
    if (m_lock) {
        return;
    }
    if (wait) {
        m_lock = DrawingLock::Acquire(m_path, m_settings->wait, m_settings->program);
        m_lockedBy.reset();
        return;
    }
    std::optional<LockHolder> holder;
    m_lock = DrawingLock::TryAcquire(m_path, m_settings->program, &holder);
    m_lockedBy = m_lock ? std::nullopt : holder;
}

void DocumentFile::FollowChanges(bool saved) {
    if (saved) {
        Release();
    } else if (!m_lock && !ReadOnly()) {
        // Tried again at each unsaved change while the lock is missing, so a lock that another
        // holder has let go can still be picked up.
        TakeLock(false);
    }
}

void DocumentFile::Release() {
    m_lock.reset();
    m_lockedBy.reset();
}

bool DocumentFile::ChangedOnDisk(Drawing& drawing) const {
    const std::optional<FileIdentity> now = FileIdentity::Of(m_path);
    // A file whose identity cannot be read counts as changed.
    return !now || *now != drawing.Parts().Identity();
}

FileIdentity DocumentFile::OnDisk() const {
    return FileIdentity::Of(m_path).value_or(FileIdentity{});
}

std::unique_ptr<Drawing> DocumentFile::Read(const Progress& progress) const {
    return Drawing::Open(m_path, progress, m_limits);
}

void DocumentFile::Write(Drawing& drawing, const Progress& progress) {
    drawing.Save(m_path, progress);
}

bool DocumentFile::WriteAs(Drawing& drawing, const std::string& path, const Progress& progress) {
    const std::string target = PathOf(path);
    if (target == m_path) {
        TakeLock(true);
        drawing.Save(target, progress);
        // Cleared only after the save, so a failed one leaves the file read-only.
        m_readOnly.clear();
        return false;
    }
    // The new lock stays local until the save succeeds. If Save throws, the path, the old lock and
    // the read-only state are untouched and the new lock is let go. Moving it into m_lock
    // afterwards frees the old one.
    auto lock = DrawingLock::Acquire(target, m_settings->wait, m_settings->program);
    drawing.Save(target, progress);
    m_lock = std::move(lock);
    m_path = target;
    m_readOnly.clear();
    return true;
}

// Unlike Reread this keeps m_lock; Release, or FollowChanges with saved set, lets it go.
void DocumentFile::Written() {
    m_declined.reset();
    m_lockedBy.reset();
}

void DocumentFile::Reread() {
    m_lock.reset();
    m_lockedBy.reset();
    m_declined.reset();
}

}  // namespace host

#pragma once

// The file keeping of one open drawing: the path it is kept under, whether it
// may be saved over (read-only), the lock that guards the file from the
// document's first unsaved change to its save, whether another program
// changed the file since it was read or last written, and the reading and
// writing of the file. HostDocument owns one and decides when each happens
// (with its events and questions); this class does it.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/core/Drawing.h"
#include "host/core/DrawingLock.h"
#include "host/core/FileIdentity.h"

namespace host {

// How the documents of one application take their drawings' locks.
struct LockSettings {
    // How long a save waits for another holder of the drawing's lock.
    std::chrono::milliseconds wait{5000};
    // The program named in the lock files.
    std::string program = "jotlet-host";
};

class DocumentFile {
  public:
    // The absolute, normal form of `path`: the name a document is kept and
    // found again under (`path` itself when it cannot be made).
    static std::string PathOf(const std::string& path);

    // `path` as PathOf gives it; `settings` are read at each use and outlive this.
    DocumentFile(std::string path, PackageLimits limits, const LockSettings& settings);

    const std::string& Path() const { return m_path; }

    // A read-only file is never written over; `reason` says why (another
    // holds it, this user may not write it). Lets go of the lock.
    void SetReadOnly(const std::string& reason);
    bool ReadOnly() const { return !m_readOnly.empty(); }
    const std::string& ReadOnlyReason() const { return m_readOnly; }

    // A lock the caller took before reading the drawing.
    void AdoptLock(std::unique_ptr<DrawingLock> lock);
    bool HoldsLock() const { return m_lock != nullptr; }
    // Who held the drawing when the lock last could not be taken without
    // waiting; nullopt once it is held.
    const std::optional<LockHolder>& LockedBy() const { return m_lockedBy; }
    // Takes the lock unless it is held: waiting for another holder (then
    // throws naming it), or without waiting (then LockedBy names the holder).
    void TakeLock(bool wait);
    // The document changed: back where the file is (`saved`) nothing is left
    // to guard and the lock goes; with unsaved changes it is taken without
    // waiting, unless the file is read-only.
    void FollowChanges(bool saved);
    // Nothing unsaved is left to guard: lets go of the lock.
    void Release();

    // The file on disk is not the one `drawing` read or last wrote.
    bool ChangedOnDisk(Drawing& drawing) const;
    // The state of the file on disk now; FileIdentity{} when it is gone.
    FileIdentity OnDisk() const;
    // The disk-change question was answered Cancel for `state` of the file;
    // Declined tells that state from later ones until the next read or write.
    void Decline(const FileIdentity& state) { m_declined = state; }
    bool Declined(const FileIdentity& state) const { return m_declined == state; }

    // Reads the drawing from the file, with the limits it was first read with.
    std::unique_ptr<Drawing> Read(const Progress& progress) const;
    // Writes `drawing` over the file (the caller took the lock).
    void Write(Drawing& drawing, const Progress& progress);
    // Writes `drawing` to `path`. The own file is written under its lock
    // (waiting for it); another file under that file's lock, after which the
    // drawing is kept there: it holds that lock, lets go of the old one and
    // answers true. Either way it is no longer read-only.
    bool WriteAs(Drawing& drawing, const std::string& path, const Progress& progress);
    // After a write: nobody else holds the file and no state of it is declined.
    void Written();
    // After the drawing was read again: nothing unsaved to guard, nothing declined.
    void Reread();

  private:
    std::string m_path;
    std::string m_readOnly;
    PackageLimits m_limits;
    const LockSettings* m_settings;
    std::unique_ptr<DrawingLock> m_lock;
    std::optional<LockHolder> m_lockedBy;
    // The state of the file whose disk-change question was answered Cancel.
    std::optional<FileIdentity> m_declined;
};

}  // namespace host

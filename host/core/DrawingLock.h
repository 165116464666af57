#pragma once

// The exclusive lock a program takes on a drawing while it reads, changes and
// writes it. Two marks make it, both taken for the whole time:
//
// - the lock file ".~lock.NAME#" beside the drawing, in the form other office
//   programs write and honour (one entry "full name,login,host,DD.MM.YYYY
//   HH:MM,program;" with ',', ';' and '\' escaped by '\'), so that a user of
//   another editor sees who holds the drawing; our own programs also hold an
//   flock on it, which tells a live holder from a lock file left by one that
//   died;
// - on the drawing file itself, an flock and an open-file-description record
//   lock (a write lock when this user may write the file): other office
//   programs take a record lock on a drawing they edit, and see ours.
//
// The lock file appears under its name with its entry already in it (linked
// from a file written beside it), so no reader meets a live holder's lock
// file empty; an empty one (another program's, being written) is honoured for
// a short while. A write record lock of another on the drawing holds it off
// as the lock file does.
//
// A lock file that another program wrote (or one of ours on another host) is
// honoured for as long as it exists; one of ours from this host that no
// process holds any more is stale and taken over. When the lock file cannot
// be made because its name would be too long for the file system, the flock
// on the drawing alone guards it.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace host {

// Who holds a drawing, as its lock file says.
struct LockHolder {
    std::string fullName;  // may be empty
    std::string login;
    std::string host;
    std::string since;     // "DD.MM.YYYY HH:MM", local time of the holder
    std::string program;   // what the holder wrote in the last field
    std::string lockFile;  // the lock file's path; empty when only an flock holds it

    // "Jane Doe (jdoe on box) since 18.12.2024 13:56"; "another program" when
    // nothing is known of the holder.
    std::string Describe() const;
};

class DrawingLock {
  public:
    // Takes the lock of the drawing at `path` (which need not exist yet; for
    // a symbolic link, of the file it names), waiting up to `wait` while another holds it.
    // `program` names this program in the lock file. Throws base::RuntimeError naming the holder
    // when the wait is over, or naming the problem when the lock cannot be
    // made (a folder this user cannot write).
    static std::unique_ptr<DrawingLock> Acquire(const std::string& path,
                                                std::chrono::milliseconds wait,
                                                const std::string& program);
    // Takes the lock without waiting; null when another holds it (then
    // `holder`, when given, says who) or when it cannot be made (`holder`
    // then empty).
    static std::unique_ptr<DrawingLock> TryAcquire(const std::string& path,
                                                   const std::string& program,
                                                   std::optional<LockHolder>* holder = nullptr);
    // Who holds the drawing's lock now (any process, this one included);
    // nullopt when it is free. Never takes the lock.
    static std::optional<LockHolder> HeldBy(const std::string& path);

    // Removes the lock file that a program of ours on this host left when it
    // died (nobody holds it); true when there was one. Every other lock file,
    // and one being written, stays. A save of the drawing calls it.
    static bool RemoveStale(const std::string& path);

    // ".~lock.NAME#" in the drawing's folder.
    static std::string LockFilePath(const std::string& path);
    // The entry this process writes into lock files.
    static std::string OwnEntry(const std::string& program);
    // Reads one lock-file entry; nullopt when the text is not one.
    static std::optional<LockHolder> ParseEntry(const std::string& text);

    // Releases the lock: the lock file is removed, the flocks dropped.
    ~DrawingLock();
    DrawingLock(const DrawingLock&) = delete;
    DrawingLock& operator=(const DrawingLock&) = delete;

    const std::string& Path() const { return m_path; }

  private:
    DrawingLock() = default;
    // Again: what was seen changed meanwhile (a name gone, a stale file
    // removed), so the attempt starts over.
    enum class Outcome { Taken, Held, Failed, Again };
    static Outcome TryOnce(const std::string& path, const std::string& program,
                           std::unique_ptr<DrawingLock>& lock, std::optional<LockHolder>& holder,
                           std::string& problem);
    // The lock file as it is now: Taken when there is none (or its name is
    // too long to be one), Held when it stands, Again once a stale one is gone.
    static Outcome ExamineLockFile(const std::string& lockFile, std::optional<LockHolder>& holder,
                                   std::string& problem);
    // Makes the lock file with this process's entry in it, into `l`; Again
    // when another made it first.
    static Outcome CreateLockFile(const std::string& lockFile, const std::string& program,
                                  DrawingLock& l, std::string& problem);
    // The flock and the record lock on the drawing itself, into `l`.
    static Outcome LockDrawingFile(const std::string& path, DrawingLock& l);

    std::string m_path;
    std::string m_lockFile;
    int m_lockFd = -1;
    int m_drawingFd = -1;
};

}  // namespace host

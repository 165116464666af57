#pragma once

// The temporary file a save writes beside the drawing before renaming it
// over the drawing, and the removal of those that a save which died left
// behind.
//
// Its name is short whatever the drawing's name (".jotlet-" + a hash of the
// drawing's name + "-" + six random characters), so a drawing whose name is
// as long as the file system allows can still be saved. The writer holds an
// flock on it while it lives; a temporary file of the drawing that nobody
// locks is a dead save's.
//
// A save that writes the drawing in place (see Package.cpp) first copies the
// drawing's bytes into such a file and, once the copy is complete and flushed,
// renames it to ".jotlet-" + hash + "-safe-" + the drawing file's inode in hex
// + "-" + the same six characters: the safe copy. While it exists the drawing
// may be half written, so an open through any of the file's names in that
// folder reads the safe copy instead of the drawing, and the next save writes
// over the drawing with the safe copy as its own (restoring it when that save
// fails too). Only a save that finished removes a safe copy nobody holds.
// A name of the file in another folder does not see the copy.

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct TempFile {
    int fd = -1;
    std::string path;
};

// Creates and locks a new temporary file in the folder of `target`. A file
// that replaces an existing drawing starts private (0600; the save then gives
// it the drawing's mode); a new drawing's gets 0666 less the umask. Throws
// base::RuntimeError naming the folder when it cannot be made.
TempFile CreateTempBeside(const std::string& target, bool replacing);

// Removes the temporary files of earlier saves of `target` that died (and
// those of the older ".NAME.saving-XXXXXX" form), and the safe copies nobody
// holds of its file (made through any name) or made through this name of a
// file no name in the folder has any more; returns how many. Only for when `target` holds a
// complete drawing that a save just wrote: a dead save's safe copy may hold the only complete copy
// of the drawing until then.
int RemoveLeftoverTemps(const std::string& target);

// Renames the complete, flushed temporary file `tmp` of `target` to the name
// of a safe copy of the drawing file `inode` (then flushes the folder);
// `tmp.path` becomes that name. Throws base::RuntimeError when it cannot.
void MarkSafeCopy(TempFile& tmp, const std::string& target, std::uint64_t inode);

struct SafeCopy {
    std::string path;
    bool live = false;  // a save is writing the drawing now; otherwise one died doing so
};

// A safe copy of the drawing file `inode` at `target`, held by a live save
// (which marks it with a record lock readers can test) or left by a dead
// one; nullopt when there is none.
std::optional<SafeCopy> FindSafeCopy(const std::string& target, std::uint64_t inode);

// Opens and locks a safe copy of the drawing file `inode` at `target` that a
// save which died left; nullopt when there is none (or a live save holds it).
std::optional<TempFile> AdoptSafeCopy(const std::string& target, std::uint64_t inode);

}  // namespace host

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
// those of the older ".NAME.saving-XXXXXX" form); returns how many.
int RemoveLeftoverTemps(const std::string& target);

}  // namespace host

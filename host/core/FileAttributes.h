#pragma once

// What a save keeps of the file it replaces, and whether it may replace it.
//
// A drawing is saved by writing a new file beside it and renaming that over
// it. The new file gets the old one's owner and group, its mode, and its
// extended attributes, access control list included; a drawing saved for the
// first time gets 0666 less the umask (and the folder's default access
// control list), as files other programs create. A drawing whose owner or
// group this user may not give a new file, or that has more than one name
// (hard links), is written in place instead (see Package.cpp), so that it
// keeps all of them.

#include <optional>
#include <string>

struct stat;

namespace host {

// Why this user may not replace the drawing at `path` (a file that exists
// and is read-only or not this user's to write; a folder this user may not
// create files in), or nullopt when a save may go ahead. Root is refused a
// file that has no write permission for anyone, as a user would expect of a
// read-only file.
std::optional<std::string> WriteProblem(const std::string& path);

// The file a save to `path` writes: `path` itself, or for a symbolic link the
// file it names, so that the link stays a link.
std::string SaveTargetOf(const std::string& path);

// Gives the new open file `fd` the owner and group of the file `st`
// describes; false when this user may not (the file is another user's, or
// its group is not one of this user's), leaving `fd` as it was.
bool GiveOwner(int fd, const struct stat& st);

// Gives the open file `fd` the owner, group, mode and extended attributes of
// the file `from` (as `st` describes it). Throws base::RuntimeError naming
// what could not be kept; an owner this user cannot give and security labels
// this user may not set are left as the system makes them.
void KeepAttributes(const std::string& from, const struct stat& st, int fd);

}  // namespace host

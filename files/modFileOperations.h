#pragma once

// Asking the user for a file, and the file-system checks made on the answer.
// What "in use" and "read-only" mean on Linux is written in files/README.md.

#include <QString>

#include <cstdint>

class QWidget;

namespace modFileOperations {

// The uses of GetSelectedFileName.
inline constexpr std::int32_t kModeImport = 0;
inline constexpr std::int32_t kModeExport = 1;
inline constexpr std::int32_t kModePicture = 4;

// An export path longer than this is refused with "Filename is too long".
inline constexpr qsizetype kMaxExportPathLength = 210;

// Asks for a file: mode kModeImport (open a text or RTF file), kModeExport
// (save the note) or kModePicture (open a picture). Returns the path chosen;
// an empty string when the user cancelled (cancelled is then true), for any
// other mode, or after a failure, which is reported (module
// modFileOperations, procedure GetSelectedFileName) with cancelled false.
// An open of a file in use shows "Sharing Violation" and asks again in that
// file's folder; a save to a path longer than kMaxExportPathLength or to a
// read-only file says so and asks again with the same name. owner, when
// given, owns the dialog.
QString GetSelectedFileName(std::int32_t mode, bool& cancelled, QWidget* owner);

// True when the file exists and this user may not replace it: it has no
// write permission for its owner, the user may not write it (permissions,
// a read-only file system), or its folder does not let the user put a new
// file in its place. False for a missing file and on any failure.
bool IsFileReadOnly(const QString& path);

// The path of a special folder by its shell number (5 documents, 12 the
// desktop, 39 pictures); empty when the folder does not exist.
QString FindSystemFolder(int folderId);

// True when another program is working on the file: another process holds
// an exclusive flock or an fcntl write lock on it, or an office lock file
// ".~lock.NAME#" stands beside it. A file that cannot be opened for reading
// counts as in use too, except a missing one. Takes no lock and leaves the
// file as it was.
bool IsFileInUse(const QString& path);

// True when the last four characters of fileName are extension, in any case
// (the whole name when it is shorter). The callers pass ".TXT" or ".RTF".
bool HasExtension(const QString& fileName, const QString& extension);

}  // namespace modFileOperations

#pragma once

#include <QString>

namespace modStringFunctions {

// Splits at the last path separator of the platform ('/'): folder is what
// stands before it, fileName what follows. Without a separator, folder is
// empty and fileName the whole path; a path ending in a separator has an
// empty fileName.
void SplitFilePath(const QString& path, QString& folder, QString& fileName);

}  // namespace modStringFunctions

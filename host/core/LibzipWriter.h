#pragma once

// The package written through the ZIP library, for what our own writer
// (ZipWriter.h) does not take: encrypted entries or entries in other
// compression methods, kept as they are stored, and ZIP64 sizes. The parts
// written afresh are deflated here and handed to the library compressed, so
// that it copies every entry as it is.

#include <vector>

#include "host/core/PartCache.h"

namespace host {

// Writes the package of `parts` into `out`, reporting the library's
// progress in thousandths. Throws std::runtime_error saying what failed.
void WriteZipWithLibzip(const PartCache& parts, std::vector<char>& out, const Progress& progress);

}  // namespace host

#pragma once

// The package written as a ZIP archive by our own code: the parts in their
// order, each written afresh (deflated from its DOM or bytes) or copied as
// its archive stores it, then the central directory and the archive's
// comment. An untouched entry is copied byte for byte: its local header,
// data and directory record as they were (flag bits, extra fields,
// attributes, comment), only its offset changed. A part written afresh, and
// an entry whose records the archive does not let be copied so, get what
// the ZIP library would write, without its copies: a local header with the
// sizes in place (no data descriptors), no extra fields, UTF-8 names
// flagged, the kept entry's method, time and attributes. Packages it does
// not take (encrypted or otherwise compressed entries, ZIP64 sizes) are
// written by the ZIP library (LibzipWriter.h).

#include <vector>

#include "host/core/PartCache.h"
#include "host/core/PartDeflater.h"

namespace host {

// Writes the package of `parts` into `out`; false when an entry needs what
// only the ZIP library writes (then `out` is to be dropped). Reports
// progress up to 999 of 1000. Throws std::runtime_error when a part cannot
// be read or compressed.
bool WriteZip(const PartCache& parts, std::vector<char>& out, const Progress& progress);

// Appends a part written afresh (Part::Fresh), deflated, to `out`.
DeflatedSums DeflateFresh(const Part& part, std::vector<char>& out);

}  // namespace host

#pragma once

// Deflates a part as a ZIP entry stores it, piece by piece: each piece of
// the part (see PartSerializer.h) is compressed on its own, primed with the
// last 32 KB of the piece before it (the window a single stream would have
// had) and ended on a byte boundary, so that the pieces join into one
// deflate stream as small as one made in one go, and the CRC of the whole
// is combined from theirs. The level is zlib's default (6): a part saved
// again comes out the size it was read at, save after save. The pieces of a
// part larger than one piece (at the time it is saved) are compressed on
// every core while the rest of it is still being written; a small part
// stays on the calling thread. The bytes do not depend on the threads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace host {

// The CRC and size of a deflated part's inflated bytes.
struct DeflatedSums {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

// Appends `doc`, serialised as the host writes a part, deflated to `out`,
// on `threads` threads (0: DeflateThreads(doc)). Throws std::runtime_error
// when the compressor fails.
DeflatedSums DeflateXml(const pugi::xml_document& doc, std::vector<char>& out,
                        std::size_t threads = 0);

// The threads DeflateXml takes for `doc` as it is now: every usable core
// when its text comes to more than one piece, else one.
std::size_t DeflateThreads(const pugi::xml_document& doc);

// Appends `bytes` deflated to `out`, on several threads when they are more
// than one piece. Throws std::runtime_error when the compressor fails.
DeflatedSums DeflateBytes(const std::string& bytes, std::vector<char>& out);

}  // namespace host

#pragma once

// Deflates a part as a ZIP entry stores it, piece by piece: each piece of
// the part (see PartSerializer.h) is compressed on its own and ended on a
// byte boundary, so that the pieces join into one deflate stream, and the
// CRC of the whole is combined from theirs. The pieces of a large part are
// compressed on several threads while the rest of it is still being
// written; a small part stays on the calling thread.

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

// Appends `doc`, serialised as the host writes a part, deflated to `out`.
// `sizeHint` is what the text is expected to come to (its size when it was
// read): above one piece, other threads compress while it is written.
// Throws std::runtime_error when the compressor fails.
DeflatedSums DeflateXml(const pugi::xml_document& doc, std::uint64_t sizeHint,
                        std::vector<char>& out);

// Appends `bytes` deflated to `out`, on several threads when they are more
// than one piece. Throws std::runtime_error when the compressor fails.
DeflatedSums DeflateBytes(const std::string& bytes, std::vector<char>& out);

}  // namespace host

#pragma once

// How a part's DOM is written back as the host stores it: no spaces added,
// attributes in single quotes, the host's own form of the declaration, the
// element that keeps removed nodes (Package::kRemovedNodes) left out, and
// control characters in attributes as hex references (&#xA;). The text is
// handed on in pieces of about a megabyte as it is written, so that a large
// part can be compressed while the rest of it is still being written.

#include <cstddef>
#include <functional>
#include <string>

#include <pugixml.hpp>

namespace host {

// The size at which the text of a part is cut into the next piece.
constexpr std::size_t kPartPieceBytes = 1 << 20;

// Writes `doc`, handing each piece of its text to `piece` in order. A piece
// never ends inside a character reference; its references are still in
// decimal, as the XML library writes them (HexCharRefs turns them to hex).
void SerializeInPieces(const pugi::xml_document& doc,
                       const std::function<void(std::string)>& piece);

// The text with the decimal references of newline, carriage return and tab
// (&#10;) written in hex (&#xA;), so that a changed part reads as the host's own.
std::string HexCharRefs(std::string text);

}  // namespace host

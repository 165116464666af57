#pragma once

// The preview a note badge shows while the pointer rests on it: the first
// lines of a note with their formatting, as HTML for a rich tooltip.

#include <string>

namespace overview {

// How much of a note a preview shows: paragraphs, then characters.
inline constexpr int kPreviewParagraphs = 6;
inline constexpr int kPreviewCharacters = 400;

// "Note N" in bold, then the first paragraphs of `note` (RTF, or plain text
// when it is not RTF) with their character and paragraph formats, and an
// ellipsis when there is more. Pictures are left out. Needs a
// QGuiApplication. Always starts with '<'.
std::string NotePreviewHtml(const std::string& note, int noteNumber);

}  // namespace overview

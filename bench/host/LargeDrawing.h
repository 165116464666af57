#pragma once

// Writes a large but ordinary .vsdx drawing for the benchmarks: `pages`
// pages of rectangles with text, `shapes` shapes in all, each carrying three
// plain-text notes of about `noteBytes` bytes (word salad, so the notes
// compress like prose rather than like a run of one letter).

#include <string>

namespace benchhost {

void WriteLargeDrawing(const std::string& path, int shapes, int pages, int noteBytes);

}  // namespace benchhost

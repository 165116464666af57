#pragma once

// Writes a large but ordinary .vsdx drawing for the benchmarks: `pages`
// pages of rectangles with text, `shapes` shapes in all, each carrying three
// plain-text notes of about `noteBytes` bytes (word salad, so the notes
// compress like prose rather than like a run of one letter).

#include <string>

namespace benchhost {

void WriteLargeDrawing(const std::string& path, int shapes, int pages, int noteBytes);

// The text of one page of such a drawing with `shapes` shapes (the large
// drawing's pages have 5,000 each), as it is stored.
std::string LargePageXml(int shapes, int noteBytes);

}  // namespace benchhost

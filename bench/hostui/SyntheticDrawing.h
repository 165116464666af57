#pragma once

// Writes a large, valid .vsdx drawing for benchmarks: `shapeCount` shapes on
// one page in a grid, half drawn from their own geometry, half from a master,
// each with a text, a fill and a line; every tenth pair joined by a connector.

#include <string>

namespace hostui::bench {

// Throws std::runtime_error when the file cannot be written.
void WriteSyntheticDrawing(const std::string& path, int shapeCount);

}  // namespace hostui::bench

#pragma once

#include <string_view>

namespace hostapi {

// A cell's formula seen without copying it: either the formula text itself,
// or, for a cell that stores a string value, that value, whose formula is the
// value quoted ("a""b" for a"b). The view points into the drawing and lasts
// until the drawing changes.
struct FormulaView {
    std::string_view text;
    // True: the formula is `text` quoted as a string constant.
    bool quotedValue = false;
};

}  // namespace hostapi

#pragma once

namespace hostapi {

// A cell's formula seen without copying it: either the formula text itself,
// or, for a cell that stores a string value, that value, whose formula is the
// value quoted ("a""b" for a"b). `text` ends at its NUL (no cell holds one)
// and points into the drawing: the view lasts until the drawing changes.
// A reader that only asks whether the text is empty touches one character.
struct FormulaView {
    const char* text = "";
    // True: the formula is `text` quoted as a string constant.
    bool quotedValue = false;
};

}  // namespace hostapi

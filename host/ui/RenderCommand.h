#pragma once

// `jotlet render FILE --page N --out OUT`: one page of a drawing drawn by the
// window's painter into a PNG, PDF or SVG file.

#include <QString>

#include <string>

namespace hostui {

// Draws page `pageNumber` (1-based, foreground pages first, then background
// pages, as the window's tabs) of the drawing at `drawingPath` into `outPath`,
// at `pixelsPerInch` for PNG. Needs a QGuiApplication. Throws
// base::RuntimeError naming the file and the problem (unreadable drawing,
// no such page, unknown output type, unwritable output).
void RenderDrawingPage(const std::string& drawingPath, int pageNumber, const QString& outPath,
                       double pixelsPerInch = 96);

}  // namespace hostui

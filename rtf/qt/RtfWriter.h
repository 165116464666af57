#pragma once

#include <QSize>
#include <QSizeF>

#include <string>
#include <string_view>

#include "rtf/core/RtfParser.h"

class QTextDocument;

namespace rtf {

// The document as RTF that Windows RichEdit reads: "{\rtf1\ansi\ansicpg1252
// \deff0\deflang1033", font and colour tables, "\viewkind4\uc1\pard", cp1252
// characters as \'hh and all others as \uN?. Pictures are written as
// \pngblip, or as their kept original group when the reader kept one.
std::string WriteRtfFromDocument(const QTextDocument& doc);

// A document holding only one picture, from the bytes of its file, for
// pasting it into a note with those bytes kept: \pngblip, \jpegblip and
// \emfblip data as they are, \wmetafile8 with a WMF's placeable header
// dropped (RTF stores the metafile alone). natural is the picture's own size
// (\picw, \pich: pixels for PNG and JPEG, 0.01 mm for metafiles), shownTwips
// the size it is shown at. Empty for other kinds and for empty data.
std::string WritePictureRtf(PictureKind kind, std::string_view bytes, QSize natural,
                            QSizeF shownTwips);

}  // namespace rtf

#pragma once

#include <QTextFormat>

namespace rtf {

// Properties the reader sets on QTextImageFormat so that the writer can give
// back a picture it cannot re-encode: the picture's original RTF group
// ("{\pict ...}" or the whole "{\*\shppict ...}"), as a QByteArray.
inline constexpr int OriginalRtfProperty = QTextFormat::UserProperty + 100;
// Marks an image whose pixels could not be decoded: a placeholder of the
// picture's goal size is shown instead.
inline constexpr int PlaceholderProperty = QTextFormat::UserProperty + 101;

// Marks a table cell the reader added to fill a row shorter than the table
// (the document gave the row fewer cells): the writer leaves it out while it
// is empty, so the row keeps the cells it had.
inline constexpr int PaddingCellProperty = QTextFormat::UserProperty + 102;

// Marks the first block of a document that starts with a table as a
// paragraph of the note (the document gave an empty paragraph there), not
// the empty block a document always has before a table.
inline constexpr int EmptyParagraphProperty = QTextFormat::UserProperty + 103;

// Document resource names of pictures read from RTF start with this scheme.
inline constexpr const char* PictureResourceScheme = "rtfpict";

}  // namespace rtf

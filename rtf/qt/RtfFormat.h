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

// Document resource names of pictures read from RTF start with this scheme.
inline constexpr const char* PictureResourceScheme = "rtfpict";

}  // namespace rtf

#pragma once

// The pixels of pictures as Qt holds them: the bytes of a picture file
// decoded by Qt's image readers, and the image a document keeps as a
// resource for a picture of its text.

#include <QByteArray>
#include <QImage>
#include <QString>

class QTextDocument;

namespace rtf {

// Decodes `bytes` as a picture of `format` ("png", "jpeg", "bmp", ...; any
// case) and of no other type, whatever the bytes look like. A null image when
// they are not one or its pixels would take more than limitMb megabytes.
QImage DecodeImage(const QByteArray& bytes, const char* format, int limitMb);

// The image resource `name` of `doc` (the name of a picture's image format):
// a QImage, a QPixmap, or the bytes of a picture file of any type Qt reads.
// A null image when the document holds no image of that name.
QImage DocumentImage(const QTextDocument& doc, const QString& name);

}  // namespace rtf

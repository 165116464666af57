#pragma once

#include <string>

class QTextDocument;

namespace rtf {

// The document as RTF that Windows RichEdit reads: "{\rtf1\ansi\ansicpg1252
// \deff0\deflang1033", font and colour tables, "\viewkind4\uc1\pard", cp1252
// characters as \'hh and all others as \uN?. Pictures are written as
// \pngblip, or as their kept original group when the reader kept one.
std::string WriteRtfFromDocument(const QTextDocument& doc);

}  // namespace rtf

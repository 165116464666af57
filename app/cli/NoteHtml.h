#pragma once

// A note's formatted text as plain semantic HTML for reports: paragraphs,
// emphasis, lists, tables and pictures (as data: URLs), without the editor's
// own styling.

#include <string>

#include "ReportText.h"

class QTextDocument;

namespace cli {

std::string DocumentAsHtml(const QTextDocument& doc);

}  // namespace cli

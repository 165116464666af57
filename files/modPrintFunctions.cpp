/*
 * Hands the editor to the platform printer for one job, with no layout here.
 */
#include "files/modPrintFunctions.h"

#include <QMarginsF>

#include "platform/editor/RichTextBox.h"
#include "platform/printer/Printer.h"

namespace modPrintFunctions {

void PrintRichText(const platform::RichTextBox& editor, std::int32_t leftMargin,
                   std::int32_t topMargin, std::int32_t rightMargin, std::int32_t bottomMargin,
                   int copies) {
    // The margins pass through as twips; any error raised while printing reaches the caller.
    editor.Print(platform::Printer().PrinterForJob(),
                 QMarginsF(leftMargin, topMargin, rightMargin, bottomMargin), copies);
}

}  // namespace modPrintFunctions

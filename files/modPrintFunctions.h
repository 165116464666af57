#pragma once

#include <cstdint>

namespace platform {
class RichTextBox;
}

namespace modPrintFunctions {

// One print job on the printer of platform::Printer(): the whole note laid
// out page by page by the editor, inside margins in twips measured from the
// sheet's edge (1440 is one inch), `copies` times over, each copy from a new
// page. A printer that cannot start printing: base::RuntimeError 482.
void PrintRichText(const platform::RichTextBox& editor, std::int32_t leftMargin,
                   std::int32_t topMargin, std::int32_t rightMargin, std::int32_t bottomMargin,
                   int copies = 1);

}  // namespace modPrintFunctions

// libFuzzer target: the cell formula reader and writer. Any bytes read as a
// formula either are no string constant or denote a text that quotes back
// to a formula denoting the same text; any text quotes to a formula that
// denotes it; the note cells' own forms agree with the host's, also over a
// string value seen without its quotes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/core/CellFormula.h"
#include "notes/cells/NoteCells.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto text = host::UnquoteFormula(input)) {
        if (host::UnquoteFormula(host::QuoteFormula(*text)) != *text)
            std::abort();
        if (NoteCells::TextOf(std::string(input)) != *text)
            std::abort();
        if (NoteCells::FormulaHoldsText(std::string(input)) != !text->empty())
            std::abort();
    }
    const std::string quoted = host::QuoteFormula(input);
    if (host::UnquoteFormula(quoted) != input || host::IsNumberLiteral(quoted))
        std::abort();
    if (NoteCells::FormulaOf(std::string(input)) != quoted)
        std::abort();
    if (input.find('\0') == std::string_view::npos &&
        NoteCells::FormulaHoldsText(hostapi::FormulaView{std::string(input).c_str(), true}) !=
            NoteCells::FormulaHoldsText(quoted))
        std::abort();
    (void)host::IsNumberLiteral(input);
    (void)host::IsStorableText(input);
    return 0;
}

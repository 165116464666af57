// libFuzzer target: the save path. A drawing that opens gets a note written
// into its first shape and is saved over its file; read back, it must open
// and hold the same pages, shapes and notes as before the save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "FuzzInput.h"
#include "base/RuntimeError.h"
#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "host/core/Page.h"
#include "host/core/ShapeNode.h"
#include "notes/cells/NoteCells.h"

namespace {

// Page index, shape ID, note number: the note's value and formula.
using Notes = std::map<std::tuple<std::size_t, std::int32_t, int>, std::string>;

Notes NotesOf(host::Drawing& drawing, std::size_t* shapes) {
    Notes notes;
    *shapes = 0;
    for (std::size_t p = 0; p < drawing.Pages().size(); ++p) {
        for (host::ShapeNode* shape : drawing.Pages()[p]->AllShapes()) {
            ++*shapes;
            for (int n = 1; n <= NoteCells::kNoteCount; ++n) {
                if (const auto cell = shape->FindCell(NoteCells::CellName(n), false)) {
                    notes[{p, shape->Id(), n}] = std::string(cell->v) + "\n" + std::string(cell->f);
                }
            }
        }
    }
    return notes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzhost::WriteDrawing(data, size);
    auto app = host::HostApplication::Create();
    std::shared_ptr<host::HostDocument> document;
    try {
        document = app->Open(path, {}, fuzzhost::Limits());
    } catch (const base::RuntimeError&) {
        return 0;  // refused with a message
    }
    std::size_t shapes = 0;
    try {
        for (const auto& page : document->Model().Pages()) {
            if (!page->Shapes().empty()) {
                NoteCells::WriteNote(*document->ShapeObject(*page->Shapes().front()), 1,
                                     "fuzz \"note\" \xC3\xA9");
                break;
            }
        }
        if (!document->Save()) {
            return 0;
        }
    } catch (const base::RuntimeError&) {
        return 0;  // refused with a message; the old file stays as it was
    }
    const Notes before = NotesOf(document->Model(), &shapes);
    const std::size_t pages = document->Model().Pages().size();
    document.reset();
    app.reset();
    try {
        auto again = host::HostApplication::Create();
        auto reread = again->Open(path, {}, fuzzhost::Limits());
        std::size_t shapesAfter = 0;
        if (reread->Model().Pages().size() != pages ||
            NotesOf(reread->Model(), &shapesAfter) != before || shapesAfter != shapes) {
            std::abort();  // the saved drawing does not read back as it was
        }
    } catch (const base::RuntimeError&) {
        std::abort();  // what was saved cannot be read again
    }
    return 0;
}

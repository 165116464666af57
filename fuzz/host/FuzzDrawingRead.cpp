// libFuzzer target: any bytes opened as a drawing. The package and drawing
// reader either refuses them with base::RuntimeError or gives a drawing
// whose pages, shapes at every depth of nesting, masters and cells can all
// be walked without a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "base/RuntimeError.h"
#include "host/core/Drawing.h"
#include "host/core/Page.h"
#include "host/core/ShapeNode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzhost::WriteDrawing(data, size);
    try {
        auto drawing = host::Drawing::Open(path, {}, fuzzhost::Limits());
        (void)drawing->TabOrder();
        for (const auto& master : drawing->Masters()) {
            (void)drawing->MasterContents(master.id);
        }
        for (const auto& page : drawing->Pages()) {
            (void)page->Width();
            (void)page->Height();
            // Walks the nesting with a stack of its own: a deep group must
            // not need a deep call stack here either.
            std::vector<host::ShapeNode*> todo(page->Shapes().rbegin(), page->Shapes().rend());
            while (!todo.empty()) {
                host::ShapeNode* shape = todo.back();
                todo.pop_back();
                (void)shape->Id();
                (void)shape->Name();
                (void)shape->Inherited();
                for (const char* cell :
                     {"PinX", "Width", "User.JotNote1", "Prop.Cost", "FillForegnd"}) {
                    (void)shape->FindCell(cell, false);
                    (void)shape->Formula(cell);
                }
                todo.insert(todo.end(), shape->Children().rbegin(), shape->Children().rend());
            }
            for (host::ShapeNode* shape : page->AllShapes()) {
                (void)page->FindShape(shape->Id());
            }
        }
    } catch (const base::RuntimeError&) {
        // Refused with a message: the sound outcome for a damaged drawing.
    }
    return 0;
}

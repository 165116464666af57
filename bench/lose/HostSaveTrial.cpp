// host-save-trial FILE PAGE SHAPE TEXT: what jotlet-host does for an edited
// note and File > Save, without a window: opens the drawing in the host core,
// writes TEXT as note 1 of shape SHAPE (an ID) on page PAGE (1-based, file
// order) and saves the drawing over its file. crash-trials.sh kills it
// during the save.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "host/core/HostApplication.h"
#include "host/core/HostDocument.h"
#include "host/core/HostShape.h"
#include "notes/cells/NoteCells.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "Usage: host-save-trial FILE PAGE SHAPE TEXT\n");
        return 2;
    }
    try {
        auto app = host::HostApplication::Create();
        auto document = app->Open(argv[1]);
        const auto page = static_cast<std::size_t>(std::atoi(argv[2]));
        const auto& pages = document->Model().Pages();
        if (page < 1 || page > pages.size()) {
            std::fprintf(stderr, "host-save-trial: no page %s\n", argv[2]);
            return 1;
        }
        host::ShapeNode* node = pages[page - 1]->FindShape(std::atoi(argv[3]));
        if (!node) {
            std::fprintf(stderr, "host-save-trial: no shape %s\n", argv[3]);
            return 1;
        }
        NoteCells::WriteNote(*document->ShapeObject(*node), 1, argv[4]);
        return document->Save() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "host-save-trial: %s\n", e.what());
        return 1;
    }
}

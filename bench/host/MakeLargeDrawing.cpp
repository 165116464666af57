// make-large-drawing OUT [SHAPES [PAGES [NOTE_BYTES]]]: writes the benchmark drawing.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "LargeDrawing.h"

int main(int argc, char** argv) {
    const char* const usage = "Usage: make-large-drawing OUT [SHAPES [PAGES [NOTE_BYTES]]]\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    // An option is never taken for the file to write (write ./-name for such a name).
    if (argc < 2 || argc > 5 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    const int shapes = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int pages = argc > 3 ? std::atoi(argv[3]) : 4;
    const int noteBytes = argc > 4 ? std::atoi(argv[4]) : 2048;
    if (shapes <= 0 || pages <= 0 || noteBytes < 0) {
        std::fprintf(stderr, "make-large-drawing: counts must be positive\n");
        return 2;
    }
    try {
        benchhost::WriteLargeDrawing(argv[1], shapes, pages, noteBytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-large-drawing: %s\n", e.what());
        return 1;
    }
    return 0;
}

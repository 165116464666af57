// Writes the generated benchmark note (about SIZE bytes, default 5 MiB) to FILE.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RtfNoteGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-rtf-note FILE [SIZE]\n");
        return 2;
    }
    const std::size_t size = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 5u << 20;
    const std::string rtf = rtfbench::GenerateNote(size);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(rtf.data(), 1, rtf.size(), out) != rtf.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "make-rtf-note: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

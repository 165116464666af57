// Writes a generated benchmark note to FILE: the RichEdit-like note of about
// SIZE bytes (default 5 MiB), or a note of N distinct fonts, or one of a
// table of N rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RtfNoteGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2 ||
        (argc > 2 && (std::strcmp(argv[2], "fonts") == 0 || std::strcmp(argv[2], "rows") == 0) &&
         argc < 4)) {
        std::fprintf(stderr, "usage: make-rtf-note FILE [SIZE | fonts N | rows N]\n");
        return 2;
    }
    std::string rtf;
    if (argc > 3 && std::strcmp(argv[2], "fonts") == 0) {
        rtf = rtfbench::GenerateFontsNote(std::atoi(argv[3]));
    } else if (argc > 3 && std::strcmp(argv[2], "rows") == 0) {
        rtf = rtfbench::GenerateTableNote(std::atoi(argv[3]));
    } else {
        rtf = rtfbench::GenerateNote(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 5u << 20);
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(rtf.data(), 1, rtf.size(), out) != rtf.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "make-rtf-note: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

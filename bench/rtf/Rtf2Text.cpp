// Prints the plain text of RTF files, for timing the plain-text path as a
// whole program beside other converters.
#include <cstdio>
#include <string>

#include "rtf/core/RtfToText.h"

// A file that cannot be opened is reported and makes the exit status 1, but the files after it are
// still converted. A call without files gives 2.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rtf2text FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::FILE* in = std::fopen(argv[i], "rb");
        if (!in) {
            std::fprintf(stderr, "rtf2text: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        std::string rtf;
        // The size only serves to reserve memory: where seeking fails, as on a pipe, the loop
        // below still reads to the end.
        if (std::fseek(in, 0, SEEK_END) == 0) {
            const long size = std::ftell(in);
            if (size > 0)
                rtf.reserve(static_cast<std::size_t>(size));
            std::rewind(in);
        }
        char buffer[1 << 16];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            rtf.append(buffer, n);
        std::fclose(in);
        const std::string text = rtf::RtfToPlainText(rtf);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return status;
}

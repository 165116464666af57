#pragma once

// The fuzz input as a drawing file (the package reader reads from a path).
//
// An input that starts as a ZIP file does ("PK\3\4") is the whole drawing.
// Any other input is XML for the parts of a small real drawing (the
// template, JOTLET_FUZZ_TEMPLATE): its pieces, separated by NUL bytes,
// replace page1.xml, master1.xml and theme1.xml in that order. The parts are
// stored, not compressed, with their right checksums, so the fuzzer's
// changes reach the XML readers instead of stopping at the ZIP layer.

#include <unistd.h>
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/core/Package.h"

namespace fuzzhost {

// Small bounds, so an input that inflates to gigabytes is refused quickly
// instead of exhausting the fuzzer's memory; real drawings stay far below.
inline host::PackageLimits Limits() {
    host::PackageLimits limits;
    limits.maxEntryBytes = 64ull << 20;
    limits.maxTotalBytes = 256ull << 20;
    limits.maxXmlBytes = 256ull << 20;
    return limits;
}

// The process's drawing file, removed when the process ends normally (a
// crash leaves it for a look). Never freed, so it outlives the exit handler.
inline const std::string& DrawingPath() {
    static const std::string* const path = [] {
        const char* dir = std::getenv("TMPDIR");
        auto* name = new std::string(std::string(dir && *dir ? dir : "/tmp") + "/jotlet-fuzz-" +
                                     std::to_string(getpid()) + ".vsdx");
        std::atexit([] { std::remove(DrawingPath().c_str()); });
        return name;
    }();
    return *path;
}

inline void WriteFile(const std::string& path, const void* data, std::size_t size) {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0) {
            std::fwrite(data, 1, size, file);
        }
        std::fclose(file);
    }
}

inline const std::string& Template() {
    static const std::string bytes = [] {
        std::ifstream in(JOTLET_FUZZ_TEMPLATE, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// Writes the input as this process's drawing file and returns its path.
inline const std::string& WriteDrawing(const std::uint8_t* data, std::size_t size) {
    const std::string& path = DrawingPath();
    if (size >= 4 && std::memcmp(data, "PK\3\4", 4) == 0) {
        WriteFile(path, data, size);
        return path;
    }
    WriteFile(path, Template().data(), Template().size());
    static const char* const kParts[] = {"visio/pages/page1.xml", "visio/masters/master1.xml",
                                         "visio/theme/theme1.xml"};
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), 0, &error);
    if (zip == nullptr) {
        return path;
    }
    const char* at = reinterpret_cast<const char*>(data);
    const char* end = at + size;
    for (const char* part : kParts) {
        if (at > end) {
            break;
        }
        const char* stop = static_cast<const char*>(std::memchr(at, '\0', end - at));
        if (stop == nullptr) {
            stop = end;
        }
        const zip_int64_t index = zip_name_locate(zip, part, 0);
        zip_source_t* source = zip_source_buffer(zip, at, static_cast<zip_uint64_t>(stop - at), 0);
        if (index >= 0 && source != nullptr &&
            zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0) == 0) {
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        } else if (source != nullptr) {
            zip_source_free(source);
        }
        at = stop + 1;
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
    }
    return path;
}

}  // namespace fuzzhost

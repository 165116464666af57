/*
 * Gives the host tests their files: it finds the sample drawings, reads and writes whole files as
 * bytes, and takes ZIP packages apart and builds them. Entries and MakeZip share one form, a list
 * of name and content pairs in archive order, so a package can be read, changed in places and
 * written out again, as WriteDeepGroups does to build a deeply nested page.
 */
#pragma once

#include <zip.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestDrawing.h"
#include "host/core/Package.h"

namespace hosttest {

inline std::string DataDir() {
    return std::string(JOTLET_TEST_DATA) + "/vsdx";
}

inline std::vector<std::string> CorpusFiles() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(DataDir())) {
        if (e.path().extension() == ".vsdx") {
            out.push_back(e.path().filename().string());
        }
    }
    // The order of a directory listing is unspecified; sorting gives the same order on every run.
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using testcommon::CopyTestDrawing;

// Every entry of a ZIP file, inflated, in order, read with libzip directly.
inline std::vector<std::pair<std::string, std::string>> Entries(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za) {
        // An archive that cannot be opened gives the same empty list as one without entries.
        return out;
    }
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_int64_t got = f ? zip_fread(f, bytes.data(), st.size) : -1;
        if (f) {
            zip_fclose(f);
        }
        // Cuts the buffer to what was really read. An entry that fails to read stays in the list
        // with empty content, so the names and their order still match the archive.
        bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        out.emplace_back(st.name, bytes);
    }
    zip_discard(za);
    return out;
}

// Writes a ZIP with the given entries: deflated (at `level`, 0 for the ZIP
// library's default), or by the method `methods` names for them
// (ZIP_CM_STORE, ZIP_CM_BZIP2, ...).
inline void MakeZip(const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& entries,
                    const std::map<std::string, std::int32_t>& methods = {}, int level = 0) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, bytes] : entries) {
        // The 0 leaves the buffer with the caller: libzip neither copies nor frees it and reads it
        // only in zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        const zip_int64_t i =
            zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        // A method named for an entry wins over `level`, which then applies only to the other
        // entries.
        if (auto m = methods.find(name); m != methods.end()) {
            zip_set_file_compression(za, static_cast<zip_uint64_t>(i), m->second, 0);
        } else if (level != 0) {
            zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE,
                                     static_cast<zip_uint32_t>(level));
        }
    }
    zip_close(za);
}

// A copy of a small real drawing whose first page holds `depth` groups, each
// inside the one before, around one shape named "Deepest" (ID depth + 1).
// The outermost group is named "Outer".
inline void WriteDeepGroups(const std::string& path, int depth) {
    auto entries = Entries(DataDir() + "/pyvsdx__test1.vsdx");
    std::string page =
        "<?xml version='1.0' encoding='utf-8' ?>\r\n<PageContents "
        "xmlns='http://schemas.microsoft.com/office/visio/2012/main' "
        "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships' "
        "xml:space='preserve'><Shapes>";
    page.reserve(static_cast<std::size_t>(depth) * 96 + 512);
    // Opens the groups without closing them, so each lies in the one before. Depth 2 gives group 1
    // (Outer), group 2 in it, and Deepest with ID 3 inside.
    for (int id = 1; id <= depth; ++id) {
        page += "<Shape ID='" + std::to_string(id) + "' Type='Group'";
        page += id == 1 ? " Name='Outer'>" : ">";
        page += "<Cell N='PinX' V='1'/><Cell N='PinY' V='1'/><Shapes>";
    }
    page += "<Shape ID='" + std::to_string(depth + 1) +
            "' Name='Deepest' Type='Shape'><Cell N='PinX' V='2'/><Cell N='Width' V='1'/></Shape>";
    // Each group opened two elements, its Shape and the inner Shapes, so both are closed here.
    for (int id = 1; id <= depth; ++id) {
        page += "</Shapes></Shape>";
    }
    page += "</Shapes></PageContents>";
    // Only the first page's part is replaced; the other parts are written back with their content
    // unchanged.
    for (auto& [name, bytes] : entries) {
        if (name == "visio/pages/page1.xml") {
            bytes = page;
        }
    }
    MakeZip(path, entries);
}

}  // namespace hosttest

#pragma once

#include <zip.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/Package.h"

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

// Copies a corpus drawing into the test's own folder.
inline std::string CopyToTemp(const QTemporaryDir& dir, const std::string& name) {
    const std::string target = dir.path().toStdString() + "/" + name;
    std::filesystem::copy_file(DataDir() + "/" + name, target,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return target;
}

// Every entry of a ZIP file, inflated, in order, read with libzip directly.
inline std::vector<std::pair<std::string, std::string>> Entries(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!za) {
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
        bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
        out.emplace_back(st.name, bytes);
    }
    zip_discard(za);
    return out;
}

// Writes a ZIP with the given entries (deflated).
inline void MakeZip(const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE);
    }
    zip_close(za);
}

}  // namespace hosttest

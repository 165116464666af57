// The seeds the drawing's fuzz targets start from, derived from the test
// drawings as fuzz/run-drawing-fuzz.sh derives them, for the replay programs
// of the ordinary build:
//   drawing   each drawing whole, and its page, master and theme XML joined
//             by NUL bytes (the form FuzzInput.h reads)
//   pages     the XML of each of its pages
//   formulas  the single-quoted V and F attributes of its pages and masters

#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Replay.h"

namespace {

// The parts of a ZIP file in memory, by name; empty when it is no ZIP file.
class Parts {
  public:
    explicit Parts(const std::string& bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        m_zip = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
        if (m_zip == nullptr && source != nullptr) {
            zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~Parts() {
        if (m_zip != nullptr) {
            zip_discard(m_zip);
        }
    }
    Parts(const Parts&) = delete;
    Parts& operator=(const Parts&) = delete;

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        const zip_int64_t count = m_zip != nullptr ? zip_get_num_entries(m_zip, 0) : 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            if (const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), 0)) {
                names.emplace_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<std::string> Read(const std::string& name) const {
        zip_stat_t stat;
        if (m_zip == nullptr || zip_stat(m_zip, name.c_str(), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0) {
            return std::nullopt;
        }
        zip_file_t* file = zip_fopen(m_zip, name.c_str(), 0);
        if (file == nullptr) {
            return std::nullopt;
        }
        std::string out(static_cast<std::size_t>(stat.size), '\0');
        const zip_int64_t got = zip_fread(file, out.data(), out.size());
        zip_fclose(file);
        if (got < 0) {
            return std::nullopt;
        }
        out.resize(static_cast<std::size_t>(got));
        return out;
    }

  private:
    zip_t* m_zip = nullptr;
};

bool IsPage(std::string_view name) {
    return name.ends_with(".xml") && name.find("/pages/page") != std::string_view::npos;
}

bool IsMaster(std::string_view name) {
    return name.find("/masters/master") != std::string_view::npos;
}

// The text of an attribute value with &quot; and &amp; read back.
std::string Unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value.substr(i).starts_with("&quot;")) {
            out += '"';
            i += 5;
        } else if (value.substr(i).starts_with("&amp;")) {
            out += '&';
            i += 4;
        } else {
            out += value[i];
        }
    }
    return out;
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// V='...' and F='...' at the start of a word, up to 200 characters long.
void AddFormulas(const std::string& xml, std::set<std::string>& out) {
    for (std::size_t at = 0; (at = xml.find("='", at)) != std::string::npos; at += 2) {
        if (at == 0 || (xml[at - 1] != 'V' && xml[at - 1] != 'F') ||
            (at >= 2 && IsWordChar(xml[at - 2]))) {
            continue;
        }
        const std::size_t end = xml.find('\'', at + 2);
        if (end == std::string::npos || end == at + 2 || end - (at + 2) > 200) {
            continue;
        }
        out.insert(Unescaped(std::string_view(xml).substr(at + 2, end - (at + 2))));
    }
}

}  // namespace

std::vector<std::string> FuzzReplayInputsOf(std::string_view kind, const std::string&,
                                            const std::string& bytes) {
    const Parts parts(bytes);
    std::vector<std::string> inputs;
    if (kind == "drawing") {
        inputs.push_back(bytes);
        if (!parts.Names().empty()) {
            const char* const pieces[] = {"visio/pages/page1.xml", "visio/masters/master1.xml",
                                          "visio/theme/theme1.xml"};
            std::string joined;
            for (const char* name : pieces) {
                if (name != pieces[0]) {
                    joined += '\0';
                }
                joined += parts.Read(name).value_or("");
            }
            inputs.push_back(std::move(joined));
        }
    } else if (kind == "pages") {
        for (const std::string& name : parts.Names()) {
            if (IsPage(name)) {
                inputs.push_back(parts.Read(name).value_or(""));
            }
        }
    } else if (kind == "formulas") {
        std::set<std::string> formulas;
        for (const std::string& name : parts.Names()) {
            if (IsPage(name) || IsMaster(name)) {
                AddFormulas(parts.Read(name).value_or(""), formulas);
            }
        }
        inputs.assign(formulas.begin(), formulas.end());
        inputs.resize(std::min<std::size_t>(inputs.size(), 2000));
    } else {
        throw std::invalid_argument("unknown kind of seeds: " + std::string(kind));
    }
    return inputs;
}

#include "host/core/ShapeContent.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/core/SheetXml.h"

namespace host {

ShapeContent ShapeContent::ForCells(const std::vector<std::string>& cellNames) {
    ShapeContent content;
    for (const std::string& name : cellNames) {
        const sheetxml::CellName cell = sheetxml::ParseCellName(name);
        if (!cell.valid || cell.section.empty()) {
            return {};
        }
        if (std::find(content.sections.begin(), content.sections.end(), cell.section) ==
            content.sections.end()) {
            content.sections.emplace_back(cell.section);
        }
    }
    return content;
}

namespace {

// What an open element is to the cutting.
enum class Kind : std::uint8_t {
    Kept,     // kept whole, with everything in it
    Shapes,   // a list of shapes: keeps its <Shape> elements
    Shape,    // keeps its start tag, <Shapes> and the wanted sections
    Dropped,  // left out, with everything in it
};

struct OpenElement {
    const char* name;  // in the text where it is not overwritten while open
    std::size_t length;
    Kind kind;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool EndsName(char c) {
    return IsSpace(c) || c == '>' || c == '/' || c == '=';
}

// The characters XML names start with and go on with (any byte of a
// multi-byte character counts as a letter), as the parser checks them.
bool StartsName(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':';
}

bool IsName(std::string_view name) {
    return !name.empty() && StartsName(name[0]) &&
           std::all_of(name.begin() + 1, name.end(), [](char c) {
               return StartsName(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
           });
}

// The offset just past the first `end` at or after `from`; 0 when there is none.
std::size_t PastEnd(const char* text, std::size_t size, std::size_t from, std::string_view end) {
    const std::string_view rest(text + from, size - from);
    const std::size_t at = rest.find(end);
    return at == std::string_view::npos ? 0 : from + at + end.size();
}

}  // namespace

std::size_t KeepOfShapes(char* text, std::size_t size, const ShapeContent& content) {
    if (content.IsWhole()) {
        return size;
    }
    // UTF-16 and UTF-32 texts (a byte-order mark, or a zero byte in the first
    // characters) are left to the parser.
    const auto first = static_cast<unsigned char>(size > 0 ? text[0] : 0);
    if (size < 2 || first == 0xFE || first == 0xFF || text[0] == '\0' || text[1] == '\0') {
        return 0;
    }
    auto wanted = [&](std::string_view section) {
        return std::find(content.sections.begin(), content.sections.end(), section) !=
               content.sections.end();
    };

    std::vector<OpenElement> open;
    open.reserve(64);
    std::size_t dropBase = 0;  // the depth below which elements are dropped
    bool dropping = false;
    std::size_t r = 0;  // reading here
    std::size_t w = 0;  // writing here; never past r
    auto emit = [&](std::size_t from, std::size_t n) {
        if (w != from) {
            std::memmove(text + w, text + from, n);
        }
        w += n;
    };

    while (r < size) {
        const void* lt = std::memchr(text + r, '<', size - r);
        const std::size_t markup = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - text)
                                      : size;
        if (markup > r && !dropping) {
            const Kind parent = open.empty() ? Kind::Kept : open.back().kind;
            const bool layout = (parent == Kind::Shape || parent == Kind::Shapes) &&
                                std::all_of(text + r, text + markup, IsSpace);
            if (!layout) {
                emit(r, markup - r);
            }
        }
        r = markup;
        if (r == size) {
            break;
        }
        const std::string_view at(text + r, size - r);
        std::size_t end = 0;
        if (at.starts_with("<!--")) {
            end = PastEnd(text, size, r + 4, "-->");
        } else if (at.starts_with("<![CDATA[")) {
            end = PastEnd(text, size, r + 9, "]]>");
        } else if (at.starts_with("<?")) {
            end = PastEnd(text, size, r + 2, "?>");
        } else if (at.starts_with("<!")) {
            return 0;  // a document type declaration
        }
        if (end != 0) {
            if (!dropping) {
                emit(r, end - r);
            }
            r = end;
            continue;
        }
        if (at.size() < 2 || at[1] == '!' || at[1] == '?') {
            return 0;  // an unterminated comment, section or instruction
        }

        if (at[1] == '/') {
            std::size_t p = r + 2;
            while (p < size && !EndsName(text[p])) {
                ++p;
            }
            const std::string_view name(text + r + 2, p - r - 2);
            while (p < size && IsSpace(text[p])) {
                ++p;
            }
            if (p == size || text[p] != '>' || open.empty() ||
                name != std::string_view(open.back().name, open.back().length)) {
                return 0;
            }
            ++p;
            open.pop_back();
            if (!dropping) {
                emit(r, p - r);
            } else if (open.size() == dropBase) {
                dropping = false;
            }
            r = p;
            continue;
        }

        // A start tag: its name, then its attributes, N noted.
        std::size_t p = r + 1;
        while (p < size && !EndsName(text[p])) {
            ++p;
        }
        const std::string_view name(text + r + 1, p - r - 1);
        if (!IsName(name)) {
            return 0;
        }
        std::string_view n;
        bool empty = false;
        for (;;) {
            while (p < size && IsSpace(text[p])) {
                ++p;
            }
            if (p == size) {
                return 0;
            }
            if (text[p] == '>') {
                ++p;
                break;
            }
            if (text[p] == '/') {
                if (p + 1 == size || text[p + 1] != '>') {
                    return 0;
                }
                p += 2;
                empty = true;
                break;
            }
            const std::size_t nameStart = p;
            while (p < size && !EndsName(text[p])) {
                ++p;
            }
            const std::string_view attribute(text + nameStart, p - nameStart);
            while (p < size && IsSpace(text[p])) {
                ++p;
            }
            if (!IsName(attribute) || p == size || text[p] != '=') {
                return 0;
            }
            ++p;
            while (p < size && IsSpace(text[p])) {
                ++p;
            }
            if (p == size || (text[p] != '\'' && text[p] != '"')) {
                return 0;
            }
            const void* close = std::memchr(text + p + 1, text[p], size - p - 1);
            if (close == nullptr) {
                return 0;
            }
            const std::size_t valueEnd =
                static_cast<std::size_t>(static_cast<const char*>(close) - text);
            if (attribute == "N") {
                n = std::string_view(text + p + 1, valueEnd - p - 1);
            }
            p = valueEnd + 1;
        }

        Kind kind = Kind::Dropped;
        if (!dropping) {
            const Kind parent = open.empty() ? Kind::Kept : open.back().kind;
            if (parent == Kind::Shape) {
                kind = name == "Shapes"                     ? Kind::Shapes
                       : name == "Section" && wanted(n)     ? Kind::Kept
                                                            : Kind::Dropped;
            } else if (parent == Kind::Shapes) {
                kind = name == "Shape" ? Kind::Shape : Kind::Kept;
            } else {
                kind = name == "Shapes" && open.size() == 1 ? Kind::Shapes : Kind::Kept;
            }
        }
        if (kind == Kind::Dropped) {
            // Nothing is written while a dropped element is open, so its
            // name stays where it was read.
            if (!empty) {
                if (!dropping) {
                    dropping = true;
                    dropBase = open.size();
                }
                open.push_back({text + r + 1, name.size(), kind});
            }
        } else {
            const std::size_t tag = w;
            emit(r, p - r);
            if (!empty) {
                open.push_back({text + tag + 1, name.size(), kind});
            }
        }
        r = p;
    }
    return open.empty() ? w : 0;
}

}  // namespace host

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

// The cutting of one text, in place: read at m_r, written at m_w (never past
// m_r), one piece of markup at a time.
class Cutter {
  public:
    Cutter(char* text, std::size_t size, const ShapeContent& content)
        : m_text(text), m_size(size), m_content(content) {
        m_open.reserve(64);
    }

    // The new size; 0 when the text is not markup this follows.
    std::size_t Run() {
        while (m_r < m_size) {
            const void* lt = std::memchr(m_text + m_r, '<', m_size - m_r);
            const std::size_t markup =
                lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - m_text) : m_size;
            KeepCharacterData(markup);
            m_r = markup;
            if (m_r == m_size) {
                break;
            }
            if (!Markup()) {
                return 0;
            }
        }
        return m_open.empty() ? m_w : 0;
    }

  private:
    Kind Parent() const { return m_open.empty() ? Kind::Kept : m_open.back().kind; }

    void Emit(std::size_t from, std::size_t n) {
        if (m_w != from) {
            std::memmove(m_text + m_w, m_text + from, n);
        }
        m_w += n;
    }

    // The text from m_r up to `markup`: kept, but for the white space that
    // lays out shapes and their lists, and what a dropped element holds.
    void KeepCharacterData(std::size_t markup) {
        if (markup == m_r || m_dropping) {
            return;
        }
        const Kind parent = Parent();
        const bool layout = (parent == Kind::Shape || parent == Kind::Shapes) &&
                            std::all_of(m_text + m_r, m_text + markup, IsSpace);
        if (!layout) {
            Emit(m_r, markup - m_r);
        }
    }

    // The markup at m_r: a comment, CDATA section, instruction, end tag or
    // start tag. False when it is none this follows.
    bool Markup() {
        const std::string_view at(m_text + m_r, m_size - m_r);
        std::size_t end = 0;
        if (at.starts_with("<!--")) {
            end = PastEnd(m_text, m_size, m_r + 4, "-->");
        } else if (at.starts_with("<![CDATA[")) {
            end = PastEnd(m_text, m_size, m_r + 9, "]]>");
        } else if (at.starts_with("<?")) {
            end = PastEnd(m_text, m_size, m_r + 2, "?>");
        } else if (at.starts_with("<!")) {
            return false;  // a document type declaration
        }
        if (end != 0) {
            if (!m_dropping) {
                Emit(m_r, end - m_r);
            }
            m_r = end;
            return true;
        }
        if (at.size() < 2 || at[1] == '!' || at[1] == '?') {
            return false;  // an unterminated comment, section or instruction
        }
        return at[1] == '/' ? EndTag() : StartTag();
    }

    bool EndTag() {
        std::size_t p = m_r + 2;
        while (p < m_size && !EndsName(m_text[p])) {
            ++p;
        }
        const std::string_view name(m_text + m_r + 2, p - m_r - 2);
        while (p < m_size && IsSpace(m_text[p])) {
            ++p;
        }
        if (p == m_size || m_text[p] != '>' || m_open.empty() ||
            name != std::string_view(m_open.back().name, m_open.back().length)) {
            return false;
        }
        ++p;
        m_open.pop_back();
        if (!m_dropping) {
            Emit(m_r, p - m_r);
        } else if (m_open.size() == m_dropBase) {
            m_dropping = false;
        }
        m_r = p;
        return true;
    }

    // Reads the attributes of a start tag from `p` past its end, noting the
    // value of N in `n` and whether the element is empty ("/>").
    bool ReadAttributes(std::size_t& p, std::string_view& n, bool& empty) const {
        for (;;) {
            while (p < m_size && IsSpace(m_text[p])) {
                ++p;
            }
            if (p == m_size) {
                return false;
            }
            if (m_text[p] == '>') {
                ++p;
                return true;
            }
            if (m_text[p] == '/') {
                if (p + 1 == m_size || m_text[p + 1] != '>') {
                    return false;
                }
                p += 2;
                empty = true;
                return true;
            }
            const std::size_t nameStart = p;
            while (p < m_size && !EndsName(m_text[p])) {
                ++p;
            }
            const std::string_view attribute(m_text + nameStart, p - nameStart);
            while (p < m_size && IsSpace(m_text[p])) {
                ++p;
            }
            if (!IsName(attribute) || p == m_size || m_text[p] != '=') {
                return false;
            }
            ++p;
            while (p < m_size && IsSpace(m_text[p])) {
                ++p;
            }
            if (p == m_size || (m_text[p] != '\'' && m_text[p] != '"')) {
                return false;
            }
            const void* close = std::memchr(m_text + p + 1, m_text[p], m_size - p - 1);
            if (close == nullptr) {
                return false;
            }
            const std::size_t valueEnd =
                static_cast<std::size_t>(static_cast<const char*>(close) - m_text);
            if (attribute == "N") {
                n = std::string_view(m_text + p + 1, valueEnd - p - 1);
            }
            p = valueEnd + 1;
        }
    }

    // What an element named `name` (with N `n`) opened here is to the cutting.
    Kind KindOf(std::string_view name, std::string_view n) const {
        if (m_dropping) {
            return Kind::Dropped;
        }
        const Kind parent = Parent();
        if (parent == Kind::Shape) {
            const bool wanted =
                name == "Section" && std::find(m_content.sections.begin(), m_content.sections.end(),
                                               n) != m_content.sections.end();
            return name == "Shapes" ? Kind::Shapes : wanted ? Kind::Kept : Kind::Dropped;
        }
        if (parent == Kind::Shapes) {
            return name == "Shape" ? Kind::Shape : Kind::Kept;
        }
        return name == "Shapes" && m_open.size() == 1 ? Kind::Shapes : Kind::Kept;
    }

    bool StartTag() {
        std::size_t p = m_r + 1;
        while (p < m_size && !EndsName(m_text[p])) {
            ++p;
        }
        const std::string_view name(m_text + m_r + 1, p - m_r - 1);
        std::string_view n;
        bool empty = false;
        if (!IsName(name) || !ReadAttributes(p, n, empty)) {
            return false;
        }
        const Kind kind = KindOf(name, n);
        if (kind == Kind::Dropped) {
            // Nothing is written while a dropped element is open, so its
            // name stays where it was read.
            if (!empty) {
                if (!m_dropping) {
                    m_dropping = true;
                    m_dropBase = m_open.size();
                }
                m_open.push_back({m_text + m_r + 1, name.size(), kind});
            }
        } else {
            const std::size_t tag = m_w;
            Emit(m_r, p - m_r);
            if (!empty) {
                m_open.push_back({m_text + tag + 1, name.size(), kind});
            }
        }
        m_r = p;
        return true;
    }

    char* const m_text;
    const std::size_t m_size;
    const ShapeContent& m_content;
    std::vector<OpenElement> m_open;
    std::size_t m_dropBase = 0;  // the depth below which elements are dropped
    bool m_dropping = false;
    std::size_t m_r = 0;  // reading here
    std::size_t m_w = 0;  // writing here; never past m_r
};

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
    return Cutter(text, size, content).Run();
}

}  // namespace host

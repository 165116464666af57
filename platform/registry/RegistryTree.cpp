/*
 * Turns registry text into a tree of keys and back, and looks up and edits that tree. Parse goes
 * line by line: a header selects or creates a key, a readable value line is stored in it, and
 * other non-blank lines are kept as raw text. Serialize walks the tree through SerializeKey and
 * writes forms that the parsing helpers read back, so the escaping and reading helpers must change
 * in pairs. In a key node the vectors hold the order and the folded-name indexes hold positions in
 * them, so both must be updated together.
 */
#include "platform/registry/RegistryTree.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/Hex.h"
#include "platform/registry/Registry.h"

namespace platform {

namespace {

// Serialize writes this line first and Parse drops it by exact match. After a change of the text,
// the old line in existing files would be kept as a user's comment.
constexpr std::string_view kPreambleComment = "; Jotlet settings";

// Takes an unsigned char so that bytes from 0x80 up, such as those of UTF-8 text, don't turn
// negative and count as below 0x20; they are written unescaped.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

void AppendHexByte(std::string& out, unsigned char c) {
    out += base::HexDigit(c >> 4);
    out += base::HexDigit(c & 0xF);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // Dropping '\r' at the end lets files with CRLF line ends parse like those with LF only.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string EscapeQuoted(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (IsControl(c)) {
                    // Two digits every time, as ReadQuoted takes exactly two: byte 0x01 followed
                    // by the character 2 becomes \x012 and reads back as those two.
                    out += "\\x";
                    AppendHexByte(out, c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

// Reads a quoted, escaped text at the start of `s`; advances `s` past it.
std::optional<std::string> ReadQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"')
        return std::nullopt;
    std::string out;
    std::size_t i = 1;
    while (i < s.size()) {
        const char ch = s[i];
        if (ch == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (ch != '\\') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 >= s.size())
            return std::nullopt;
        const char e = s[i + 1];
        i += 2;
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                const int hi = i < s.size() ? base::HexDigitValue(s[i]) : -1;
                const int lo = i + 1 < s.size() ? base::HexDigitValue(s[i + 1]) : -1;
                if (hi < 0 || lo < 0)
                    return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                out += e;
        }
    }
    return std::nullopt;
}

// Escapes the backslash because it separates the keys in a header, and % because it starts an
// escape: a key named 50% is written 50%25. Brackets need no escape, since ParseHeader checks only
// the first and last character of the line.
std::string EscapeKeyName(std::string_view s) {
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControl(c) || ch == '%' || ch == '\\') {
            out += '%';
            AppendHexByte(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<std::string> UnescapeKeyName(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        const int hi = i + 1 < s.size() ? base::HexDigitValue(s[i + 1]) : -1;
        const int lo = i + 2 < s.size() ? base::HexDigitValue(s[i + 2]) : -1;
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// "[ROOT\a\b]" -> {"ROOT", "a", "b"}; nullopt when the line is no header.
std::optional<std::vector<std::string>> ParseHeader(std::string_view line) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    std::string_view inner = line.substr(1, line.size() - 2);
    std::vector<std::string> path;
    while (true) {
        const std::size_t cut = inner.find('\\');
        // Splits before unescaping, so that an escaped backslash stays part of its name. When no
        // separator is left, `cut` is npos and substr takes the rest.
        const std::string_view part = inner.substr(0, cut);
        if (!part.empty()) {
            auto name = UnescapeKeyName(part);
            if (!name)
                return std::nullopt;
            path.push_back(std::move(*name));
        }
        if (cut == std::string_view::npos)
            break;
        inner.remove_prefix(cut + 1);
    }
    if (path.empty())
        return std::nullopt;
    return path;
}

// Reads pairs of hex digits separated by commas, with blanks allowed around them. Empty input
// gives empty data, not an error, since a value may hold no bytes; a comma after the last pair is
// accepted.
std::optional<std::string> ParseHexBytes(std::string_view s) {
    std::string out;
    s = Trim(s);
    while (!s.empty()) {
        if (s.size() < 2 || base::HexDigitValue(s[0]) < 0 || base::HexDigitValue(s[1]) < 0)
            return std::nullopt;
        out += static_cast<char>(base::HexDigitValue(s[0]) * 16 + base::HexDigitValue(s[1]));
        s.remove_prefix(2);
        s = Trim(s);
        if (s.empty())
            break;
        if (s.front() != ',')
            return std::nullopt;
        s.remove_prefix(1);
        s = Trim(s);
    }
    return out;
}

// Reads "(N):" after a "hex" or "str" prefix; `s` is advanced past it.
std::optional<std::uint32_t> ParseTypeSuffix(std::string_view& s) {
    if (s.empty() || s.front() != '(')
        return std::nullopt;
    const std::size_t close = s.find("):");
    // `close` is the index of ')', so 2 to 11 allows one to ten digits, which can't overflow the
    // 64-bit sum; the check after the loop then limits the type to 32 bits. "(2):" has `close` = 2
    // and yields type 2.
    if (close == std::string_view::npos || close < 2 || close > 11)
        return std::nullopt;
    std::uint64_t type = 0;
    for (char ch : s.substr(1, close - 1)) {
        const int d = base::HexDigitValue(ch);
        if (d < 0)
            return std::nullopt;
        type = type * 16 + static_cast<std::uint64_t>(d);
    }
    if (type > 0xFFFFFFFFu)
        return std::nullopt;
    s.remove_prefix(close + 2);
    return static_cast<std::uint32_t>(type);
}

// The line must be understood to its very end. On nullopt Parse keeps the whole line as raw text,
// so a value with an unknown form or extra text after it is not saved in part.
std::optional<RegistryValue> ParseValueLine(std::string_view line) {
    RegistryValue value;
    if (line.starts_with('@')) {
        line.remove_prefix(1);
    } else {
        auto name = ReadQuoted(line);
        if (!name)
            return std::nullopt;
        value.name = std::move(*name);
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=')
        return std::nullopt;
    line = Trim(line.substr(1));

    if (line.starts_with('"')) {
        auto text = ReadQuoted(line);
        if (!text || !Trim(line).empty())
            return std::nullopt;
        value.type = reg::REG_SZ;
        value.data = std::move(*text);
        return value;
    }
    if (line.starts_with("str")) {
        line.remove_prefix(3);
        const auto type = ParseTypeSuffix(line);
        if (!type || !IsStringType(*type))
            return std::nullopt;
        auto text = ReadQuoted(line);
        if (!text || !Trim(line).empty())
            return std::nullopt;
        value.type = *type;
        value.data = std::move(*text);
        return value;
    }
    if (line.starts_with("dword:")) {
        line.remove_prefix(6);
        // Exactly eight digits, as SerializeValue writes them, so `n` can't overflow.
        if (line.size() != 8)
            return std::nullopt;
        std::uint32_t n = 0;
        for (char ch : line) {
            const int d = base::HexDigitValue(ch);
            if (d < 0)
                return std::nullopt;
            n = n * 16 + static_cast<std::uint32_t>(d);
        }
        value.type = reg::REG_DWORD;
        // Stores the number low byte first: 0000002a becomes the bytes 2A 00 00 00.
        for (int i = 0; i < 4; ++i)
            value.data += static_cast<char>((n >> (8 * i)) & 0xFF);
        return value;
    }
    if (line.starts_with("hex")) {
        line.remove_prefix(3);
        std::uint32_t type = reg::REG_BINARY;
        if (line.starts_with(':')) {
            line.remove_prefix(1);
        } else {
            const auto t = ParseTypeSuffix(line);
            if (!t)
                return std::nullopt;
            type = *t;
        }
        auto bytes = ParseHexBytes(line);
        if (!bytes)
            return std::nullopt;
        value.type = type;
        value.data = std::move(*bytes);
        // A string type read from bytes keeps the text up to its first NUL.
        if (IsStringType(type))
            value.data = value.data.substr(0, value.data.find('\0'));
        return value;
    }
    return std::nullopt;
}

// Picks a form that ParseValueLine reads back to the same type and data. A REG_DWORD whose data
// isn't exactly four bytes falls through to the hex form with its type number, so no bytes are
// lost or made up.
std::string SerializeValue(const RegistryValue& v) {
    std::string out = v.name.empty() ? "@" : EscapeQuoted(v.name);
    out += '=';
    if (v.type == reg::REG_SZ) {
        out += EscapeQuoted(v.data);
    } else if (IsStringType(v.type)) {
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "str(%x):", v.type);
        out += prefix;
        out += EscapeQuoted(v.data);
    } else if (v.type == reg::REG_DWORD && v.data.size() == 4) {
        // Joins the bytes from the last down to the first, the reverse of ParseValueLine: 2A 00 00
        // 00 gives dword:0000002a.
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
        char text[24];
        std::snprintf(text, sizeof text, "dword:%08x", n);
        out += text;
    } else {
        if (v.type == reg::REG_BINARY) {
            out += "hex:";
        } else {
            char prefix[24];
            std::snprintf(prefix, sizeof prefix, "hex(%x):", v.type);
            out += prefix;
        }
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            if (i > 0)
                out += ',';
            AppendHexByte(out, static_cast<unsigned char>(v.data[i]));
        }
    }
    return out;
}

// `path` holds the escaped header path of `node` and is one buffer shared by the whole recursion:
// the loop appends each child's name and cuts it off again, or the next sibling would be written
// as a child of this one. A root without values or raw lines gets no header, as the headers of its
// subkeys already name it.
void SerializeKey(const RegistryKeyNode& node, std::string& path, bool isRoot, std::string& out) {
    const bool hasContent = !node.Values().empty() || !node.RawLines().empty();
    // Every key below a root gets a header so that keys without values persist.
    if (!isRoot || hasContent) {
        out += '\n';
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& v : node.Values()) {
            out += SerializeValue(v);
            out += '\n';
        }
        // Raw lines come after all values, so a comment that stood between two values moves below
        // them on saving.
        for (const auto& raw : node.RawLines()) {
            out += raw;
            out += '\n';
        }
    }
    for (const auto& child : node.Subkeys()) {
        const std::size_t mark = path.size();
        path += '\\';
        path += EscapeKeyName(child->Name());
        SerializeKey(*child, path, false, out);
        path.resize(mark);
    }
}

}  // namespace

RegistryKeyNode* RegistryKeyNode::FindSubkey(std::string_view name) {
    const auto it = m_subkeyIndex.find(FoldRegistryName(name));
    return it == m_subkeyIndex.end() ? nullptr : m_subkeys[it->second].get();
}

const RegistryKeyNode* RegistryKeyNode::FindSubkey(std::string_view name) const {
    return const_cast<RegistryKeyNode*>(this)->FindSubkey(name);
}

// The pointer goes into the `m_values` vector, so a later SetValue that appends can leave it
// dangling. Subkeys sit behind unique_ptr and keep their address.
RegistryValue* RegistryKeyNode::FindValue(std::string_view name) {
    const auto it = m_valueIndex.find(FoldRegistryName(name));
    return it == m_valueIndex.end() ? nullptr : &m_values[it->second];
}

const RegistryValue* RegistryKeyNode::FindValue(std::string_view name) const {
    return const_cast<RegistryKeyNode*>(this)->FindValue(name);
}

RegistryKeyNode& RegistryKeyNode::AddSubkey(std::string_view name) {
    // The current size is the position the new subkey is about to get. For a known name
    // try_emplace leaves the index alone, and the subkey keeps the case of the name it was first
    // added with.
    const auto [it, added] = m_subkeyIndex.try_emplace(FoldRegistryName(name), m_subkeys.size());
    if (added)
        m_subkeys.push_back(std::make_unique<RegistryKeyNode>(std::string(name)));
    return *m_subkeys[it->second];
}

void RegistryKeyNode::SetValue(RegistryValue value) {
    const auto [it, added] =
        m_valueIndex.try_emplace(FoldRegistryName(value.name), m_values.size());
    if (added) {
        m_values.push_back(std::move(value));
        return;
    }
    // Of two lines with the same name the last one wins, in the place of the first. As the
    // position stays, the index needs no change.
    RegistryValue& existing = m_values[it->second];
    existing.type = value.type;
    existing.data = std::move(value.data);
}

RegistryKeyNode* RegistryTree::Find(const std::vector<std::string>& path) {
    RegistryKeyNode* node = &m_top;
    for (const auto& part : path) {
        node = node->FindSubkey(part);
        if (!node)
            return nullptr;
    }
    return node;
}

const RegistryKeyNode* RegistryTree::Find(const std::vector<std::string>& path) const {
    return const_cast<RegistryTree*>(this)->Find(path);
}

RegistryTree RegistryTree::Parse(std::string_view text) {
    RegistryTree tree;
    RegistryKeyNode* current = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view rawLine = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view line = Trim(rawLine);
        if (line.empty())
            continue;

        auto keep = [&] {
            std::string kept(Trim(rawLine));
            // Lines before the first header belong to no key and go to the preamble, which
            // Serialize writes at the top. The program's own comment is left out there, or each
            // save would add another copy.
            if (current) {
                current->RawLines().push_back(std::move(kept));
            } else if (kept != kPreambleComment) {
                tree.m_preamble.push_back(std::move(kept));
            }
        };
        if (line.front() == ';' || line.front() == '#') {
            keep();
            continue;
        }
        if (line.front() == '[') {
            if (auto path = ParseHeader(line)) {
                // Each header holds the full path, so the walk starts again at the top. A header
                // that appears twice selects the same key, and the values of both places are
                // merged.
                current = &tree.m_top;
                for (const auto& part : *path)
                    current = &current->AddSubkey(part);
                continue;
            }
            keep();
            continue;
        }
        if (current) {
            if (auto value = ParseValueLine(line)) {
                current->SetValue(std::move(*value));
                continue;
            }
        }
        keep();
    }
    return tree;
}

std::string RegistryTree::Serialize() const {
    std::string out(kPreambleComment);
    out += '\n';
    for (const auto& line : m_preamble) {
        out += line;
        out += '\n';
    }
    std::string path;
    for (const auto& root : m_top.Subkeys()) {
        path = EscapeKeyName(root->Name());
        SerializeKey(*root, path, true, out);
    }
    return out;
}

}  // namespace platform

#pragma once

// The control words the parser knows, each with its kind and what it does,
// found by name in a table made when the program is compiled: looking words
// up is most of the work of reading RTF.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtf {

// How a control word is read. A destination names what the group it opens
// holds; a flag sets something (a toggle among them is switched off by a
// parameter of 0); a value takes its parameter; a symbol stands for a
// character or a mark in the text.
enum class KwKind : std::uint8_t { Destination, Flag, Value, Symbol };

// What a control word does. Where words share one, KeywordInfo::arg tells
// them apart (the value it stands for is named with each).
enum class Kw : std::uint8_t {
    // Destinations.
    Skip,  // content never shown
    FontTable,
    ColorTable,
    ListTable,
    ListOverrideTable,
    List,
    ListLevel,
    ListOverride,
    Pn,
    PnText,  // arg: 1 for the text after a \pn number, 0 for the text before it
    Pict,
    Upr,
    Ud,
    NestTableProps,
    Footnote,
    ListText,
    LevelText,  // a list level's marker, its numbers as placeholders
    Shown,      // groups whose content is read as it stands (fields, results, shapes)
    // Flags.
    CodePage,    // arg: the document's code page
    FontFamily,  // arg: a FontFamily
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Hidden,
    Super,
    Sub,
    NoSuperSub,
    Pard,
    Align,  // arg: an Alignment
    InTable,
    PnStyle,     // arg: the ListStyle of a \pn list
    PnContinue,  // \pnlvlcont: a paragraph of the list without a number
    PnBody,
    PictureKind,       // arg: a PictureKind
    EndnoteNumbering,  // arg: the ListStyle of the endnotes' numbers
    // Values.
    AnsiCodePage,
    DefaultFont,
    Font,
    Charset,
    FontCodePage,
    ColorPart,  // arg: 0 red, 1 green, 2 blue
    ListId,
    LevelNfc,
    ListKey,
    ListLevelNumber,
    FontSize,
    TextColor,
    Highlight,
    UnicodeSkip,
    Unicode,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    TableDepth,
    PnStart,
    PictureValue,  // arg: a PictureField
    // Symbols.
    Par,
    Line,
    Tab,
    Cell,  // arg: 1 for \nestcell
    Row,   // arg: 1 for \nestrow
    Char,  // arg: the character the word stands for
    FootnoteNumber,
};

struct KeywordInfo {
    Kw kw = Kw::Skip;
    KwKind kind = KwKind::Destination;
    char16_t arg = 0;
};

// Control words by name: an open-addressing table of fixed size.
class KeywordTable {
  public:
    struct Entry {
        std::string_view name;
        KwKind kind;
        Kw kw;
        char16_t arg = 0;
    };

    // Every entry's name must be new, and the table must have room.
    template <std::size_t N>
    consteval explicit KeywordTable(const Entry (&entries)[N]) {
        static_assert(N < kSize / 2, "the keyword table is too full to find words fast");
        for (const Entry& e : entries)
            Add(e);
    }

    // The control word's entry, or nullptr for a word the parser ignores.
    const KeywordInfo* Find(std::string_view name) const {
        std::size_t i = Hash(name) & kMask;
        while (m_slots[i].length != 0) {
            if (m_slots[i].Is(name))
                return &m_slots[i].info;
            i = (i + 1) & kMask;
        }
        return nullptr;
    }

  private:
    static constexpr unsigned kBits = 10;
    static constexpr std::size_t kSize = std::size_t{1} << kBits;
    static constexpr std::size_t kMask = kSize - 1;

    // Sixteen bytes, so that the table stays small in the cache; length 0
    // marks a free slot (no control word is empty).
    struct Slot {
        const char* name = nullptr;
        KeywordInfo info;
        std::uint8_t length = 0;

        constexpr bool Is(std::string_view word) const {
            if (word.size() != length)
                return false;
            for (std::size_t k = 0; k < length; ++k) {
                if (name[k] != word[k])
                    return false;
            }
            return true;
        }
    };
    static_assert(sizeof(Slot) <= 16);

    // From the length and the first two and last two letters, in constant
    // time: words that share those only take a further probe.
    static constexpr std::size_t Hash(std::string_view name) {
        const std::size_t n = name.size();
        if (n == 0)
            return 0;
        const auto at = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(name[i]));
        };
        const std::uint32_t key =
            at(0) | at(n > 1 ? 1 : 0) << 8 | at(n - 1) << 16 | at(n > 2 ? n - 2 : 0) << 24;
        const std::uint32_t h = (key ^ static_cast<std::uint32_t>(n) * 0x85EBCA6Bu) * 0x9E3779B1u;
        return h >> (32 - kBits);
    }

    constexpr void Add(const Entry& e) {
        if (e.name.empty() || e.name.size() > 255)
            throw "a control word is 1 to 255 letters long";
        std::size_t i = Hash(e.name) & kMask;
        while (m_slots[i].length != 0) {
            if (m_slots[i].Is(e.name))
                throw "a control word is listed twice";
            i = (i + 1) & kMask;
        }
        m_slots[i] = {
            e.name.data(), {e.kw, e.kind, e.arg}, static_cast<std::uint8_t>(e.name.size())};
    }

    Slot m_slots[kSize]{};
};

// The table of the words the parser knows.
extern const KeywordTable kKeywords;

}  // namespace rtf

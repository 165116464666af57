#include "rtf/core/RtfParser.h"

#include <algorithm>

#include "rtf/core/CodePage.h"

namespace rtf {

namespace {

enum class Kw : std::uint8_t {
    // destinations
    SkipDest,
    Fonttbl,
    Colortbl,
    Listtable,
    Listoverridetable,
    List,
    Listlevel,
    Listoverride,
    Pn,
    Pict,
    Upr,
    Ud,
    Shppict,
    Nesttableprops,
    Transparent,  // field, fldrslt, object, result, shprslt: content shown
    // document
    Ansi,
    Mac,
    Pc,
    Pca,
    Ansicpg,
    Deff,
    F,
    Fcharset,
    Cpg,
    Red,
    Green,
    Blue,
    Listid,
    Levelnfc,
    Ls,
    Ilvl,
    // characters
    Plain,
    B,
    I,
    Ul,
    Ulnone,
    Strike,
    V,
    Fs,
    Cf,
    Highlight,
    Super,
    Sub,
    Nosupersub,
    Uc,
    U,
    Htmlrtf,
    // paragraphs
    Pard,
    Ql,
    Qr,
    Qc,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Intbl,
    Itap,
    Pnlvlblt,
    Pnlvlbody,
    Pnlvlcont,
    Pndec,
    Pnucltr,
    Pnlcltr,
    Pnucrm,
    Pnlcrm,
    // content
    Par,
    Line,
    Tab,
    Cell,
    Nestcell,
    Row,
    Nestrow,
    Char,  // a control word that stands for one character
    // pictures
    Pngblip,
    Jpegblip,
    Dibitmap,
    Wbitmap,
    Wmetafile,
    Emfblip,
    Macpict,
    Picw,
    Pich,
    Picwgoal,
    Pichgoal,
    Picscalex,
    Picscaley,
    Wbmbitspixel,
    Wbmplanes,
    Wbmwidthbytes,
};

struct KeywordInfo {
    Kw kw;
    char32_t ch = 0;  // for Kw::Char
};

// Control words by name: an open-addressing table, since looking words up
// is most of the work of reading RTF.
class KeywordTable {
  public:
    void emplace(std::string_view name, KeywordInfo info) {
        std::size_t i = Hash(name) & kMask;
        while (!m_slots[i].name.empty()) {
            if (m_slots[i].name == name)
                return;
            i = (i + 1) & kMask;
        }
        m_slots[i] = {name, info};
    }
    const KeywordInfo* find(std::string_view name) const {
        std::size_t i = Hash(name) & kMask;
        while (!m_slots[i].name.empty()) {
            if (m_slots[i].name == name)
                return &m_slots[i].info;
            i = (i + 1) & kMask;
        }
        return nullptr;
    }

  private:
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kMask = kSize - 1;
    struct Slot {
        std::string_view name;
        KeywordInfo info{Kw::SkipDest};
    };
    static std::size_t Hash(std::string_view name) {
        std::uint32_t h = 2166136261u;
        for (const char c : name)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h ^ (h >> 15);
    }
    Slot m_slots[kSize];
};

const KeywordTable& Keywords() {
    static const KeywordTable table = [] {
        KeywordTable t;
        // Destinations whose content is never shown: document metadata, styles,
        // headers and footers, field instructions (a field shows only its
        // cached result, so INCLUDEPICTURE, INCLUDETEXT and HYPERLINK are never
        // resolved), object data, list marker texts and alternatives for
        // readers that lack a feature.
        for (std::string_view name : {"stylesheet",
                                      "info",
                                      "header",
                                      "headerl",
                                      "headerr",
                                      "headerf",
                                      "footer",
                                      "footerl",
                                      "footerr",
                                      "footerf",
                                      "footnote",
                                      "fldinst",
                                      "pntext",
                                      "listtext",
                                      "objdata",
                                      "objclass",
                                      "objname",
                                      "objalias",
                                      "objsect",
                                      "objtime",
                                      "nonshppict",
                                      "xe",
                                      "tc",
                                      "txe",
                                      "rxe",
                                      "atnid",
                                      "atnauthor",
                                      "annotation",
                                      "atnicn",
                                      "atnref",
                                      "atntime",
                                      "atndate",
                                      "atrfstart",
                                      "atrfend",
                                      "bkmkstart",
                                      "bkmkend",
                                      "themedata",
                                      "colorschememapping",
                                      "datastore",
                                      "xmlnstbl",
                                      "latentstyles",
                                      "revtbl",
                                      "rsidtbl",
                                      "filetbl",
                                      "template",
                                      "docvar",
                                      "userprops",
                                      "private",
                                      "pgdsctbl",
                                      "ftnsep",
                                      "ftnsepc",
                                      "aftnsep",
                                      "aftnsepc",
                                      "ftncn",
                                      "aftncn",
                                      "background",
                                      "pnseclvl",
                                      "pntxta",
                                      "pntxtb",
                                      "generator",
                                      "fchars",
                                      "lchars",
                                      "listpicture",
                                      "blipuid",
                                      "picprop",
                                      "shpinst",
                                      "do",
                                      "nonesttables",
                                      "listname",
                                      "leveltext",
                                      "levelnumbers",
                                      "falt",
                                      "panose",
                                      "fname",
                                      "comment",
                                      "title",
                                      "author",
                                      "operator",
                                      "keywords",
                                      "subject",
                                      "doccomm",
                                      "company",
                                      "manager",
                                      "category",
                                      "hlinkbase",
                                      "mmathPr",
                                      "wgrffmtfilter",
                                      "passwordhash",
                                      "protusertbl",
                                      "fontemb",
                                      "fontfile",
                                      "formfield",
                                      "datafield",
                                      "defchp",
                                      "defpap",
                                      "expandedcolortbl",
                                      "pgptbl",
                                      "htmltag",
                                      "mhtmltag"}) {
            t.emplace(name, KeywordInfo{Kw::SkipDest});
        }
        const std::pair<std::string_view, Kw> words[] = {
            {"fonttbl", Kw::Fonttbl},
            {"colortbl", Kw::Colortbl},
            {"listtable", Kw::Listtable},
            {"listoverridetable", Kw::Listoverridetable},
            {"list", Kw::List},
            {"listlevel", Kw::Listlevel},
            {"listoverride", Kw::Listoverride},
            {"pn", Kw::Pn},
            {"pict", Kw::Pict},
            {"upr", Kw::Upr},
            {"ud", Kw::Ud},
            {"shppict", Kw::Shppict},
            {"nesttableprops", Kw::Nesttableprops},
            {"field", Kw::Transparent},
            {"fldrslt", Kw::Transparent},
            {"object", Kw::Transparent},
            {"result", Kw::Transparent},
            {"shprslt", Kw::Transparent},
            {"shp", Kw::Transparent},
            {"ansi", Kw::Ansi},
            {"mac", Kw::Mac},
            {"pc", Kw::Pc},
            {"pca", Kw::Pca},
            {"ansicpg", Kw::Ansicpg},
            {"deff", Kw::Deff},
            {"f", Kw::F},
            {"fcharset", Kw::Fcharset},
            {"cpg", Kw::Cpg},
            {"red", Kw::Red},
            {"green", Kw::Green},
            {"blue", Kw::Blue},
            {"listid", Kw::Listid},
            {"levelnfc", Kw::Levelnfc},
            {"levelnfcn", Kw::Levelnfc},
            {"ls", Kw::Ls},
            {"ilvl", Kw::Ilvl},
            {"plain", Kw::Plain},
            {"b", Kw::B},
            {"i", Kw::I},
            {"ul", Kw::Ul},
            {"uld", Kw::Ul},
            {"uldash", Kw::Ul},
            {"uldashd", Kw::Ul},
            {"uldashdd", Kw::Ul},
            {"uldb", Kw::Ul},
            {"ulhwave", Kw::Ul},
            {"ulldash", Kw::Ul},
            {"ulth", Kw::Ul},
            {"ulthd", Kw::Ul},
            {"ulthdash", Kw::Ul},
            {"ulwave", Kw::Ul},
            {"ulw", Kw::Ul},
            {"ulnone", Kw::Ulnone},
            {"strike", Kw::Strike},
            {"striked", Kw::Strike},
            {"v", Kw::V},
            {"fs", Kw::Fs},
            {"cf", Kw::Cf},
            {"highlight", Kw::Highlight},
            {"cb", Kw::Highlight},
            {"chcbpat", Kw::Highlight},
            {"super", Kw::Super},
            {"sub", Kw::Sub},
            {"nosupersub", Kw::Nosupersub},
            {"uc", Kw::Uc},
            {"u", Kw::U},
            {"htmlrtf", Kw::Htmlrtf},
            {"pard", Kw::Pard},
            {"ql", Kw::Ql},
            {"qr", Kw::Qr},
            {"qc", Kw::Qc},
            {"qj", Kw::Qj},
            {"qd", Kw::Qj},
            {"li", Kw::Li},
            {"lin", Kw::Li},
            {"ri", Kw::Ri},
            {"rin", Kw::Ri},
            {"fi", Kw::Fi},
            {"sb", Kw::Sb},
            {"sa", Kw::Sa},
            {"intbl", Kw::Intbl},
            {"itap", Kw::Itap},
            {"pnlvlblt", Kw::Pnlvlblt},
            {"pnlvlbody", Kw::Pnlvlbody},
            {"pnlvlcont", Kw::Pnlvlcont},
            {"pndec", Kw::Pndec},
            {"pnucltr", Kw::Pnucltr},
            {"pnlcltr", Kw::Pnlcltr},
            {"pnucrm", Kw::Pnucrm},
            {"pnlcrm", Kw::Pnlcrm},
            {"par", Kw::Par},
            {"sect", Kw::Par},
            {"page", Kw::Par},
            {"line", Kw::Line},
            {"tab", Kw::Tab},
            {"cell", Kw::Cell},
            {"nestcell", Kw::Nestcell},
            {"row", Kw::Row},
            {"nestrow", Kw::Nestrow},
            {"pngblip", Kw::Pngblip},
            {"jpegblip", Kw::Jpegblip},
            {"dibitmap", Kw::Dibitmap},
            {"wbitmap", Kw::Wbitmap},
            {"wmetafile", Kw::Wmetafile},
            {"emfblip", Kw::Emfblip},
            {"macpict", Kw::Macpict},
            {"picw", Kw::Picw},
            {"pich", Kw::Pich},
            {"picwgoal", Kw::Picwgoal},
            {"pichgoal", Kw::Pichgoal},
            {"picscalex", Kw::Picscalex},
            {"picscaley", Kw::Picscaley},
            {"wbmbitspixel", Kw::Wbmbitspixel},
            {"wbmplanes", Kw::Wbmplanes},
            {"wbmwidthbytes", Kw::Wbmwidthbytes},
        };
        for (const auto& [name, kw] : words)
            t.emplace(name, KeywordInfo{kw});
        const std::pair<std::string_view, char32_t> chars[] = {
            {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002},
            {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},
            {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C},
            {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},     {"ltrmark", 0x200E}, {"rtlmark", 0x200F},
        };
        for (const auto& [name, ch] : chars)
            t.emplace(name, KeywordInfo{Kw::Char, ch});
        return t;
    }();
    return table;
}

ListStyle StyleFromNfc(int nfc) {
    switch (nfc) {
        case 0:
            return ListStyle::Decimal;
        case 1:
            return ListStyle::UpperRoman;
        case 2:
            return ListStyle::LowerRoman;
        case 3:
            return ListStyle::UpperAlpha;
        case 4:
            return ListStyle::LowerAlpha;
        case 255:
            return ListStyle::None;
        default:
            // Ordinals, cardinals and the Asian numberings read as decimal; 23
            // and anything unknown as a bullet.
            return (nfc >= 5 && nfc <= 22) || (nfc >= 24 && nfc <= 47) ? ListStyle::Decimal
                                                                       : ListStyle::Bullet;
    }
}

inline int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

RtfParser::RtfParser(std::string_view input, RtfSink& sink)
    : m_tokenizer(input), m_sink(sink), m_formatsMatter(sink.WantsFormats()) {
    m_stack.reserve(64);
    m_stack.emplace_back();
}

const FontEntry* RtfParser::Font(int number) const {
    auto it = m_fonts.find(number);
    return it == m_fonts.end() ? nullptr : &it->second;
}

const Color* RtfParser::ColorAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_colors.size())
        return nullptr;
    return &m_colors[static_cast<std::size_t>(index)];
}

void RtfParser::Parse() {
    bool started = false;
    for (;;) {
        const Token token = m_tokenizer.Next();
        if (token.type == TokenType::End)
            break;
        if (m_skipFallback > 0) {
            // The ANSI fallback of a \uN: skip that many characters.
            switch (token.type) {
                case TokenType::GroupStart:
                case TokenType::GroupEnd:
                    m_skipFallback = 0;
                    break;
                case TokenType::Text:
                    if (token.text.size() <= static_cast<std::size_t>(m_skipFallback)) {
                        m_skipFallback -= static_cast<int>(token.text.size());
                        continue;
                    } else {
                        const auto rest =
                            token.text.substr(static_cast<std::size_t>(m_skipFallback));
                        m_skipFallback = 0;
                        if (m_skipLevels == 0)
                            OnText(rest);
                        continue;
                    }
                default:
                    --m_skipFallback;
                    continue;
            }
        }
        if (m_skipLevels > 0) {
            if (token.type == TokenType::GroupStart) {
                ++m_skipLevels;
            } else if (token.type == TokenType::GroupEnd) {
                --m_skipLevels;
            }
            continue;
        }
        if (m_stack.size() == 1 && token.type != TokenType::GroupStart &&
            token.type != TokenType::GroupEnd) {
            // Nothing before the document's group (a byte order mark, white
            // space) is part of it.
            continue;
        }
        switch (token.type) {
            case TokenType::GroupStart:
                started = true;
                OnGroupStart(token);
                break;
            case TokenType::GroupEnd: {
                if (m_stack.size() <= 1) {
                    // More closing braces than opening ones: ignore.
                    m_problems.unbalanced = true;
                    break;
                }
                OnGroupEnd(token.offset + 1);
                if (m_stack.size() == 1 && started) {
                    // The document's group is closed; anything but white space
                    // after it is reported.
                    const std::string_view rest =
                        m_tokenizer.Input().substr(m_tokenizer.Position());
                    const bool onlyNoise = rest.find_first_not_of(std::string_view(
                                               " \t\r\n}\0", 7)) == std::string_view::npos;
                    // Like RichEdit, stop at the document's closing brace.
                    if (!onlyNoise)
                        m_problems.unbalanced = true;
                    goto finished;
                }
                break;
            }
            case TokenType::ControlWord:
                OnControlWord(token);
                break;
            case TokenType::ControlSymbol:
                OnControlSymbol(token);
                break;
            case TokenType::HexByte:
                OnHexByte(static_cast<unsigned char>(token.param));
                break;
            case TokenType::Text:
                OnText(token.text);
                break;
            case TokenType::Binary:
                OnBinary(token.text);
                break;
            case TokenType::End:
                break;
        }
    }
    if (m_stack.size() > 1)
        m_problems.truncated = true;
    if (m_skipLevels > 0)
        m_problems.truncated = true;
    // Close what the input left open so that pictures and text in it arrive.
    while (m_stack.size() > 1) {
        OnGroupEnd(m_tokenizer.Input().size());
    }
finished:
    Flush();
    m_sink.DocumentEnd(m_stack.size() > 1 ? ResolvedPara() : m_lastPara);
}

bool RtfParser::Shows() const {
    const State& s = m_stack.back();
    return s.dest == Dest::Text && !s.chr.hidden && !s.htmlRtf;
}

void RtfParser::OnGroupStart(const Token& token) {
    if (m_stack.size() > kMaxDepth) {
        m_problems.tooDeep = true;
        m_skipLevels = 1;
        return;
    }
    State next = m_stack.back();
    next.starred = false;
    next.fresh = true;
    next.groupStart = token.offset;
    m_stack.push_back(next);
}

void RtfParser::OnGroupEnd(std::size_t endOffset) {
    FormatChanges();
    State& s = m_stack.back();
    if (s.dest == Dest::FontTable && m_fontNumber >= 0 && !m_fontName.empty()) {
        EndFontEntry();
    }
    if (s.dest == Dest::ColorTable && m_colorHasValue) {
        // A last entry without its ";".
        m_colors.push_back(m_color);
        m_colorHasValue = false;
        m_color = Color{};
    }
    if (s.dest == Dest::ListOverrideTable && m_overrideLs != 0) {
        m_overrides[m_overrideLs] = m_overrideListId;
        m_overrideLs = 0;
        m_overrideListId = 0;
    }
    if (s.dest == Dest::Pict && m_stack.size() - 1 == m_pictureDepth) {
        const std::string_view input = m_tokenizer.Input();
        const std::size_t start = std::min(s.groupStart, input.size());
        m_picture.original = input.substr(start, std::min(endOffset, input.size()) - start);
        const Dest parent = m_stack[m_stack.size() - 2].dest;
        m_pictureDepth = 0;
        if (parent == Dest::Text && !m_stack[m_stack.size() - 2].chr.hidden) {
            const State& outer = m_stack[m_stack.size() - 2];
            m_sink.PictureFound(m_picture, outer.chr, Resolved(outer.para));
        }
        m_picture = Picture{};
    }
    if (m_stack.size() == 2)
        m_lastPara = ResolvedPara();
    m_stack.pop_back();
}

void RtfParser::SkipGroup() {
    // The group just opened is not read: drop its state and count braces.
    Flush();
    if (m_stack.size() > 1)
        m_stack.pop_back();
    m_skipLevels = 1;
}

ListStyle RtfParser::StyleOfList(int key, int level) const {
    auto it = m_overrides.find(key);
    const int listId = it == m_overrides.end() ? 0 : it->second;
    for (const ListDef& def : m_lists) {
        if (def.id == listId)
            return def.levels[std::clamp(level, 0, 8)];
    }
    return ListStyle::Bullet;
}

ParaFormat RtfParser::ResolvedPara() const {
    return Resolved(m_stack.back().para);
}

ParaFormat RtfParser::Resolved(ParaFormat para) const {
    if (para.listKey > 0) {
        para.listStyle = StyleOfList(para.listKey, para.listLevel);
        if (para.listStyle == ListStyle::None)
            para.listKey = 0;
    } else if (para.listKey == 0) {
        para.listStyle = ListStyle::None;
    }
    return para;
}

int RtfParser::CodePageForFont(int font) {
    if (font == m_cachedFont)
        return m_cachedCodePage;
    const FontEntry* entry = Font(font < 0 ? m_defaultFont : font);
    m_cachedFont = font;
    m_cachedCodePage = entry && entry->codePage != 0 ? entry->codePage : m_codePage;
    return m_cachedCodePage;
}

void RtfParser::EndFontEntry() {
    m_cachedFont = kNoFont;
    FontEntry& entry = m_fonts[m_fontNumber];
    // Names are written in the font's own code page.
    std::string name;
    AppendDecoded(entry.codePage ? entry.codePage : m_codePage, m_fontName, name);
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    entry.name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    m_fontName.clear();
}

void RtfParser::FlushBytes() {
    if (m_bytes.empty())
        return;
    AppendDecoded(m_bytesCodePage, m_bytes, m_text);
    m_bytes.clear();
}

void RtfParser::Flush() {
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        AppendUtf8(0xFFFD, m_text);
    }
    FlushBytes();
    if (!m_text.empty()) {
        const State& s = m_stack.back();
        m_sink.Text(m_text, s.chr, s.para);
        m_text.clear();
    }
}

void RtfParser::FormatChanges() {
    // A sink that ignores formats takes longer runs: only structure flushes.
    if (m_formatsMatter)
        Flush();
}

void RtfParser::EmitText(std::string_view utf8) {
    FlushBytes();
    m_text.append(utf8);
}

void RtfParser::AppendCodePoint(char32_t cp) {
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        AppendUtf8(0xFFFD, m_text);
    }
    FlushBytes();
    AppendUtf8(cp, m_text);
}

void RtfParser::AppendUnicode(std::int32_t value) {
    char32_t cp = static_cast<char32_t>(value < 0 ? value + 65536 : value) & 0xFFFFu;
    if (value > 0xFFFF)
        cp = 0xFFFD;
    FlushBytes();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (m_highSurrogate)
            AppendUtf8(0xFFFD, m_text);
        m_highSurrogate = cp;
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (m_highSurrogate) {
            const char32_t full = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
            m_highSurrogate = 0;
            AppendUtf8(full, m_text);
        } else {
            AppendUtf8(0xFFFD, m_text);
        }
        return;
    }
    AppendCodePoint(cp);
}

void RtfParser::OnText(std::string_view text) {
    State& s = m_stack.back();
    switch (s.dest) {
        case Dest::Text: {
            if (!Shows())
                return;
            if (m_highSurrogate) {
                m_highSurrogate = 0;
                AppendUtf8(0xFFFD, m_text);
            }
            // Control characters other than tab carry nothing in RTF text.
            const auto isControl = [](char c) {
                return static_cast<unsigned char>(c) < 0x20 && c != '\t';
            };
            bool ascii = true;
            bool controls = false;
            for (const char c : text) {
                ascii &= static_cast<unsigned char>(c) < 0x80;
                controls |= isControl(c);
            }
            if (ascii && !controls && m_bytes.empty()) {
                // Every code page keeps ASCII as it is (a pending lead byte
                // would pair with the first of these, hence the check).
                m_text.append(text);
                return;
            }
            const int cp = CodePageForFont(s.chr.font);
            if (!m_bytes.empty() && cp != m_bytesCodePage)
                FlushBytes();
            m_bytesCodePage = cp;
            if (!controls) {
                m_bytes.append(text);
            } else {
                for (const char c : text) {
                    if (!isControl(c))
                        m_bytes.push_back(c);
                }
            }
            return;
        }
        case Dest::FontTable:
            for (const char c : text) {
                if (c == ';') {
                    if (m_fontNumber >= 0)
                        EndFontEntry();
                    m_fontName.clear();
                } else {
                    m_fontName.push_back(c);
                }
            }
            return;
        case Dest::ColorTable:
            for (const char c : text) {
                if (c == ';') {
                    m_colors.push_back(m_color);
                    m_color = Color{};
                    m_colorHasValue = false;
                }
            }
            return;
        case Dest::Pict:
            // Data may sit in sub-groups ("{\bin...}"); named sub-destinations
            // such as \blipuid are skipped before they get here.
            for (const char c : text) {
                const int v = HexDigit(static_cast<unsigned char>(c));
                if (v < 0)
                    continue;
                if (m_hexNibble < 0) {
                    m_hexNibble = v;
                } else {
                    m_picture.data.push_back(static_cast<char>((m_hexNibble << 4) | v));
                    m_hexNibble = -1;
                }
            }
            return;
        default:
            return;
    }
}

void RtfParser::OnHexByte(unsigned char byte) {
    State& s = m_stack.back();
    if (s.dest == Dest::FontTable) {
        m_fontName.push_back(static_cast<char>(byte));
        return;
    }
    if (!Shows())
        return;
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        AppendUtf8(0xFFFD, m_text);
    }
    const int cp = CodePageForFont(s.chr.font);
    if (!m_bytes.empty() && cp != m_bytesCodePage)
        FlushBytes();
    m_bytesCodePage = cp;
    m_bytes.push_back(static_cast<char>(byte));
}

void RtfParser::OnBinary(std::string_view data) {
    const State& s = m_stack.back();
    if (s.dest == Dest::Pict) {
        m_picture.data.append(data);
    }
    // Binary data anywhere else is never text.
}

void RtfParser::OnControlSymbol(const Token& token) {
    const auto c = static_cast<char>(token.param);
    State& s = m_stack.back();
    switch (c) {
        case '*':
            s.starred = true;
            return;
        case '\\':
        case '{':
        case '}':
            if (s.dest == Dest::FontTable) {
                m_fontName.push_back(c);
            } else if (Shows()) {
                const char ch[1] = {c};
                EmitText(std::string_view(ch, 1));
            }
            return;
        case '~':
            if (Shows())
                AppendCodePoint(0x00A0);
            return;
        case '-':
            if (Shows())
                AppendCodePoint(0x00AD);
            return;
        case '_':
            if (Shows())
                AppendCodePoint(0x2011);
            return;
        case '\r':
        case '\n':
            // A backslash before a line end is a paragraph end.
            if (s.dest == Dest::Text) {
                Flush();
                m_sink.ParagraphEnd(ResolvedPara());
            }
            return;
        default:
            return;  // \: \| and unknown symbols
    }
}

void RtfParser::OnControlWord(const Token& token) {
    const KeywordInfo* found = Keywords().find(token.text);
    State& s = m_stack.back();
    // "\*" marks only the control word right after it.
    const bool starred = s.starred;
    s.starred = false;
    const bool opensGroup = s.fresh;
    s.fresh = false;
    if (!found) {
        // An unknown destination marked "\*" is skipped; other unknown words
        // are ignored.
        if (starred)
            SkipGroup();
        return;
    }
    const KeywordInfo info = *found;
    if (info.kw >= Kw::Ansi && info.kw <= Kw::Cpg)
        m_cachedFont = kNoFont;  // fonts or code pages change
    const int p = token.param;
    const bool on = !token.hasParam || p != 0;
    switch (info.kw) {
        case Kw::SkipDest:
            SkipGroup();
            return;
        case Kw::Fonttbl:
            Flush();
            s.dest = Dest::FontTable;
            return;
        case Kw::Colortbl:
            Flush();
            s.dest = Dest::ColorTable;
            return;
        case Kw::Listtable:
            s.dest = Dest::ListTable;
            return;
        case Kw::Listoverridetable:
            s.dest = Dest::ListOverrideTable;
            return;
        case Kw::List:
            if (s.dest == Dest::ListTable) {
                m_lists.emplace_back();
                m_listLevel = -1;
            }
            return;
        case Kw::Listlevel:
            if (s.dest == Dest::ListTable)
                ++m_listLevel;
            return;
        case Kw::Listoverride:
            if (s.dest == Dest::ListOverrideTable) {
                m_overrideLs = 0;
                m_overrideListId = 0;
            }
            return;
        case Kw::Listid:
            if (s.dest == Dest::ListTable && !m_lists.empty()) {
                m_lists.back().id = p;
            } else if (s.dest == Dest::ListOverrideTable) {
                m_overrideListId = p;
            }
            return;
        case Kw::Levelnfc:
            if (s.dest == Dest::ListTable && !m_lists.empty() && m_listLevel >= 0 &&
                m_listLevel < 9) {
                m_lists.back().levels[m_listLevel] = StyleFromNfc(p);
            }
            return;
        case Kw::Ls:
            if (s.dest == Dest::ListOverrideTable) {
                m_overrideLs = p;
            } else if (s.dest == Dest::Text) {
                Flush();
                s.para.listKey = p > 0 ? p : 0;
                if (p > 0)
                    s.para.listStyle = ListStyle::Bullet;
            }
            return;
        case Kw::Ilvl:
            if (s.dest == Dest::Text)
                s.para.listLevel = std::clamp(p, 0, 8);
            return;
        case Kw::Pn: {
            if (!opensGroup) {
                return;  // \pn describes a paragraph only as a group of its own
            }
            if (s.dest != Dest::Text || m_stack.size() < 3) {
                SkipGroup();
                return;
            }
            Flush();
            s.dest = Dest::Pn;
            // A \pn group describes the paragraph around it.
            State& owner = m_stack[m_stack.size() - 2];
            owner.para.listKey = -1;
            owner.para.listStyle = ListStyle::Decimal;
            return;
        }
        case Kw::Pnlvlblt:
        case Kw::Pnlvlbody:
        case Kw::Pnlvlcont:
        case Kw::Pndec:
        case Kw::Pnucltr:
        case Kw::Pnlcltr:
        case Kw::Pnucrm:
        case Kw::Pnlcrm: {
            if (s.dest != Dest::Pn)
                return;
            State& owner = m_stack[m_stack.size() - 2];
            ListStyle& style = owner.para.listStyle;
            switch (info.kw) {
                case Kw::Pnlvlblt:
                    style = ListStyle::Bullet;
                    break;
                case Kw::Pnlvlcont:
                    style = ListStyle::None;
                    owner.para.listKey = 0;
                    break;
                case Kw::Pndec:
                    style = ListStyle::Decimal;
                    break;
                case Kw::Pnucltr:
                    style = ListStyle::UpperAlpha;
                    break;
                case Kw::Pnlcltr:
                    style = ListStyle::LowerAlpha;
                    break;
                case Kw::Pnucrm:
                    style = ListStyle::UpperRoman;
                    break;
                case Kw::Pnlcrm:
                    style = ListStyle::LowerRoman;
                    break;
                default:
                    break;
            }
            return;
        }
        case Kw::Pict:
            if (!m_sink.WantsPictures() || m_pictureDepth != 0 || s.dest != Dest::Text) {
                SkipGroup();
                return;
            }
            Flush();
            s.dest = Dest::Pict;
            m_picture = Picture{};
            m_pictureDepth = m_stack.size() - 1;
            m_hexNibble = -1;
            return;
        case Kw::Upr:
            Flush();
            s.udDest = s.dest;
            s.dest = Dest::Hidden;
            return;
        case Kw::Ud:
            Flush();
            s.dest = s.udDest;
            return;
        case Kw::Nesttableprops:
            // The properties of a nested row, written after its cells; its
            // \nestrow ends the row.
            Flush();
            s.dest = Dest::TableProps;
            return;
        case Kw::Shppict:
        case Kw::Transparent:
            return;
        case Kw::Ansi:
            m_codePage = 1252;
            return;
        case Kw::Mac:
            m_codePage = 10000;
            return;
        case Kw::Pc:
            m_codePage = 437;
            return;
        case Kw::Pca:
            m_codePage = 850;
            return;
        case Kw::Ansicpg:
            if (p > 0)
                m_codePage = p;
            return;
        case Kw::Deff:
            m_defaultFont = p;
            return;
        case Kw::F:
            if (s.dest == Dest::FontTable) {
                if (m_fontNumber >= 0 && !m_fontName.empty())
                    EndFontEntry();
                m_fontNumber = p;
                m_fonts[p];
                m_fontName.clear();
            } else {
                FormatChanges();
                s.chr.font = p;
            }
            return;
        case Kw::Fcharset:
            if (s.dest == Dest::FontTable && m_fontNumber >= 0) {
                FontEntry& entry = m_fonts[m_fontNumber];
                entry.charset = p;
                entry.codePage = CodePageFromCharset(p);
            }
            return;
        case Kw::Cpg:
            if (s.dest == Dest::FontTable && m_fontNumber >= 0 && p > 0) {
                m_fonts[m_fontNumber].codePage = p;
            }
            return;
        case Kw::Red:
        case Kw::Green:
        case Kw::Blue:
            if (s.dest == Dest::ColorTable) {
                const auto v = static_cast<std::uint8_t>(std::clamp(p, 0, 255));
                if (info.kw == Kw::Red)
                    m_color.red = v;
                if (info.kw == Kw::Green)
                    m_color.green = v;
                if (info.kw == Kw::Blue)
                    m_color.blue = v;
                m_color.automatic = false;
                m_colorHasValue = true;
            }
            return;
        case Kw::Plain:
            FormatChanges();
            s.chr = CharFormat{};
            return;
        case Kw::B:
            FormatChanges();
            s.chr.bold = on;
            return;
        case Kw::I:
            FormatChanges();
            s.chr.italic = on;
            return;
        case Kw::Ul:
            FormatChanges();
            s.chr.underline = on;
            return;
        case Kw::Ulnone:
            FormatChanges();
            s.chr.underline = false;
            return;
        case Kw::Strike:
            FormatChanges();
            s.chr.strike = on;
            return;
        case Kw::V:
            FormatChanges();
            s.chr.hidden = on;
            return;
        case Kw::Fs:
            FormatChanges();
            s.chr.halfPoints = token.hasParam && p > 0 ? std::min(p, 3276) : 24;
            return;
        case Kw::Cf:
            FormatChanges();
            s.chr.color = std::max(p, 0);
            return;
        case Kw::Highlight:
            FormatChanges();
            s.chr.highlight = std::max(p, 0);
            return;
        case Kw::Super:
            FormatChanges();
            s.chr.verticalAlign = on ? 1 : 0;
            return;
        case Kw::Sub:
            FormatChanges();
            s.chr.verticalAlign = on ? -1 : 0;
            return;
        case Kw::Nosupersub:
            FormatChanges();
            s.chr.verticalAlign = 0;
            return;
        case Kw::Uc:
            s.uc = std::clamp(p, 0, 16);
            return;
        case Kw::U:
            if (s.dest == Dest::Text && Shows())
                AppendUnicode(p);
            m_skipFallback = s.uc;
            return;
        case Kw::Htmlrtf:
            Flush();
            s.htmlRtf = on;
            return;
        case Kw::Pard:
            Flush();
            s.para = ParaFormat{};
            return;
        case Kw::Ql:
            s.para.alignment = Alignment::Left;
            return;
        case Kw::Qr:
            s.para.alignment = Alignment::Right;
            return;
        case Kw::Qc:
            s.para.alignment = Alignment::Center;
            return;
        case Kw::Qj:
            s.para.alignment = Alignment::Justify;
            return;
        case Kw::Li:
            s.para.leftIndent = p;
            return;
        case Kw::Ri:
            s.para.rightIndent = p;
            return;
        case Kw::Fi:
            s.para.firstIndent = p;
            return;
        case Kw::Sb:
            s.para.spaceBefore = p;
            return;
        case Kw::Sa:
            s.para.spaceAfter = p;
            return;
        case Kw::Intbl:
            Flush();
            if (s.para.tableDepth < 1)
                s.para.tableDepth = 1;
            return;
        case Kw::Itap:
            Flush();
            s.para.tableDepth = std::clamp(p, 0, 64);
            return;
        case Kw::Par:
            if (s.dest == Dest::Text) {
                Flush();
                m_sink.ParagraphEnd(ResolvedPara());
            }
            return;
        case Kw::Line:
            if (s.dest == Dest::Text && Shows()) {
                Flush();
                m_sink.LineBreak(s.chr, s.para);
            }
            return;
        case Kw::Tab:
            if (Shows())
                EmitText("\t");
            return;
        case Kw::Cell:
        case Kw::Nestcell:
            if (s.dest == Dest::Text) {
                Flush();
                m_sink.CellEnd(ResolvedPara(), info.kw == Kw::Nestcell);
            }
            return;
        case Kw::Row:
        case Kw::Nestrow:
            if (s.dest == Dest::Text || s.dest == Dest::TableProps) {
                Flush();
                m_sink.RowEnd(ResolvedPara(), info.kw == Kw::Nestrow);
            }
            return;
        case Kw::Char:
            if (Shows())
                AppendCodePoint(info.ch);
            return;
        case Kw::Pngblip:
        case Kw::Jpegblip:
        case Kw::Dibitmap:
        case Kw::Wbitmap:
        case Kw::Wmetafile:
        case Kw::Emfblip:
        case Kw::Macpict:
            if (s.dest == Dest::Pict) {
                static constexpr PictureKind kinds[] = {
                    PictureKind::Png, PictureKind::Jpeg, PictureKind::Dib,    PictureKind::Wbitmap,
                    PictureKind::Wmf, PictureKind::Emf,  PictureKind::MacPict};
                m_picture.kind = kinds[static_cast<int>(info.kw) - static_cast<int>(Kw::Pngblip)];
            }
            return;
        case Kw::Picw:
        case Kw::Pich:
        case Kw::Picwgoal:
        case Kw::Pichgoal:
        case Kw::Picscalex:
        case Kw::Picscaley:
        case Kw::Wbmbitspixel:
        case Kw::Wbmplanes:
        case Kw::Wbmwidthbytes: {
            if (s.dest != Dest::Pict)
                return;
            const int v = std::max(p, 0);
            switch (info.kw) {
                case Kw::Picw:
                    m_picture.width = v;
                    break;
                case Kw::Pich:
                    m_picture.height = v;
                    break;
                case Kw::Picwgoal:
                    m_picture.goalWidth = v;
                    break;
                case Kw::Pichgoal:
                    m_picture.goalHeight = v;
                    break;
                case Kw::Picscalex:
                    m_picture.scaleX = v;
                    break;
                case Kw::Picscaley:
                    m_picture.scaleY = v;
                    break;
                case Kw::Wbmbitspixel:
                    m_picture.bitsPerPixel = v;
                    break;
                case Kw::Wbmplanes:
                    m_picture.planes = v;
                    break;
                case Kw::Wbmwidthbytes:
                    m_picture.widthBytes = v;
                    break;
                default:
                    break;
            }
            return;
        }
    }
}

}  // namespace rtf

#include "rtf/core/RtfParser.h"

#include <algorithm>

#include "rtf/core/CodePage.h"

namespace rtf {

namespace {

// The largest size a format keeps, in half points: 1638 points, the most the
// editor and the RTF editors on Windows take. A size beyond it is a damaged
// value, not a choice: clamped, one glyph would fill the pane and show nothing
// of the note, so it reads as the default size, as "\fs" without a number.
constexpr int kMaxHalfPoints = 3276;
constexpr int kDefaultHalfPoints = 24;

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
    Footnote,
    ListText,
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
    FontClass,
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
    Chftn,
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
    Pnstart,
    Pntxta,
    Pntxtb,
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
    char16_t ch = 0;  // for Kw::Char
};

// Control words by name: an open-addressing table, since looking words up
// is most of the work of reading RTF.
class KeywordTable {
  public:
    void emplace(std::string_view name, KeywordInfo info) {
        std::size_t i = Hash(name) & kMask;
        while (m_slots[i].length != 0) {
            if (m_slots[i].Is(name))
                return;
            i = (i + 1) & kMask;
        }
        m_slots[i] = {name.data(), info, static_cast<std::uint8_t>(name.size())};
    }
    const KeywordInfo* find(std::string_view name) const {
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
        KeywordInfo info{Kw::SkipDest};
        std::uint8_t length = 0;

        bool Is(std::string_view word) const {
            if (word.size() != length)
                return false;
            for (std::size_t k = 0; k < length; ++k) {
                if (name[k] != word[k])
                    return false;
            }
            return true;
        }
    };
    // From the length and the first two and last two letters, in constant
    // time: words that share those only take a further probe.
    static std::size_t Hash(std::string_view name) {
        const std::size_t n = name.size();
        if (n == 0)
            return 0;
        const auto at = [&](std::size_t i) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(name[i]));
        };
        const std::uint32_t key = at(0) | at(n > 1 ? 1 : 0) << 8 | at(n - 1) << 16 |
                                  at(n > 2 ? n - 2 : 0) << 24;
        const std::uint32_t h = (key ^ static_cast<std::uint32_t>(n) * 0x85EBCA6Bu) * 0x9E3779B1u;
        return h >> (32 - kBits);
    }
    Slot m_slots[kSize];
};

const KeywordTable& Keywords() {
    static const KeywordTable table = [] {
        KeywordTable t;
        // Destinations whose content is never shown: document metadata, styles,
        // headers and footers, field instructions (a field shows only its
        // cached result, so INCLUDEPICTURE, INCLUDETEXT and HYPERLINK are never
        // resolved), object data, the HTML of encapsulated HTML mail, and
        // alternatives for readers that lack a feature.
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
                                      "fldinst",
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
            {"footnote", Kw::Footnote},
            {"pntext", Kw::ListText},
            {"listtext", Kw::ListText},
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
            {"fnil", Kw::FontClass},
            {"froman", Kw::FontClass},
            {"fswiss", Kw::FontClass},
            {"fmodern", Kw::FontClass},
            {"fscript", Kw::FontClass},
            {"fdecor", Kw::FontClass},
            {"ftech", Kw::FontClass},
            {"fbidi", Kw::FontClass},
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
            {"chftn", Kw::Chftn},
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
            {"pnstart", Kw::Pnstart},
            {"pntxta", Kw::Pntxta},
            {"pntxtb", Kw::Pntxtb},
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
        const std::pair<std::string_view, char16_t> chars[] = {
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

}  // namespace

// Keeps what the parser delivers while a footnote is read, to hand it on
// after the document's text.
class RtfParser::Recorder final : public RtfSink {
  public:
    explicit Recorder(const RtfSink& sink)
        : m_pictures(sink.WantsPictures()), m_formats(sink.WantsFormats()) {}

    void Text(std::string_view utf8, const CharFormat& chr, const ParaFormat& para) override {
        if (!m_formats && !m_events.empty() && m_events.back().kind == Kind::Text) {
            m_events.back().text.append(utf8);
            return;
        }
        m_events.push_back({Kind::Text, std::string(utf8), chr, para});
    }
    void ParagraphEnd(const ParaFormat& para) override {
        m_events.push_back({Kind::Paragraph, {}, {}, para});
    }
    void LineBreak(const CharFormat& chr, const ParaFormat& para) override {
        m_events.push_back({Kind::Line, {}, chr, para});
    }
    void CellEnd(const ParaFormat& para, bool nested) override {
        m_events.push_back({Kind::Cell, {}, {}, para, nested});
    }
    void RowEnd(const ParaFormat& para, bool nested) override {
        m_events.push_back({Kind::Row, {}, {}, para, nested});
    }
    void PictureFound(const Picture& picture, const CharFormat& chr,
                      const ParaFormat& para) override {
        m_events.push_back({Kind::Picture, {}, chr, para, false, m_pictureList.size()});
        m_pictureList.push_back(picture);
    }
    void ListMarker(std::string_view utf8, const CharFormat& chr, const ParaFormat& para) override {
        m_events.push_back({Kind::Marker, std::string(utf8), chr, para});
    }
    void DocumentEnd(const ParaFormat&) override {}
    bool WantsPictures() const override { return m_pictures; }
    bool WantsFormats() const override { return m_formats; }

    // A footnote's content ends: it becomes a paragraph of its own.
    void EndFootnote(const ParaFormat& para) {
        if (m_events.empty() || m_events.back().kind != Kind::Paragraph)
            ParagraphEnd(para);
    }
    bool Empty() const { return m_events.empty(); }

    // Hands everything kept to sink, without the final paragraph end (the
    // document's end closes that paragraph); returns its format.
    ParaFormat Replay(RtfSink& sink) const {
        ParaFormat last;
        for (std::size_t i = 0; i < m_events.size(); ++i) {
            const Event& e = m_events[i];
            switch (e.kind) {
                case Kind::Text:
                    sink.Text(e.text, e.chr, e.para);
                    break;
                case Kind::Paragraph:
                    if (i + 1 < m_events.size())
                        sink.ParagraphEnd(e.para);
                    break;
                case Kind::Line:
                    sink.LineBreak(e.chr, e.para);
                    break;
                case Kind::Cell:
                    sink.CellEnd(e.para, e.nested);
                    break;
                case Kind::Row:
                    sink.RowEnd(e.para, e.nested);
                    break;
                case Kind::Picture:
                    sink.PictureFound(m_pictureList[e.picture], e.chr, e.para);
                    break;
                case Kind::Marker:
                    sink.ListMarker(e.text, e.chr, e.para);
                    break;
            }
            last = e.para;
        }
        return last;
    }

  private:
    enum class Kind : std::uint8_t { Text, Paragraph, Line, Cell, Row, Picture, Marker };
    struct Event {
        Kind kind;
        std::string text;
        CharFormat chr;
        ParaFormat para;
        bool nested = false;
        std::size_t picture = 0;
    };
    std::vector<Event> m_events;
    std::vector<Picture> m_pictureList;
    bool m_pictures;
    bool m_formats;
};

std::string DescribeProblems(const ParseProblems& problems) {
    if (problems.tooDeep) {
        return "The RTF text nests more formatted groups than the reader can hold; the "
               "deeper groups are not shown.";
    }
    if (problems.truncated) {
        return "The RTF text ends before all its groups are closed; what could be read is "
               "shown.";
    }
    if (problems.unbalanced) {
        return "The RTF text has a closing brace too many; the text after it is not shown.";
    }
    return {};
}

RtfParser::RtfParser(std::string_view input, RtfSink& sink)
    : m_tokenizer(input), m_sink(sink), m_out(&sink), m_formatsMatter(sink.WantsFormats()) {
    m_levels.reserve(64);
    m_levels.emplace_back();
}

RtfParser::~RtfParser() = default;

const FontEntry* RtfParser::Font(int number) const {
    auto it = m_fonts.find(number);
    return it == m_fonts.end() ? nullptr : &it->second;
}

const std::pair<std::string, std::string>* RtfParser::ListAffixes(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > m_affixes.size())
        return nullptr;
    return &m_affixes[static_cast<std::size_t>(index) - 1];
}

const Color* RtfParser::ColorAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_colors.size())
        return nullptr;
    return &m_colors[static_cast<std::size_t>(index)];
}

RtfParser::State& RtfParser::Mut() {
    Level& top = m_levels.back();
    if (top.repeats > 0) {
        --top.repeats;
        State copy = top.state;
        m_levels.push_back({std::move(copy), 0});
    }
    return m_levels.back().state;
}

const RtfParser::State& RtfParser::Parent() const {
    const Level& top = m_levels.back();
    return top.repeats > 0 || m_levels.size() < 2 ? top.state : m_levels[m_levels.size() - 2].state;
}

RtfParser::State& RtfParser::MutParent() {
    Mut();
    if (m_levels.size() < 2)
        return m_levels.back().state;
    Level& below = m_levels[m_levels.size() - 2];
    if (below.repeats > 0) {
        --below.repeats;
        State copy = below.state;
        m_levels.insert(m_levels.end() - 1, Level{std::move(copy), 0});
    }
    return m_levels[m_levels.size() - 2].state;
}

void RtfParser::PushGroup() {
    ++m_levels.back().repeats;
    ++m_depth;
}

void RtfParser::PopGroup() {
    if (m_levels.back().repeats > 0) {
        --m_levels.back().repeats;
    } else if (m_levels.size() > 1) {
        m_levels.pop_back();
    }
    --m_depth;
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
                case TokenType::Binary:
                    // Binary data is no fallback character: it ends the
                    // fallback, as the group it is kept in when stored does.
                    if (!token.text.empty()) {
                        m_skipFallback = 0;
                        break;
                    }
                    --m_skipFallback;
                    continue;
                case TokenType::Text:
                    if (token.text.size() <= static_cast<std::size_t>(m_skipFallback)) {
                        m_skipFallback -= static_cast<int>(token.text.size());
                        continue;
                    } else {
                        const auto rest =
                            token.text.substr(static_cast<std::size_t>(m_skipFallback));
                        m_skipFallback = 0;
                        if (m_skipLevels == 0)
                            OnText(rest, token.textBytes);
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
                // A destination that skipped the rest of the document's own
                // group ends the document with it.
                if (m_skipLevels == 0 && m_depth == 0 && started) {
                    NoteWhatFollowsTheEnd();
                    goto finished;
                }
            }
            continue;
        }
        if (m_depth == 0 && token.type != TokenType::GroupStart &&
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
                if (m_depth == 0) {
                    // More closing braces than opening ones: ignore.
                    m_problems.unbalanced = true;
                    break;
                }
                OnGroupEnd(token.offset + 1);
                if (m_depth == 0 && started) {
                    NoteWhatFollowsTheEnd();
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
                OnText(token.text, token.textBytes);
                break;
            case TokenType::Binary:
                OnBinary(token.text);
                break;
            case TokenType::End:
                break;
        }
    }
    if (m_depth > 0 || m_skipLevels > 0)
        m_problems.truncated = true;
    // Close what the input left open so that pictures and text in it arrive.
    while (m_depth > 0) {
        OnGroupEnd(m_tokenizer.Input().size());
    }
finished:
    Flush();
    DeliverFootnotes();
}

void RtfParser::NoteWhatFollowsTheEnd() {
    // The document's group is closed: like RichEdit, stop at its closing
    // brace; anything but white space after it is reported.
    const std::string_view rest = m_tokenizer.Input().substr(m_tokenizer.Position());
    if (rest.find_first_not_of(std::string_view(" \t\r\n}\0", 7)) != std::string_view::npos)
        m_problems.unbalanced = true;
}

void RtfParser::DeliverFootnotes() {
    ParaFormat last = m_depth > 0 ? ResolvedPara() : m_lastPara;
    if (m_footnotes && !m_footnotes->Empty()) {
        // The document's last paragraph ends where the footnotes begin.
        if (m_bodyHasContent && !m_bodyEndsParagraph)
            m_sink.ParagraphEnd(last);
        last = m_footnotes->Replay(m_sink);
    }
    m_sink.DocumentEnd(last);
}

bool RtfParser::TakesText() const {
    const State& s = Cur();
    return (s.dest == Dest::Text || s.dest == Dest::ListText) && !s.chr.hidden;
}

bool RtfParser::Shows() const {
    const State& s = Cur();
    return s.dest == Dest::Text && !s.chr.hidden;
}

void RtfParser::OnGroupStart(const Token& token) {
    m_starred = false;
    if (m_levels.size() >= kMaxStates) {
        m_problems.tooDeep = true;
        m_skipLevels = 1;
        return;
    }
    PushGroup();
    m_fresh = true;
    m_groupStart = token.offset;
}

void RtfParser::OnGroupEnd(std::size_t endOffset) {
    FormatChanges();
    m_starred = false;
    m_fresh = false;
    const State& s = Cur();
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
    if (m_markerDepth != 0 && m_depth == m_markerDepth)
        EndListMarker();
    if (s.dest == Dest::PnAffix && Parent().dest == Dest::Pn) {
        std::string text;
        AppendDecoded(CodePageForFont(s.chr.font), m_affixBytes, text);
        (m_pnAffixAfter ? m_pnSuffix : m_pnPrefix) = std::move(text);
        m_affixBytes.clear();
    }
    if (s.dest == Dest::Pn && m_depth >= 2 && Parent().dest == Dest::Text) {
        // A \pn group ends: its number's text belongs to the paragraph.
        auto [it, added] =
            m_affixIndex.try_emplace(std::pair(m_pnPrefix, m_pnSuffix), m_affixes.size() + 1);
        if (added)
            m_affixes.emplace_back(m_pnPrefix, m_pnSuffix);
        const int index = it->second;
        m_pnPrefix.clear();
        m_pnSuffix.clear();
        MutParent().para.listAffixes = index;
        // s may be gone with the split of the parent; a \pn group is
        // nothing else.
        PopGroup();
        return;
    }
    if (s.dest == Dest::Pict && m_depth == m_pictureDepth) {
        const std::string_view input = m_tokenizer.Input();
        const std::size_t start = std::min(m_pictureStart, input.size());
        m_picture.original = input.substr(start, std::min(endOffset, input.size()) - start);
        m_pictureDepth = 0;
        const State& outer = Parent();
        if (outer.dest == Dest::Text && !outer.chr.hidden) {
            m_out->PictureFound(m_picture, outer.chr, Resolved(outer.para));
            Delivered(false);
        }
        m_picture = Picture{};
    }
    if (m_depth == m_footnoteDepth)
        EndFootnote();
    if (m_depth == 1)
        m_lastPara = ResolvedPara();
    PopGroup();
}

void RtfParser::SkipGroup() {
    // The group just opened is not read: drop its state and count braces.
    Flush();
    if (m_depth > 0)
        PopGroup();
    m_skipLevels = 1;
    m_fresh = false;
}

void RtfParser::StartFootnote() {
    if (m_footnoteDepth != 0 || Cur().dest != Dest::Text || m_depth < 2) {
        return;  // a footnote inside a footnote is part of its text
    }
    Flush();
    if (!m_footnotes)
        m_footnotes = std::make_unique<Recorder>(m_sink);
    m_out = m_footnotes.get();
    m_footnoteDepth = m_depth;
    ++m_footnoteCount;
    // A footnote is text of its own, outside the paragraph that refers to it.
    Mut().para = ParaFormat{};
}

void RtfParser::EndFootnote() {
    Flush();
    m_footnotes->EndFootnote(ResolvedPara());
    m_out = &m_sink;
    m_footnoteDepth = 0;
}

void RtfParser::ParagraphEnd() {
    Flush();
    m_out->ParagraphEnd(ResolvedPara());
    Delivered(true);
}

void RtfParser::Delivered(bool paragraphEnd) {
    if (m_out == &m_sink) {
        m_bodyEndsParagraph = paragraphEnd;
        m_bodyHasContent = true;
    }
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
    return Resolved(Cur().para);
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

bool RtfParser::IsSymbolFont(int font) const {
    const FontEntry* entry = Font(font < 0 ? m_defaultFont : font);
    return entry && (entry->charset == 2 || IsSymbolFontFamily(entry->name));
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
    if (m_text.empty())
        return;
    if (m_markerDepth != 0) {
        // Text inside a marker's group is the marker's, and goes on whole at
        // the end of the group.
        m_marker += m_text;
        m_text.clear();
        return;
    }
    const State& s = Cur();
    m_out->Text(m_text, s.chr, s.para);
    Delivered(false);
    m_text.clear();
}

void RtfParser::EndListMarker() {
    Flush();
    m_markerDepth = 0;
    if (m_marker.empty())
        return;
    // In a symbol font, digits and punctuation are themselves but letters
    // and high bytes are glyph codes: such a marker is a bullet.
    const auto glyphCode = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    };
    if (m_markerSymbol && std::any_of(m_marker.begin(), m_marker.end(), glyphCode)) {
        const bool tab = m_marker.find('\t') != std::string::npos;
        m_marker = "\xE2\x80\xA2";
        if (tab)
            m_marker.push_back('\t');
    }
    m_markerSymbol = false;
    const State& s = Cur();
    m_out->ListMarker(m_marker, s.chr, Resolved(s.para));
    Delivered(false);
    m_marker.clear();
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
    // \uN is a signed 16-bit number; anything outside both readings of it
    // stands for no character we know.
    char32_t cp = value < -32768 || value > 65535
                      ? char32_t{0xFFFD}
                      : static_cast<char32_t>(value < 0 ? value + 65536 : value);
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

void RtfParser::AppendTextBytes(std::string_view bytes) {
    if (bytes.empty())
        return;  // control bytes only: no text, in whatever font
    const State& s = Cur();
    if (s.dest == Dest::ListText && IsSymbolFont(s.chr.font))
        m_markerSymbol = true;
    const int cp = CodePageForFont(s.chr.font);
    if (!m_bytes.empty() && cp != m_bytesCodePage)
        FlushBytes();
    m_bytesCodePage = cp;
    m_bytes.append(bytes);
}

void RtfParser::OnText(std::string_view text, std::uint8_t textBytes) {
    const State& s = Cur();
    switch (s.dest) {
        case Dest::Text:
        case Dest::ListText: {
            if (!TakesText())
                return;
            if (m_highSurrogate) {
                m_highSurrogate = 0;
                AppendUtf8(0xFFFD, m_text);
            }
            // Control characters other than tab carry nothing in RTF text.
            const auto isControl = [](char c) {
                return static_cast<unsigned char>(c) < 0x20 && c != '\t';
            };
            const bool controls = (textBytes & kControlBytes) != 0;
            if (textBytes == 0 && m_bytes.empty() && s.dest == Dest::Text &&
                KeepsAscii(CodePageForFont(s.chr.font))) {
                // ASCII as it is (a pending lead byte would pair with the
                // first of these, hence the check).
                m_text.append(text);
                return;
            }
            if (!controls) {
                AppendTextBytes(text);
            } else {
                std::string kept;
                for (const char c : text) {
                    if (!isControl(c))
                        kept.push_back(c);
                }
                AppendTextBytes(kept);
            }
            return;
        }
        case Dest::FontTable:
            for (const char c : text) {
                if (c == ';') {
                    if (m_fontNumber >= 0)
                        EndFontEntry();
                    m_fontName.clear();
                } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
                    m_fontName.push_back(c);  // control bytes are no part of a name
                }
            }
            return;
        case Dest::PnAffix:
            m_affixBytes.append(text);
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
                const int v = HexValue(static_cast<unsigned char>(c));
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
    if (Cur().dest == Dest::FontTable) {
        m_fontName.push_back(static_cast<char>(byte));
        return;
    }
    if (Cur().dest == Dest::PnAffix) {
        m_affixBytes.push_back(static_cast<char>(byte));
        return;
    }
    if (!TakesText())
        return;
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        AppendUtf8(0xFFFD, m_text);
    }
    const char c = static_cast<char>(byte);
    AppendTextBytes(std::string_view(&c, 1));
}

void RtfParser::OnBinary(std::string_view data) {
    // "\bin" is the control word a "\*" before it marks, and the first of
    // its group.
    m_starred = false;
    m_fresh = false;
    if (Cur().dest == Dest::Pict) {
        m_picture.data.append(data);
        return;
    }
    // Binary data anywhere else is never text, and no lead byte before it
    // pairs with a byte after it.
    FlushBytes();
}

void RtfParser::OnControlSymbol(const Token& token) {
    const auto c = static_cast<char>(token.param);
    // "\*" marks the next control word; symbols in between leave it marked.
    switch (c) {
        case '*':
            m_starred = true;
            return;
        case '\\':
        case '{':
        case '}':
            if (Cur().dest == Dest::FontTable) {
                m_fontName.push_back(c);
            } else if (TakesText()) {
                const char ch[1] = {c};
                EmitText(std::string_view(ch, 1));
            }
            return;
        case '~':
            if (TakesText())
                AppendCodePoint(0x00A0);
            return;
        case '-':
            if (TakesText())
                AppendCodePoint(0x00AD);
            return;
        case '_':
            if (TakesText())
                AppendCodePoint(0x2011);
            return;
        case '\r':
        case '\n':
            // A backslash before a line end is a paragraph end.
            if (Cur().dest == Dest::Text)
                ParagraphEnd();
            return;
        default:
            return;  // \: \| and unknown symbols
    }
}

void RtfParser::OnControlWord(const Token& token) {
    const KeywordInfo* found = Keywords().find(token.text);
    // "\*" marks only the control word right after it.
    const bool starred = m_starred;
    m_starred = false;
    const bool opensGroup = m_fresh;
    m_fresh = false;
    const State& s = Cur();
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
            Mut().dest = Dest::FontTable;
            return;
        case Kw::Colortbl:
            Flush();
            Mut().dest = Dest::ColorTable;
            return;
        case Kw::Listtable:
            Mut().dest = Dest::ListTable;
            return;
        case Kw::Listoverridetable:
            Mut().dest = Dest::ListOverrideTable;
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
                State& m = Mut();
                m.para.listKey = p > 0 ? p : 0;
                if (p > 0)
                    m.para.listStyle = ListStyle::Bullet;
            }
            return;
        case Kw::Ilvl:
            if (s.dest == Dest::Text)
                Mut().para.listLevel = std::clamp(p, 0, 8);
            return;
        case Kw::Pn: {
            if (!opensGroup) {
                return;  // \pn describes a paragraph only as a group of its own
            }
            if (s.dest != Dest::Text || m_depth < 2) {
                SkipGroup();
                return;
            }
            Flush();
            Mut().dest = Dest::Pn;
            // A \pn group describes the paragraph around it.
            State& owner = MutParent();
            owner.para.listKey = -1;
            owner.para.listStyle = ListStyle::Decimal;
            owner.para.listStart = 1;
            return;
        }
        case Kw::Pnstart:
            if (s.dest == Dest::Pn)
                MutParent().para.listStart = std::max(p, 0);
            return;
        case Kw::Pntxta:
        case Kw::Pntxtb:
            // The text after or before a \pn list's number.
            if (s.dest != Dest::Pn || !opensGroup) {
                SkipGroup();
                return;
            }
            Mut().dest = Dest::PnAffix;
            m_pnAffixAfter = info.kw == Kw::Pntxta;
            m_affixBytes.clear();
            return;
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
            State& owner = MutParent();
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
            if (!m_sink.WantsPictures() && m_pictureDepth == 0 && Shows()) {
                // The picture is there, though its data is not read.
                Flush();
                m_out->PictureFound(Picture{}, s.chr, ResolvedPara());
                Delivered(false);
            }
            if (!m_sink.WantsPictures() || m_pictureDepth != 0 || s.dest != Dest::Text) {
                SkipGroup();
                return;
            }
            Flush();
            Mut().dest = Dest::Pict;
            m_picture = Picture{};
            m_pictureDepth = m_depth;
            m_pictureStart = m_groupStart;
            m_hexNibble = -1;
            return;
        case Kw::Upr: {
            Flush();
            State& m = Mut();
            m.udDest = m.dest;
            m.dest = Dest::Hidden;
            return;
        }
        case Kw::Ud: {
            // Only inside \upr: back to where the \upr group stood.
            if (s.dest != Dest::Hidden)
                return;
            Flush();
            State& m = Mut();
            m.dest = m.udDest;
            return;
        }
        case Kw::Nesttableprops:
            // The properties of a nested row, written after its cells; its
            // \nestrow ends the row.
            Flush();
            Mut().dest = Dest::TableProps;
            return;
        case Kw::Footnote:
            if (opensGroup)
                StartFootnote();
            return;
        case Kw::ListText:
            if (!opensGroup || s.dest != Dest::Text) {
                SkipGroup();
                return;
            }
            Flush();
            Mut().dest = Dest::ListText;
            m_markerSymbol = false;
            m_marker.clear();
            m_markerDepth = m_depth;
            return;
        case Kw::Chftn:
            // The automatic number of a footnote: the next one in the text,
            // its own inside a footnote.
            if (TakesText())
                EmitText(std::to_string(m_footnoteDepth ? m_footnoteCount : m_footnoteCount + 1));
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
                Mut().chr.font = p;
            }
            return;
        case Kw::FontClass:
            if (s.dest == Dest::FontTable && m_fontNumber >= 0) {
                static constexpr std::pair<std::string_view, FontFamily> kClasses[] = {
                    {"froman", FontFamily::Roman},   {"fswiss", FontFamily::Swiss},
                    {"fmodern", FontFamily::Modern}, {"fscript", FontFamily::Script},
                    {"fdecor", FontFamily::Decor},   {"ftech", FontFamily::Tech},
                    {"fbidi", FontFamily::Bidi}};
                FontFamily family = FontFamily::Nil;
                for (const auto& [word, value] : kClasses) {
                    if (token.text == word)
                        family = value;
                }
                m_fonts[m_fontNumber].family = family;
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
            Mut().chr = CharFormat{};
            return;
        case Kw::B:
            FormatChanges();
            Mut().chr.bold = on;
            return;
        case Kw::I:
            FormatChanges();
            Mut().chr.italic = on;
            return;
        case Kw::Ul:
            FormatChanges();
            Mut().chr.underline = on;
            return;
        case Kw::Ulnone:
            FormatChanges();
            Mut().chr.underline = false;
            return;
        case Kw::Strike:
            FormatChanges();
            Mut().chr.strike = on;
            return;
        case Kw::V:
            FormatChanges();
            Mut().chr.hidden = on;
            return;
        case Kw::Fs:
            FormatChanges();
            Mut().chr.halfPoints =
                token.hasParam && p > 0 && p <= kMaxHalfPoints ? p : kDefaultHalfPoints;
            return;
        case Kw::Cf:
            FormatChanges();
            Mut().chr.color = std::max(p, 0);
            return;
        case Kw::Highlight:
            FormatChanges();
            Mut().chr.highlight = std::max(p, 0);
            return;
        case Kw::Super:
            FormatChanges();
            Mut().chr.verticalAlign = on ? 1 : 0;
            return;
        case Kw::Sub:
            FormatChanges();
            Mut().chr.verticalAlign = on ? -1 : 0;
            return;
        case Kw::Nosupersub:
            FormatChanges();
            Mut().chr.verticalAlign = 0;
            return;
        case Kw::Uc:
            Mut().uc = static_cast<std::uint8_t>(std::clamp(p, 0, 16));
            return;
        case Kw::U:
            if (TakesText())
                AppendUnicode(p);
            m_skipFallback = s.uc;
            return;
        case Kw::Pard:
            Flush();
            Mut().para = ParaFormat{};
            return;
        case Kw::Ql:
            Mut().para.alignment = Alignment::Left;
            return;
        case Kw::Qr:
            Mut().para.alignment = Alignment::Right;
            return;
        case Kw::Qc:
            Mut().para.alignment = Alignment::Center;
            return;
        case Kw::Qj:
            Mut().para.alignment = Alignment::Justify;
            return;
        case Kw::Li:
            Mut().para.leftIndent = p;
            return;
        case Kw::Ri:
            Mut().para.rightIndent = p;
            return;
        case Kw::Fi:
            Mut().para.firstIndent = p;
            return;
        case Kw::Sb:
            Mut().para.spaceBefore = p;
            return;
        case Kw::Sa:
            Mut().para.spaceAfter = p;
            return;
        case Kw::Intbl:
            Flush();
            if (s.para.tableDepth < 1)
                Mut().para.tableDepth = 1;
            return;
        case Kw::Itap:
            Flush();
            Mut().para.tableDepth = std::clamp(p, 0, 64);
            return;
        case Kw::Par:
            if (s.dest == Dest::Text)
                ParagraphEnd();
            return;
        case Kw::Line:
            if (Shows()) {
                Flush();
                m_out->LineBreak(s.chr, s.para);
                Delivered(false);
            }
            return;
        case Kw::Tab:
            if (TakesText())
                EmitText("\t");
            return;
        case Kw::Cell:
        case Kw::Nestcell:
            if (s.dest == Dest::Text) {
                Flush();
                m_out->CellEnd(ResolvedPara(), info.kw == Kw::Nestcell);
                Delivered(false);
            }
            return;
        case Kw::Row:
        case Kw::Nestrow:
            if (s.dest == Dest::Text || s.dest == Dest::TableProps) {
                Flush();
                m_out->RowEnd(ResolvedPara(), info.kw == Kw::Nestrow);
                Delivered(false);
            }
            return;
        case Kw::Char:
            if (TakesText())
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtf/core/RtfTokenizer.h"

namespace rtf {

// Character formatting in RTF units: font by its \f number, size in half
// points, colours as indexes into the colour table (0 = automatic / none).
struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    std::int8_t verticalAlign = 0;  // 1 superscript, -1 subscript
    int font = -1;                  // -1: the document's default font
    int halfPoints = 24;
    int color = 0;
    int highlight = 0;

    bool operator==(const CharFormat&) const = default;
};

enum class Alignment : std::uint8_t { Left, Right, Center, Justify };

enum class ListStyle : std::uint8_t {
    None,
    Bullet,
    Decimal,
    LowerAlpha,
    UpperAlpha,
    LowerRoman,
    UpperRoman
};

// Paragraph formatting; lengths in twips.
struct ParaFormat {
    Alignment alignment = Alignment::Left;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int tableDepth = 0;  // 0 outside tables, 1 in a table, 2+ in nested tables
    // List membership: listKey is the \ls number of the list, or -1 for the
    // older \pn lists, which continue while paragraphs keep their style;
    // listStyle None means no list.
    ListStyle listStyle = ListStyle::None;
    int listKey = 0;
    int listLevel = 0;
    // \pnstart of an older \pn list: the number of its first paragraph; a
    // list that starts past 1 goes on with the list of its kind before it.
    int listStart = 0;
    // The \pn list's text before and after the number (RtfParser::ListAffixes),
    // 0 for a list that gives none.
    int listAffixes = 0;
};

// The class of a font table entry (\fnil, \froman, ...), which tells a
// reader without the font what to draw instead.
enum class FontFamily : std::uint8_t { Nil, Roman, Swiss, Modern, Script, Decor, Tech, Bidi };

struct FontEntry {
    std::string name;  // UTF-8
    int charset = 0;
    int codePage = 0;  // 0: the document's code page
    FontFamily family = FontFamily::Nil;
};

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool automatic = true;  // an empty entry: the default text colour
};

enum class PictureKind : std::uint8_t { Unknown, Png, Jpeg, Dib, Wbitmap, Wmf, Emf, MacPict };

// One \pict group. data holds the decoded bytes (hex or \bin); original is
// the whole "{\pict ...}" group as it stands in the input.
struct Picture {
    PictureKind kind = PictureKind::Unknown;
    std::string data;
    std::string_view original;
    int width = 0;      // \picw: pixels for bitmaps, 0.01 mm for metafiles
    int height = 0;     // \pich
    int goalWidth = 0;  // \picwgoal, twips
    int goalHeight = 0;
    int scaleX = 100;  // percent
    int scaleY = 100;
    int bitsPerPixel = 1;  // \wbmbitspixel
    int planes = 1;        // \wbmplanes
    int widthBytes = 0;    // \wbmwidthbytes
};

// Receives the content of a document in reading order. Text arrives as
// UTF-8 runs of uniform formatting; paragraph and cell ends carry the
// format of the paragraph they end.
class RtfSink {
  public:
    virtual ~RtfSink() = default;
    virtual void Text(std::string_view utf8, const CharFormat& chr, const ParaFormat& para) = 0;
    virtual void ParagraphEnd(const ParaFormat& para) = 0;
    virtual void LineBreak(const CharFormat& chr, const ParaFormat& para) = 0;
    // nested: \nestcell / \nestrow of a table inside a table.
    virtual void CellEnd(const ParaFormat& para, bool nested) = 0;
    virtual void RowEnd(const ParaFormat& para, bool nested) = 0;
    virtual void PictureFound(const Picture& picture, const CharFormat& chr,
                              const ParaFormat& para) = 0;
    // The text of a list paragraph's marker ("1.\t", a bullet and a tab), as
    // the document gives it for readers that do not number lists (\pntext,
    // \listtext), just before the paragraph's text. A marker in a symbol font
    // arrives as U+2022 and its tab. Sinks that build lists of their own
    // ignore it.
    virtual void ListMarker(std::string_view /*utf8*/, const CharFormat& /*chr*/,
                            const ParaFormat& /*para*/) {}
    // The end of the document; para is the format of its last paragraph.
    // Footnotes arrive before it, after the text of the document, each as
    // paragraphs of its own.
    virtual void DocumentEnd(const ParaFormat& para) = 0;
    // False skips picture data unread (the plain-text path): PictureFound
    // then gets an empty picture, only to say where one stands.
    virtual bool WantsPictures() const { return true; }
    // False lets text arrive in runs that span format changes (the formats
    // passed are then those at the run's end).
    virtual bool WantsFormats() const { return true; }
};

// What went wrong while reading; the content read so far is always delivered.
struct ParseProblems {
    bool truncated = false;   // input ended inside open groups
    bool unbalanced = false;  // text follows the document's closing "}"
    bool tooDeep = false;     // groups beyond the nesting limit were skipped

    bool Any() const { return truncated || unbalanced || tooDeep; }
};

// What the problems mean to the reader of the note, as one sentence; empty
// when there are none. tooDeep, the only one that loses text, comes first.
std::string DescribeProblems(const ParseProblems& problems);

// Interprets RTF for a sink: destinations, font and colour tables, code
// pages, \uN with \ucN fallbacks, fields (their shown result only), objects
// (their \result only), lists, tables, footnotes and pictures. Iterative and
// at any depth: nested groups that change nothing share one state, so memory
// grows with the groups that do change a format, which the input has to
// spell out; beyond kMaxStates of those, deeper groups are read as text-less
// and Problems().tooDeep says so. Nothing named in the input is ever opened
// or fetched.
class RtfParser {
  public:
    // Distinct group states held at once (about 80 bytes each); no real
    // document comes near it.
    static constexpr std::size_t kMaxStates = std::size_t{1} << 19;

    RtfParser(std::string_view input, RtfSink& sink);
    ~RtfParser();

    // Reads the whole input, delivering it to the sink. Call once.
    void Parse();

    const ParseProblems& Problems() const { return m_problems; }
    // The font with \f number, or nullptr.
    const FontEntry* Font(int number) const;
    int DefaultFont() const { return m_defaultFont; }
    // The prefix and suffix of a \pn list's numbers, by ParaFormat::listAffixes;
    // nullptr for 0 or an unknown index.
    const std::pair<std::string, std::string>* ListAffixes(int index) const;
    // Colour table entry, or nullptr when index is outside the table.
    const Color* ColorAt(int index) const;
    int DocumentCodePage() const { return m_codePage; }

  private:
    enum class Dest : std::uint8_t {
        Text,
        Hidden,      // text not shown, sub-groups read (\upr)
        TableProps,  // \nesttableprops: no text, but its \nestrow counts
        FontTable,
        ColorTable,
        ListTable,
        ListOverrideTable,
        Pn,
        Pict,
        ListText,  // \pntext, \listtext: a list paragraph's marker
        PnAffix,   // \pntxta, \pntxtb inside \pn: text around its number
    };

    // What a group sets; a group that opens inherits its parent's.
    struct State {
        CharFormat chr;
        ParaFormat para;
        Dest dest = Dest::Text;
        Dest udDest = Dest::Text;  // what \ud inside \upr returns to
        std::uint8_t uc = 1;
    };

    // One state and the number of nested groups above the one that set it
    // which changed nothing since.
    struct Level {
        State state;
        std::size_t repeats = 0;
    };

    struct ListDef {
        int id = 0;
        ListStyle levels[9] = {ListStyle::Bullet, ListStyle::Bullet, ListStyle::Bullet,
                               ListStyle::Bullet, ListStyle::Bullet, ListStyle::Bullet,
                               ListStyle::Bullet, ListStyle::Bullet, ListStyle::Bullet};
    };

    class Recorder;

    // The innermost group's state, to read.
    const State& Cur() const { return m_levels.back().state; }
    // The innermost group's state, to change: split from the groups it was
    // shared with.
    State& Mut();
    // The state of the group around the innermost one, to read and to change.
    const State& Parent() const;
    State& MutParent();
    void PushGroup();
    void PopGroup();

    void OnGroupStart(const Token& token);
    void OnGroupEnd(std::size_t endOffset);
    void OnControlWord(const Token& token);
    void OnControlSymbol(const Token& token);
    // textBytes: what the text holds (the TextBytes of its token).
    void OnText(std::string_view text, std::uint8_t textBytes);
    void OnHexByte(unsigned char byte);
    void OnBinary(std::string_view data);
    void SkipGroup();
    void AppendUnicode(std::int32_t value);
    void AppendCodePoint(char32_t cp);
    void AppendTextBytes(std::string_view bytes);
    void FlushBytes();
    void Flush();
    void FormatChanges();
    void EmitText(std::string_view utf8);
    bool Shows() const;
    bool TakesText() const;
    void EndFontEntry();
    int CodePageForFont(int font);
    bool IsSymbolFont(int font) const;
    void StartFootnote();
    void EndFootnote();
    void DeliverFootnotes();
    void NoteWhatFollowsTheEnd();
    void EndListMarker();
    void ParagraphEnd();
    // Notes that content reached the sink itself (not a footnote's recorder).
    void Delivered(bool paragraphEnd);
    ListStyle StyleOfList(int ls, int level) const;
    ParaFormat ResolvedPara() const;
    ParaFormat Resolved(ParaFormat para) const;

    RtfTokenizer m_tokenizer;
    RtfSink& m_sink;
    // Where content goes: the sink, or while a footnote is read, its recorder.
    RtfSink* m_out;
    bool m_formatsMatter = true;
    std::vector<Level> m_levels;
    std::size_t m_depth = 0;       // open groups; 1 inside the document's own
    std::size_t m_skipLevels = 0;  // open groups being skipped above the stack
    bool m_starred = false;        // "\*" seen just before the next control word
    bool m_fresh = false;          // no control word read in the innermost group yet
    std::size_t m_groupStart = 0;  // offset of the last "{"
    ParseProblems m_problems;

    int m_codePage = 1252;
    int m_defaultFont = 0;
    std::unordered_map<int, FontEntry> m_fonts;
    // The code page of the last font asked for, until the tables change.
    static constexpr int kNoFont = -2147483647 - 1;
    int m_cachedFont = kNoFont;
    int m_cachedCodePage = 1252;
    int m_fontNumber = -1;  // the font table entry being read
    std::string m_fontName;
    std::vector<Color> m_colors;
    Color m_color;
    bool m_colorHasValue = false;
    std::vector<ListDef> m_lists;
    int m_listLevel = -1;
    std::unordered_map<int, int> m_overrides;  // \ls number -> list id
    int m_overrideListId = 0;
    int m_overrideLs = 0;
    ParaFormat m_lastPara;  // the document group's paragraph format as it closed

    // Text not yet handed to the sink: bytes in a code page, then UTF-8.
    std::string m_bytes;
    int m_bytesCodePage = 0;
    std::string m_text;
    char32_t m_highSurrogate = 0;
    int m_skipFallback = 0;       // \ucN characters still to skip after \uN
    bool m_markerSymbol = false;  // the pending list marker is in a symbol font
    std::string m_marker;         // the list marker read so far
    std::size_t m_markerDepth = 0;  // the depth of its group, 0 outside one

    // \pn number texts: the group's being read, and all given so far.
    std::string m_affixBytes;
    bool m_pnAffixAfter = false;
    std::string m_pnPrefix;
    std::string m_pnSuffix;
    std::vector<std::pair<std::string, std::string>> m_affixes;
    std::map<std::pair<std::string, std::string>, int> m_affixIndex;

    // Footnotes: their content is kept until the document's text is done.
    std::unique_ptr<Recorder> m_footnotes;
    std::size_t m_footnoteDepth = 0;  // the open \footnote group's depth, 0 outside
    int m_footnoteCount = 0;
    bool m_bodyEndsParagraph = false;  // the last content delivered was a paragraph end
    bool m_bodyHasContent = false;

    // The picture being read; its group's depth.
    Picture m_picture;
    std::size_t m_pictureDepth = 0;
    std::size_t m_pictureStart = 0;
    int m_hexNibble = -1;
};

}  // namespace rtf

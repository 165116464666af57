#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtf/core/RtfColorTable.h"
#include "rtf/core/RtfFontTable.h"
#include "rtf/core/RtfFootnotes.h"
#include "rtf/core/RtfFormats.h"
#include "rtf/core/RtfListTables.h"
#include "rtf/core/RtfPictureReader.h"
#include "rtf/core/RtfPnTexts.h"
#include "rtf/core/RtfSink.h"
#include "rtf/core/RtfTokenizer.h"

namespace rtf {

struct KeywordInfo;

// What went wrong while reading; the content read so far is always delivered.
struct ParseProblems {
    bool truncated = false;  // input ended inside open groups
    // Text follows the end of the document (its closing "}", or one too
    // many before it); white space, NULs and braces there are not counted.
    bool textAfterEnd = false;
    bool tooDeep = false;  // groups beyond the nesting limit were skipped

    bool Any() const { return truncated || textAfterEnd || tooDeep; }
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
    const FontEntry* Font(int number) const { return m_fonts.Find(number); }
    int DefaultFont() const { return m_fonts.DefaultFont(); }
    // The prefix and suffix of a \pn list's numbers, by ParaFormat::listAffixes;
    // nullptr for 0 or an unknown index.
    const std::pair<std::string, std::string>* ListAffixes(int index) const {
        return m_pnTexts.At(index);
    }
    // Colour table entry, or nullptr when index is outside the table.
    const Color* ColorAt(int index) const { return m_colors.At(index); }
    int DocumentCodePage() const { return m_fonts.DocumentCodePage(); }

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
        ListText,   // \pntext, \listtext: a list paragraph's marker
        PnAffix,    // \pntxta, \pntxtb inside \pn: text around its number
        LevelText,  // \leveltext inside \listlevel: the level's marker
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

    // The group stack (RtfParser.cpp).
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
    void SkipGroup();

    // Control words by their kind, and control symbols (RtfControlWords.cpp).
    void OnControlWord(const Token& token);
    void OnDestination(const KeywordInfo& word, bool opensGroup);
    void OnFlag(const KeywordInfo& word, bool on);
    void OnPnLevel(const KeywordInfo& word);
    void OnValue(const KeywordInfo& word, const Token& token);
    void OnSymbol(const KeywordInfo& word);
    void OnControlSymbol(const Token& token);
    void OpenPicture();

    // The text (RtfParser.cpp). textBytes: what the text holds (the
    // TextBytes of its token).
    void OnText(std::string_view text, std::uint8_t textBytes);
    void OnHexByte(unsigned char byte);
    void OnBinary(std::string_view data);
    void AppendUnicode(std::int32_t value);
    void AppendCodePoint(char32_t cp);
    void AppendTextBytes(std::string_view bytes);
    void FlushBytes();
    void Flush();
    void FormatChanges() {
        // A sink that ignores formats takes longer runs: only structure flushes.
        if (m_formatsMatter)
            Flush();
    }
    void EmitText(std::string_view utf8);
    bool Shows() const;
    bool TakesText() const;
    void StartFootnote();
    bool NextNoteIsEndnote();
    void EndFootnote();
    void DeliverFootnotes();
    void NoteWhatFollowsTheEnd();
    void EndListMarker();
    void ParagraphEnd();
    void MarkListParagraph();
    // Notes that content reached the sink itself (not a footnote's recorder).
    void Delivered(bool paragraphEnd);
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

    FontTable m_fonts;
    ColorTable m_colors;
    ListTables m_lists;
    PnTexts m_pnTexts;
    ParaFormat m_lastPara;  // the document group's paragraph format as it closed

    // Text not yet handed to the sink: bytes in a code page, then UTF-8.
    std::string m_bytes;
    int m_bytesCodePage = 0;
    std::string m_text;
    char32_t m_highSurrogate = 0;
    int m_skipFallback = 0;          // \ucN characters still to skip after \uN
    bool m_markerSymbol = false;     // the pending list marker is in a symbol font
    std::string m_marker;            // the list marker read so far
    std::size_t m_markerDepth = 0;   // the depth of its group, 0 outside one
    bool m_paraStarted = false;      // the paragraph has a marker or text so far
    bool m_bodyParaStarted = false;  // the same of the text a footnote interrupts

    Footnotes m_footnotes;
    // Where the next \footnote word ends, npos when there is none; 0 before
    // it is looked for.
    std::size_t m_nextNote = 0;
    bool m_nextNoteIsEndnote = false;
    bool m_bodyEndsParagraph = false;  // the last content delivered was a paragraph end
    bool m_bodyHasContent = false;

    PictureReader m_picture;
};

}  // namespace rtf

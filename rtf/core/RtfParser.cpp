// The parser's reading loop: tokens in turn, the stack of group states,
// and the text of the document on its way to the sink. Control words are
// read in RtfControlWords.cpp, the document's tables by readers of their own.
#include "rtf/core/RtfParser.h"

#include <algorithm>

#include "base/Utf8.h"
#include "rtf/core/CodePage.h"

namespace rtf {

std::string DescribeProblems(const ParseProblems& problems) {
    if (problems.tooDeep) {
        return "The RTF text nests more formatted groups than the reader can hold; the "
               "deeper groups are not shown.";
    }
    if (problems.truncated) {
        return "The RTF text ends before all its groups are closed; what could be read is "
               "shown.";
    }
    if (problems.textAfterEnd) {
        return "The RTF text goes on after the end of its document; the text after the end is "
               "not shown.";
    }
    return {};
}

RtfParser::RtfParser(std::string_view input, RtfSink& sink)
    : m_tokenizer(input), m_sink(sink), m_out(&sink), m_formatsMatter(sink.WantsFormats()) {
    m_levels.reserve(64);
    m_levels.emplace_back();
}

RtfParser::~RtfParser() = default;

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
                if (m_depth == 0)
                    break;  // a closing brace before the document: nothing is lost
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
    // brace; anything but white space, NULs (padding of a fixed-size
    // buffer) and braces after it is reported.
    const std::string_view rest = m_tokenizer.Input().substr(m_tokenizer.Position());
    if (rest.find_first_not_of(std::string_view(" \t\r\n\f\v}\0", 9)) != std::string_view::npos)
        m_problems.textAfterEnd = true;
}

void RtfParser::DeliverFootnotes() {
    ParaFormat last = m_depth > 0 ? ResolvedPara() : m_lastPara;
    if (!m_footnotes.Empty()) {
        // The document's last paragraph ends where the footnotes begin.
        if (m_bodyHasContent && !m_bodyEndsParagraph)
            m_sink.ParagraphEnd(last);
        last = m_footnotes.Replay(m_sink);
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
    if (s.dest == Dest::FontTable)
        m_fonts.EndGroup();
    if (s.dest == Dest::ColorTable)
        m_colors.EndGroup();
    if (s.dest == Dest::ListOverrideTable)
        m_lists.EndOverrideGroup();
    if (m_markerDepth != 0 && m_depth == m_markerDepth)
        EndListMarker();
    if (s.dest == Dest::PnAffix && Parent().dest == Dest::Pn)
        m_pnTexts.EndText(m_fonts.CodePageOf(s.chr.font));
    if (s.dest == Dest::Pn && m_depth >= 2 && Parent().dest == Dest::Text) {
        // A \pn group ends: its number's text belongs to the paragraph.
        const int index = m_pnTexts.EndList();
        MutParent().para.listAffixes = index;
        // s may be gone with the split of the parent; a \pn group is
        // nothing else.
        PopGroup();
        return;
    }
    if (s.dest == Dest::Pict && m_depth == m_picture.Depth()) {
        const Picture picture = m_picture.Finish(m_tokenizer.Input(), endOffset);
        const State& outer = Parent();
        if (outer.dest == Dest::Text && !outer.chr.hidden) {
            m_out->PictureFound(picture, outer.chr, Resolved(outer.para));
            Delivered(false);
        }
    }
    if (m_depth == m_footnotes.Depth())
        EndFootnote();
    if (m_depth == 1) {
        // The document's text ends in the paragraph format it ends with.
        Flush();
        m_lastPara = ResolvedPara();
    }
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

bool RtfParser::NextNoteIsEndnote() {
    // The mark in the text comes before the note's group, which says what
    // kind of note it is; the next \footnote word is looked up once.
    const std::string_view input = m_tokenizer.Input();
    const std::size_t here = m_tokenizer.Position();
    if (m_nextNote != std::string_view::npos && m_nextNote < here) {
        constexpr std::string_view kWord = "\\footnote";
        std::size_t at = here;
        for (;;) {
            at = input.find(kWord, at);
            if (at == std::string_view::npos)
                break;
            at += kWord.size();
            const char next = at < input.size() ? input[at] : ' ';
            if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')))
                break;
        }
        m_nextNote = at;
        m_nextNoteIsEndnote =
            at != std::string_view::npos && Footnotes::OpensEndnote(input.substr(at));
    }
    return m_nextNote != std::string_view::npos && m_nextNoteIsEndnote;
}

void RtfParser::StartFootnote() {
    if (m_footnotes.Depth() != 0 || Cur().dest != Dest::Text || m_depth < 2) {
        return;  // a footnote inside a footnote is part of its text
    }
    Flush();
    const bool endnote =
        Footnotes::OpensEndnote(m_tokenizer.Input().substr(m_tokenizer.Position()));
    m_out = &m_footnotes.Begin(m_sink, m_depth, endnote);
    m_bodyParaStarted = m_paraStarted;
    m_paraStarted = false;
    // A footnote is text of its own, outside the paragraph that refers to it.
    Mut().para = ParaFormat{};
}

void RtfParser::EndFootnote() {
    Flush();
    m_footnotes.End(ResolvedPara());
    m_out = &m_sink;
    m_paraStarted = m_bodyParaStarted;
}

void RtfParser::ParagraphEnd() {
    Flush();
    m_out->ParagraphEnd(ResolvedPara());
    Delivered(true);
    m_paraStarted = false;
}

void RtfParser::MarkListParagraph() {
    // A paragraph of a list the tables define, without a marker of its own
    // (\listtext): its marker is the one its level shows. A list the tables
    // do not define shows none: what it would show is not known.
    m_paraStarted = true;
    const ParaFormat para = ResolvedPara();
    if (para.listKey <= 0 || !m_lists.Defines(para.listKey))
        return;
    const std::string marker = m_lists.NextMarker(para.listKey, para.listLevel, para.listStyle);
    m_out->ListMarker(marker, Cur().chr, para);
}

void RtfParser::Delivered(bool paragraphEnd) {
    if (m_out == &m_sink) {
        m_bodyEndsParagraph = paragraphEnd;
        m_bodyHasContent = true;
    }
}

ParaFormat RtfParser::ResolvedPara() const {
    return Resolved(Cur().para);
}

ParaFormat RtfParser::Resolved(ParaFormat para) const {
    if (para.listKey > 0) {
        para.listStyle = m_lists.StyleOf(para.listKey, para.listLevel);
        if (para.listStyle == ListStyle::None)
            para.listKey = 0;
    } else if (para.listKey == 0) {
        para.listStyle = ListStyle::None;
    }
    return para;
}

void RtfParser::FlushBytes() {
    if (m_bytes.empty())
        return;
    if (m_bytesCodePage == kSymbolCodePage) {
        AppendSymbolDecoded(m_bytes, m_text);
    } else {
        AppendDecoded(m_bytesCodePage, m_bytes, m_text);
    }
    m_bytes.clear();
}

void RtfParser::Flush() {
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        base::AppendUtf8(m_text, 0xFFFD);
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
    if (!m_paraStarted && Cur().para.listKey > 0)
        MarkListParagraph();
    m_paraStarted = true;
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
    const ParaFormat para = Resolved(s.para);
    m_out->ListMarker(m_marker, s.chr, para);
    Delivered(false);
    m_marker.clear();
    // The paragraph counts in its list, for the paragraphs after it that
    // come without a marker.
    if (!m_paraStarted && para.listKey > 0)
        m_lists.NextMarker(para.listKey, para.listLevel, para.listStyle);
    m_paraStarted = true;
}

void RtfParser::EmitText(std::string_view utf8) {
    FlushBytes();
    m_text.append(utf8);
}

void RtfParser::AppendCodePoint(char32_t cp) {
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        base::AppendUtf8(m_text, 0xFFFD);
    }
    FlushBytes();
    base::AppendUtf8(m_text, cp);
}

void RtfParser::AppendUnicode(std::int32_t value) {
    // \uN is a signed 16-bit number; anything outside both readings of it
    // stands for no character we know.
    char32_t cp = value < -32768 || value > 65535
                      ? char32_t{0xFFFD}
                      : static_cast<char32_t>(value < 0 ? value + 65536 : value);
    // The last two code points of each plane are no characters.
    const auto character = [](char32_t c) { return (c & 0xFFFE) == 0xFFFE ? char32_t{0xFFFD} : c; };
    cp = character(cp);
    FlushBytes();
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (m_highSurrogate)
            base::AppendUtf8(m_text, 0xFFFD);
        m_highSurrogate = cp;
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (m_highSurrogate) {
            const char32_t full = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (cp - 0xDC00);
            m_highSurrogate = 0;
            base::AppendUtf8(m_text, character(full));
        } else {
            base::AppendUtf8(m_text, 0xFFFD);
        }
        return;
    }
    AppendCodePoint(cp);
}

void RtfParser::AppendTextBytes(std::string_view bytes) {
    if (bytes.empty())
        return;  // control bytes only: no text, in whatever font
    const State& s = Cur();
    const int cp = m_fonts.CodePageOf(s.chr.font);
    if (s.dest == Dest::ListText && m_fonts.IsSymbol(s.chr.font)) {
        // The Symbol font's glyphs are characters of their own; those of
        // other symbol fonts, and the Symbol font's without one, are not.
        const auto unshown = [](char c) {
            return SymbolFontChar(static_cast<unsigned char>(c)) == 0;
        };
        if (cp != kSymbolCodePage || std::any_of(bytes.begin(), bytes.end(), unshown))
            m_markerSymbol = true;
    }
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
                base::AppendUtf8(m_text, 0xFFFD);
            }
            // Control characters other than tab carry nothing in RTF text.
            const auto isControl = [](char c) {
                return static_cast<unsigned char>(c) < 0x20 && c != '\t';
            };
            const bool controls = (textBytes & kControlBytes) != 0;
            const int codePage = m_fonts.CodePageOf(s.chr.font);
            if (textBytes == 0 && m_bytes.empty() && s.dest == Dest::Text &&
                codePage != kSymbolCodePage && KeepsAscii(codePage)) {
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
            m_fonts.Text(text);
            return;
        case Dest::PnAffix:
            m_pnTexts.Append(text);
            return;
        case Dest::LevelText:
            m_lists.AppendLevelText(text);
            return;
        case Dest::ColorTable:
            m_colors.Text(text);
            return;
        case Dest::Pict:
            m_picture.HexText(text);
            return;
        default:
            return;
    }
}

void RtfParser::OnHexByte(unsigned char byte) {
    if (Cur().dest == Dest::FontTable) {
        m_fonts.NameByte(static_cast<char>(byte));
        return;
    }
    if (Cur().dest == Dest::PnAffix || Cur().dest == Dest::LevelText) {
        const char c = static_cast<char>(byte);
        if (Cur().dest == Dest::PnAffix) {
            m_pnTexts.Append(std::string_view(&c, 1));
        } else {
            m_lists.AppendLevelText(std::string_view(&c, 1));
        }
        return;
    }
    if (!TakesText())
        return;
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        base::AppendUtf8(m_text, 0xFFFD);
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
        m_picture.Binary(data);
        return;
    }
    // Binary data anywhere else is never text, and no lead byte before it
    // pairs with a byte after it.
    FlushBytes();
}

}  // namespace rtf

// The parser's control words and symbols: a word found in the keyword table
// goes to the handler of its kind, which changes the group's state, reads
// into the table being read, or puts a character or a mark into the text.
#include <algorithm>
#include <string>

#include "rtf/core/RtfKeywords.h"
#include "rtf/core/RtfParser.h"

namespace rtf {

namespace {

// The largest size a format keeps, in half points: 1638 points, the most the
// editor and the RTF editors on Windows take. A size beyond it is a damaged
// value, not a choice: clamped, one glyph would fill the pane and show nothing
// of the note, so it reads as the default size, as "\fs" without a number.
constexpr int kMaxHalfPoints = 3276;
// 12 points, counted in half points like the limit above.
constexpr int kDefaultHalfPoints = 24;

}  // namespace

void RtfParser::OnControlWord(const Token& token) {
    const KeywordInfo* found = kKeywords.Find(token.text);
    // "\*" marks only the control word right after it.
    const bool starred = m_starred;
    // Both marks are cleared before the lookup's result matters, so an unknown word uses them up
    // too: a \pn after an unknown first word no longer counts as opening its group.
    m_starred = false;
    const bool opensGroup = m_fresh;
    m_fresh = false;
    if (!found) {
        // An unknown destination marked "\*" is skipped; other unknown words
        // are ignored.
        if (starred)
            SkipGroup();
        return;
    }
    // For a known word the star changes nothing: "\*\pn" is handled just like "\pn".
    switch (found->kind) {
        case KwKind::Destination:
            OnDestination(*found, opensGroup);
            return;
        case KwKind::Flag:
            // A flag without a number is on, and only the number 0 turns it off: \b and \b1 pass
            // true, \b0 passes false.
            OnFlag(*found, !token.hasParam || token.param != 0);
            return;
        case KwKind::Value:
            OnValue(*found, token);
            return;
        case KwKind::Symbol:
            OnSymbol(*found);
            return;
    }
}

// Works by changing the destination in the current group's state; later words and symbols test it
// to decide whether they apply. Where a case calls Flush, it does so before the change, so that
// pending text goes out under the old destination.
void RtfParser::OnDestination(const KeywordInfo& word, bool opensGroup) {
    const Dest dest = Cur().dest;
    switch (word.kw) {
        case Kw::Skip:
            SkipGroup();
            return;
        case Kw::FontTable:
            Flush();
            Mut().dest = Dest::FontTable;
            return;
        case Kw::ColorTable:
            Flush();
            Mut().dest = Dest::ColorTable;
            return;
        case Kw::ListTable:
            Mut().dest = Dest::ListTable;
            return;
        case Kw::ListOverrideTable:
            Mut().dest = Dest::ListOverrideTable;
            return;
        // \list, \listlevel and \listoverride start an entry only in their own table. Elsewhere
        // they change nothing, and the group is read on with the destination it already has.
        case Kw::List:
            if (dest == Dest::ListTable)
                m_lists.BeginList();
            return;
        case Kw::ListLevel:
            if (dest == Dest::ListTable)
                m_lists.BeginLevel();
            return;
        case Kw::ListOverride:
            if (dest == Dest::ListOverrideTable)
                m_lists.BeginOverride();
            return;
        case Kw::Pn: {
            if (!opensGroup)
                return;  // \pn describes a paragraph only as a group of its own
            // The properties are written to the parent group's state, so there must be one: below
            // depth 2, or outside body text, the whole group is skipped.
            if (dest != Dest::Text || m_depth < 2) {
                SkipGroup();
                return;
            }
            Flush();
            Mut().dest = Dest::Pn;
            // A \pn group describes the paragraph around it.
            State& owner = MutParent();
            // Starting values, which words inside the group then overwrite. The key -1 keeps such
            // a paragraph apart from one with \ls, whose key is 0 or more.
            owner.para.listKey = -1;
            owner.para.listStyle = ListStyle::Decimal;
            owner.para.listStart = 1;
            return;
        }
        case Kw::PnText:
            // The text after or before a \pn list's number.
            if (dest != Dest::Pn || !opensGroup) {
                SkipGroup();
                return;
            }
            Mut().dest = Dest::PnAffix;
            m_pnTexts.BeginText(word.arg != 0);
            return;
        case Kw::Pict:
            OpenPicture();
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
            if (dest != Dest::Hidden)
                return;
            Flush();
            State& m = Mut();
            m.dest = m.udDest;
            return;
        }
        case Kw::NestTableProps:
            // The properties of a nested row, written after its cells; its
            // \nestrow ends the row.
            Flush();
            Mut().dest = Dest::TableProps;
            return;
        // \footnote counts only as the word that opens its group; elsewhere it is ignored and the
        // text after it is read as it stands.
        case Kw::Footnote:
            if (opensGroup)
                StartFootnote();
            return;
        case Kw::LevelText:
            if (!opensGroup || dest != Dest::ListTable) {
                SkipGroup();
                return;
            }
            Mut().dest = Dest::LevelText;
            return;
        case Kw::ListText:
            if (!opensGroup || dest != Dest::Text) {
                SkipGroup();
                return;
            }
            // The marker is gathered afresh for each \listtext group, so nothing of the previous
            // paragraph's marker is left in it.
            Flush();
            Mut().dest = Dest::ListText;
            m_markerSymbol = false;
            m_marker.clear();
            m_markerDepth = m_depth;
            return;
        default:  // Kw::Shown: the group's content is read as it stands
            return;
    }
}

// A sink that wants pictures has the data read in Dest::Pict. One that does not is told of the
// picture with an empty Picture, where text shows, and the group is skipped. A picture inside
// another, or outside body text, is skipped in both cases.
void RtfParser::OpenPicture() {
    const bool wanted = m_sink.WantsPictures();
    if (!wanted && !m_picture.Reading() && Shows()) {
        // The picture is there, though its data is not read.
        Flush();
        m_out->PictureFound(Picture{}, Cur().chr, ResolvedPara());
        Delivered(false);
    }
    if (!wanted || m_picture.Reading() || Cur().dest != Dest::Text) {
        SkipGroup();
        return;
    }
    Flush();
    Mut().dest = Dest::Pict;
    m_picture.Begin(m_depth, m_groupStart);
}

void RtfParser::OnFlag(const KeywordInfo& word, bool on) {
    switch (word.kw) {
        // Words that name one fixed value take it from the keyword table through word.arg and
        // ignore `on`, so a number written after them has no effect.
        case Kw::CodePage:
            m_fonts.SetDocumentCodePage(word.arg);
            return;
        case Kw::FontFamily:
            if (Cur().dest == Dest::FontTable)
                m_fonts.SetFamily(static_cast<FontFamily>(word.arg));
            return;
        case Kw::Plain:
            // FormatChanges comes before each change to chr, so that text already read keeps the
            // format it was written under.
            FormatChanges();
            Mut().chr = CharFormat{};
            return;
        case Kw::Bold:
            FormatChanges();
            Mut().chr.bold = on;
            return;
        case Kw::Italic:
            FormatChanges();
            Mut().chr.italic = on;
            return;
        case Kw::Underline:
            FormatChanges();
            Mut().chr.underline = on;
            return;
        case Kw::UnderlineNone:
            FormatChanges();
            Mut().chr.underline = false;
            return;
        case Kw::Strike:
            FormatChanges();
            Mut().chr.strike = on;
            return;
        case Kw::Hidden:
            FormatChanges();
            Mut().chr.hidden = on;
            return;
        case Kw::Super:
            FormatChanges();
            // One field holds both positions: 1 raised, -1 lowered, 0 on the baseline. The later
            // word wins, so \sub after \super lowers the text, and \sub0 after \super also brings
            // it back to the baseline.
            Mut().chr.verticalAlign = on ? 1 : 0;
            return;
        case Kw::Sub:
            FormatChanges();
            Mut().chr.verticalAlign = on ? -1 : 0;
            return;
        case Kw::NoSuperSub:
            FormatChanges();
            Mut().chr.verticalAlign = 0;
            return;
        case Kw::Pard:
            Flush();
            // This clears the list and table fields along with the alignment and indents, so a
            // paragraph in a table needs \intbl or \itap again after it. Character formats stay
            // until \plain.
            Mut().para = ParaFormat{};
            return;
        case Kw::Align:
            Mut().para.alignment = static_cast<Alignment>(word.arg);
            return;
        case Kw::InTable:
            Flush();
            // Only raises the depth from 0 to 1: after \itap2 the paragraph stays at depth 2.
            if (Cur().para.tableDepth < 1)
                Mut().para.tableDepth = 1;
            return;
        case Kw::PnStyle:
        case Kw::PnContinue:
        case Kw::PnBody:
            OnPnLevel(word);
            return;
        case Kw::EndnoteNumbering:
            m_footnotes.SetEndnoteStyle(static_cast<ListStyle>(word.arg));
            return;
        case Kw::PictureKind:
            if (Cur().dest == Dest::Pict)
                m_picture.SetKind(static_cast<PictureKind>(word.arg));
            return;
        default:
            return;
    }
}

void RtfParser::OnPnLevel(const KeywordInfo& word) {
    // Words of a \pn group describe the paragraph around it.
    if (Cur().dest != Dest::Pn)
        return;
    State& owner = MutParent();
    // Kw::PnBody matches neither branch, so the paragraph keeps the decimal numbering that \pn
    // gave it.
    if (word.kw == Kw::PnStyle) {
        owner.para.listStyle = static_cast<ListStyle>(word.arg);
    } else if (word.kw == Kw::PnContinue) {
        // Undoes the decimal list set when the \pn group opened; with style None and key 0 the
        // paragraph carries no number of its own.
        owner.para.listStyle = ListStyle::None;
        owner.para.listKey = 0;
    }
}

void RtfParser::OnValue(const KeywordInfo& word, const Token& token) {
    const int p = token.param;
    const Dest dest = Cur().dest;
    switch (word.kw) {
        case Kw::AnsiCodePage:
            // Zero or a negative number leaves the code page set by an earlier word in place.
            if (p > 0)
                m_fonts.SetDocumentCodePage(p);
            return;
        case Kw::DefaultFont:
            m_fonts.SetDefaultFont(p);
            return;
        // The same word has two meanings: in the font table it begins the entry with that number,
        // elsewhere it selects that font for the text that follows.
        case Kw::Font:
            if (dest == Dest::FontTable) {
                m_fonts.BeginEntry(p);
            } else {
                FormatChanges();
                Mut().chr.font = p;
            }
            return;
        case Kw::Charset:
            if (dest == Dest::FontTable)
                m_fonts.SetCharset(p);
            return;
        case Kw::FontCodePage:
            if (dest == Dest::FontTable)
                m_fonts.SetCodePage(p);
            return;
        case Kw::ColorPart:
            if (dest == Dest::ColorTable)
                m_colors.SetPart(word.arg, p);
            return;
        case Kw::ListId:
            // In the list table this is the list's own id; in the override table it names the list
            // the override refers to.
            if (dest == Dest::ListTable) {
                m_lists.SetListId(p);
            } else if (dest == Dest::ListOverrideTable) {
                m_lists.SetOverrideListId(p);
            }
            return;
        case Kw::LevelNfc:
            if (dest == Dest::ListTable)
                m_lists.SetLevelNumbering(p);
            return;
        case Kw::ListKey:
            if (dest == Dest::ListOverrideTable) {
                m_lists.SetOverrideKey(p);
            } else if (dest == Dest::Text) {
                Flush();
                State& m = Mut();
                // \ls3 gives key 3 and the style Bullet. \ls0 or a negative number gives key 0 and
                // leaves the style as it was.
                m.para.listKey = p > 0 ? p : 0;
                if (p > 0)
                    m.para.listStyle = ListStyle::Bullet;
            }
            return;
        case Kw::ListLevelNumber:
            // RTF lists have nine levels, so \ilvl12 reads as level 8.
            if (dest == Dest::Text)
                Mut().para.listLevel = std::clamp(p, 0, 8);
            return;
        case Kw::FontSize:
            FormatChanges();
            // A size out of range is replaced, not clamped: \fs3276 is kept, while \fs3277 and
            // \fs0 both give 24.
            Mut().chr.halfPoints =
                token.hasParam && p > 0 && p <= kMaxHalfPoints ? p : kDefaultHalfPoints;
            return;
        case Kw::TextColor:
            FormatChanges();
            // An index into the colour table, not checked against its size here; ColorTable::At
            // gives nullptr for one past the end.
            Mut().chr.color = std::max(p, 0);
            return;
        case Kw::Highlight:
            FormatChanges();
            Mut().chr.highlight = std::max(p, 0);
            return;
        case Kw::UnicodeSkip:
            Mut().uc = static_cast<std::uint8_t>(std::clamp(p, 0, 16));
            return;
        case Kw::Unicode:
            if (TakesText())
                AppendUnicode(p);
            m_skipFallback = Cur().uc;
            return;
        case Kw::LeftIndent:
            Mut().para.leftIndent = p;
            return;
        case Kw::RightIndent:
            Mut().para.rightIndent = p;
            return;
        case Kw::FirstIndent:
            Mut().para.firstIndent = p;
            return;
        case Kw::SpaceBefore:
            Mut().para.spaceBefore = p;
            return;
        case Kw::SpaceAfter:
            Mut().para.spaceAfter = p;
            return;
        case Kw::TableDepth:
            Flush();
            // Unlike \intbl this sets the depth outright, so \itap0 takes the paragraph out of the
            // table.
            Mut().para.tableDepth = std::clamp(p, 0, 64);
            return;
        case Kw::PnStart:
            // Replaces the start of 1 that \pn set in the same parent state; a negative number
            // becomes 0.
            if (dest == Dest::Pn)
                MutParent().para.listStart = std::max(p, 0);
            return;
        case Kw::PictureValue:
            if (dest == Dest::Pict)
                m_picture.SetField(static_cast<PictureField>(word.arg), p);
            return;
        default:
            return;
    }
}

void RtfParser::OnSymbol(const KeywordInfo& word) {
    const State& s = Cur();
    switch (word.kw) {
        case Kw::Par:
            if (s.dest == Dest::Text)
                ParagraphEnd();
            return;
        case Kw::Line:
            if (Shows()) {
                // The text before the break must reach the sink first, or the two would change
                // places. Cells and rows flush for the same reason.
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
            if (s.dest == Dest::Text) {
                Flush();
                m_out->CellEnd(ResolvedPara(), word.arg != 0);
                Delivered(false);
                // The cell's end also closes its last paragraph, so whatever follows starts a new
                // one.
                m_paraStarted = false;
            }
            return;
        case Kw::Row:
            // TableProps is accepted here but not for \par or cells, because a nested row's end
            // stands inside its properties group.
            if (s.dest == Dest::Text || s.dest == Dest::TableProps) {
                Flush();
                m_out->RowEnd(ResolvedPara(), word.arg != 0);
                Delivered(false);
                m_paraStarted = false;
            }
            return;
        case Kw::Char:
            if (TakesText())
                AppendCodePoint(word.arg);
            return;
        // Inside a footnote the && stops before NextNoteIsEndnote, so what comes next is looked at
        // only for a mark in the body text.
        case Kw::FootnoteNumber:
            // The automatic number of a footnote: the next one in the text,
            // its own inside a footnote.
            if (TakesText())
                EmitText(m_footnotes.MarkText(m_footnotes.Depth() == 0 && NextNoteIsEndnote()));
            return;
        default:
            return;
    }
}

// token.param carries the symbol's character code, not a number written in the document.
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
            // An escaped backslash or brace is a plain character and opens or closes no group. In
            // the font table it belongs to a font's name.
            if (Cur().dest == Dest::FontTable) {
                m_fonts.NameByte(c);
            } else if (TakesText()) {
                const char ch[1] = {c};
                // The view points at the local array, so EmitText must not keep it after
                // returning.
                EmitText(std::string_view(ch, 1));
            }
            return;
        // These three symbols become the Unicode no-break space, soft hyphen and no-break hyphen.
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

}  // namespace rtf

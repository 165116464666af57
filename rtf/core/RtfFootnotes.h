#pragma once

// Footnotes and endnotes: their content is kept while the document's text is
// read, and handed on after it, each note as paragraphs of its own: the
// footnotes first, then the endnotes. Each kind is numbered on its own.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "rtf/core/RtfFormats.h"
#include "rtf/core/RtfSink.h"

namespace rtf {

class Footnotes {
  public:
    Footnotes();
    ~Footnotes();

    // True when the control words at the start of a \footnote group (rest:
    // what follows the word itself) include \ftnalt, which makes it an
    // endnote.
    static bool OpensEndnote(std::string_view rest);

    // The depth of the open \footnote group; 0 outside one.
    std::size_t Depth() const { return m_depth; }
    // The number \chftn shows: the open note's own, or outside one the
    // number of the next, an endnote's when nextIsEndnote.
    std::string MarkText(bool nextIsEndnote) const;
    // How endnotes are numbered (\aftnnar, \aftnnrlc, ...); lower roman
    // unless the document says otherwise.
    void SetEndnoteStyle(ListStyle style) { m_endnoteStyle = style; }

    // A note's group opens at depth: what it holds goes to the sink this
    // returns (it keeps it), read with what sink wants, until End.
    RtfSink& Begin(const RtfSink& sink, std::size_t depth, bool endnote);
    // Its group closes; para is the format of its last paragraph.
    void End(const ParaFormat& para);

    bool Empty() const;
    // Hands everything kept to sink, without the final paragraph end (the
    // document's end closes that paragraph); returns its format.
    ParaFormat Replay(RtfSink& sink) const;

  private:
    class Recorder;
    std::unique_ptr<Recorder> m_recorder;     // the footnotes
    std::unique_ptr<Recorder> m_endRecorder;  // the endnotes
    Recorder* m_open = nullptr;               // the one the open note goes to
    std::size_t m_depth = 0;
    int m_count = 0;
    int m_endCount = 0;
    ListStyle m_endnoteStyle = ListStyle::LowerRoman;
};

}  // namespace rtf

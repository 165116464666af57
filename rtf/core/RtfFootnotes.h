#pragma once

// Footnotes: their content is kept while the document's text is read, and
// handed on after it, each footnote as paragraphs of its own.

#include <cstddef>
#include <memory>

#include "rtf/core/RtfSink.h"

namespace rtf {

class Footnotes {
  public:
    Footnotes();
    ~Footnotes();

    // The depth of the open \footnote group; 0 outside one.
    std::size_t Depth() const { return m_depth; }
    // The number \chftn shows: the open footnote's own, or outside one the
    // number of the next.
    int MarkNumber() const { return m_depth ? m_count : m_count + 1; }

    // A footnote's group opens at depth: what it holds goes to the sink this
    // returns (it keeps it), read with what sink wants, until End.
    RtfSink& Begin(const RtfSink& sink, std::size_t depth);
    // Its group closes; para is the format of its last paragraph.
    void End(const ParaFormat& para);

    bool Empty() const;
    // Hands everything kept to sink, without the final paragraph end (the
    // document's end closes that paragraph); returns its format.
    ParaFormat Replay(RtfSink& sink) const;

  private:
    class Recorder;
    std::unique_ptr<Recorder> m_recorder;
    std::size_t m_depth = 0;
    int m_count = 0;
};

}  // namespace rtf

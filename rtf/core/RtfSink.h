#pragma once

// The interface that receives what the reader reads.

#include <string_view>

#include "rtf/core/RtfFormats.h"

namespace rtf {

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
    // \listtext), or for a paragraph of a list the tables define that has
    // none, as its level shows it; just before the paragraph's text. A marker
    // in a symbol font other than Symbol arrives as U+2022 and its tab. Sinks
    // that build lists of their own ignore it.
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

}  // namespace rtf

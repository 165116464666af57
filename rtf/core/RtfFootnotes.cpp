// Footnotes and endnotes, kept until the document's text is done.
#include "rtf/core/RtfFootnotes.h"

#include <string>
#include <vector>

#include "rtf/core/RtfListTables.h"

namespace rtf {

// Keeps what the parser delivers while a footnote is read, to hand it on
// after the document's text.
class Footnotes::Recorder final : public RtfSink {
  public:
    // Only the sink's two wishes are copied and the sink itself is not kept; Replay is given the
    // one to write to.
    explicit Recorder(const RtfSink& sink)
        : m_pictures(sink.WantsPictures()), m_formats(sink.WantsFormats()) {}

    void Text(std::string_view utf8, const CharFormat& chr, const ParaFormat& para) override {
        // A sink that wants no formats gets neighbouring pieces of text as one event, which saves
        // two formats for each piece. The event keeps the formats of its first piece. Text of two
        // notes is not joined, as EndFootnote leaves a paragraph event between them.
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
        // The index is taken before the push below, so it is the place the picture is about to
        // fill.
        m_events.push_back({Kind::Picture, {}, chr, para, false, m_pictureList.size()});
        // The copy owns its data, but original stays a view into the input, which therefore has to
        // outlive Replay.
        m_pictureList.push_back(picture);
    }
    void ListMarker(std::string_view utf8, const CharFormat& chr, const ParaFormat& para) override {
        m_events.push_back({Kind::Marker, std::string(utf8), chr, para});
    }
    // The end of the document is for the real sink to hear of, not something to replay.
    void DocumentEnd(const ParaFormat&) override {}
    bool WantsPictures() const override { return m_pictures; }
    bool WantsFormats() const override { return m_formats; }

    // A footnote's content ends: it becomes a paragraph of its own.
    void EndFootnote(const ParaFormat& para) {
        // Content that already closed its last paragraph gets no second end. Either way the last
        // event is now a paragraph end, which Replay relies on.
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
                    // Only the very last event is held back, and only if it is a paragraph end. If
                    // the recording stops inside a note, its last event may be of another kind and
                    // is handed on.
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
            // Taken from held-back events too, so the caller gets the format of the paragraph it
            // still has to close.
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
        // Used by Cell and Row events only.
        bool nested = false;
        // Index into m_pictureList, meaningful for Picture events only. Pictures are kept apart so
        // that other events need not carry one.
        std::size_t picture = 0;
    };
    std::vector<Event> m_events;
    std::vector<Picture> m_pictureList;
    bool m_pictures;
    bool m_formats;
};

// Defined here, where Recorder is complete: the unique_ptr members need that to delete it, and the
// header only declares the class.
Footnotes::Footnotes() = default;
Footnotes::~Footnotes() = default;

bool Footnotes::OpensEndnote(std::string_view rest) {
    const auto letter = [&](std::size_t at) {
        return at < rest.size() &&
               ((rest[at] >= 'a' && rest[at] <= 'z') || (rest[at] >= 'A' && rest[at] <= 'Z'));
    };
    std::size_t i = 0;
    // Reads one control word per turn and stops at the first thing that is not one: text, a brace,
    // a control symbol such as \*, or the end. In "\pard\fi-360 \ftnalt" the first two turns pass
    // \pard and \fi with its -360 and space, and the third returns true. A \ftnalt after text or
    // inside an inner group is not found.
    for (;;) {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\r' || rest[i] == '\n'))
            ++i;
        if (i >= rest.size() || rest[i] != '\\' || !letter(i + 1))
            return false;
        const std::size_t start = ++i;
        while (letter(i))
            ++i;
        // The whole word is compared, so a longer word that merely starts with ftnalt does not
        // count.
        if (rest.substr(start, i - start) == "ftnalt")
            return true;
        if (i < rest.size() && rest[i] == '-')
            ++i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9')
            ++i;
        if (i < rest.size() && rest[i] == ' ')
            ++i;
    }
}

std::string Footnotes::MarkText(bool nextIsEndnote) const {
    // Begin has already counted the open note, so its number is the count itself; outside a note
    // the next one is the count plus 1. With two footnotes read, a mark in the text gives "3", and
    // so does the mark inside the third.
    if (m_depth)
        return m_open == m_endRecorder.get() ? ListNumberText(m_endCount, m_endnoteStyle)
                                             : std::to_string(m_count);
    return nextIsEndnote ? ListNumberText(m_endCount + 1, m_endnoteStyle)
                         : std::to_string(m_count + 1);
}

RtfSink& Footnotes::Begin(const RtfSink& sink, std::size_t depth, bool endnote) {
    std::unique_ptr<Recorder>& recorder = endnote ? m_endRecorder : m_recorder;
    // One recorder serves all notes of its kind, so what sink wants is asked only at the first of
    // them.
    if (!recorder)
        recorder = std::make_unique<Recorder>(sink);
    // depth must not be 0, which stands for no open note in Depth and MarkText.
    m_depth = depth;
    ++(endnote ? m_endCount : m_count);
    m_open = recorder.get();
    return *recorder;
}

void Footnotes::End(const ParaFormat& para) {
    // Needs a Begin before it, as m_open is null outside a note.
    m_open->EndFootnote(para);
    m_open = nullptr;
    m_depth = 0;
}

bool Footnotes::Empty() const {
    return (!m_recorder || m_recorder->Empty()) && (!m_endRecorder || m_endRecorder->Empty());
}

ParaFormat Footnotes::Replay(RtfSink& sink) const {
    const bool footnotes = m_recorder && !m_recorder->Empty();
    // Nothing is consumed, so the notes stay recorded after this. With no notes of either kind,
    // the result is a default ParaFormat.
    ParaFormat last = footnotes ? m_recorder->Replay(sink) : ParaFormat{};
    if (m_endRecorder && !m_endRecorder->Empty()) {
        // The last footnote's paragraph ends where the endnotes begin.
        if (footnotes)
            sink.ParagraphEnd(last);
        // From here the endnotes' last paragraph is the one left open, so its format replaces that
        // of the footnotes.
        last = m_endRecorder->Replay(sink);
    }
    return last;
}

}  // namespace rtf

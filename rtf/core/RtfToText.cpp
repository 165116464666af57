#include "rtf/core/RtfToText.h"

#include <algorithm>

#include "rtf/core/RtfParser.h"

namespace rtf {

namespace {

// Builds the plain text: the characters the editor shows, in the same
// order, list markers included (the editor draws those beside the text).
class PlainTextSink final : public RtfSink {
  public:
    // write, when given, takes the text in pieces as it grows; the last byte
    // stays behind, since the end of a row or of the document may take it
    // back.
    explicit PlainTextSink(std::string& out,
                           const std::function<void(std::string_view)>* write = nullptr)
        : m_out(out), m_write(write) {}

    void Text(std::string_view utf8, const CharFormat&, const ParaFormat&) override {
        m_out.append(utf8);
        m_last = Last::Text;
        Grew();
    }
    // Hands on what is left once the document has ended.
    void Finish() {
        if (m_write && !m_out.empty())
            (*m_write)(m_out);
        m_out.clear();
    }
    void ListMarker(std::string_view utf8, const CharFormat&, const ParaFormat&) override {
        m_out.append(utf8);
        m_last = Last::Text;
        Grew();
    }
    void ParagraphEnd(const ParaFormat&) override { Break(); }
    void LineBreak(const CharFormat&, const ParaFormat&) override {
        m_out.push_back('\n');
        m_last = Last::Text;
        Grew();
    }
    void CellEnd(const ParaFormat&, bool nested) override {
        m_out.push_back('\t');
        m_last = nested ? Last::NestedCell : Last::Cell;
        Grew();
    }
    void RowEnd(const ParaFormat&, bool nested) override {
        // Cells are separated by tabs; the row's last one ends with the row
        // (a nested row's with its own last cell, not the outer cell before).
        if (m_last == (nested ? Last::NestedCell : Last::Cell))
            m_out.pop_back();
        m_out.push_back('\n');
        m_last = Last::Text;
        Grew();
    }
    void PictureFound(const Picture&, const CharFormat&, const ParaFormat&) override {
        // No text, but content: a paragraph end before it is no final one.
        m_last = Last::Text;
    }
    void DocumentEnd(const ParaFormat&) override {
        // The final paragraph mark is not part of the text.
        if (m_last == Last::Paragraph)
            m_out.pop_back();
    }
    bool WantsPictures() const override { return false; }
    bool WantsFormats() const override { return false; }

  private:
    enum class Last { Text, Paragraph, Cell, NestedCell };

    void Break() {
        m_out.push_back('\n');
        m_last = Last::Paragraph;
        Grew();
    }

    void Grew() {
        if (m_write && m_out.size() >= kPiece) {
            (*m_write)(std::string_view(m_out).substr(0, m_out.size() - 1));
            m_out.erase(0, m_out.size() - 1);
        }
    }

    static constexpr std::size_t kPiece = 64 * 1024;

    std::string& m_out;
    const std::function<void(std::string_view)>* m_write;
    Last m_last = Last::Text;
};

}  // namespace

bool LooksLikeRtf(std::string_view text) {
    std::size_t i = 0;
    // A byte order mark or white space may come first.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
        ++i;
    }
    return text.substr(i, 5) == "{\\rtf";
}

std::string RtfToPlainText(std::string_view rtf) {
    ParseProblems problems;
    return RtfToPlainText(rtf, problems);
}

std::string RtfToPlainText(std::string_view rtf, ParseProblems& problems) {
    problems = ParseProblems{};
    if (!LooksLikeRtf(rtf))
        return std::string(rtf);
    std::string out;
    out.reserve(rtf.size() / 4);
    PlainTextSink sink(out);
    RtfParser parser(rtf, sink);
    parser.Parse();
    problems = parser.Problems();
    return out;
}

void WritePlainText(std::string_view rtf, ParseProblems& problems,
                    const std::function<void(std::string_view)>& write) {
    problems = ParseProblems{};
    if (!LooksLikeRtf(rtf)) {
        write(rtf);
        return;
    }
    std::string piece;
    piece.reserve(std::min<std::size_t>(rtf.size() / 4, 72 * 1024));
    PlainTextSink sink(piece, &write);
    RtfParser parser(rtf, sink);
    parser.Parse();
    problems = parser.Problems();
    sink.Finish();
}

}  // namespace rtf

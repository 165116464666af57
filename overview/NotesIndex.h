#pragma once

// The notes of a whole drawing, for the Notes overview: one row for each
// top-level shape of every page that has at least one note holding text,
// with the plain text of its three notes, and the search over them. The
// index reads the drawing through the host interface only.

#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "hostapi/HostApi.h"

namespace overview {

struct NoteRow {
    std::shared_ptr<hostapi::IShape> shape;
    int page = 0;  // 1-based position of the shape's page
    QString pageName;
    QString shapeName;
    std::array<bool, 3> holds{};    // the note's cell holds text
    std::array<QString, 3> text;    // the note's plain text
    std::array<QString, 3> folded;  // the same, case-folded for searching
    // The first line of note `note` (1 to 3) that is not blank; empty when none.
    QString FirstLine(int note) const;
    // "1 2 3" with a dash for each note without text ("1 - 3").
    QString NoteDigits() const;
};

class NotesIndex {
  public:
    // Reads every page of the document again.
    void Build(hostapi::IDocument& document);
    // Reads one shape again: its row is added, updated or taken out. A shape
    // that no longer exists loses its row.
    void Update(const std::shared_ptr<hostapi::IShape>& shape);
    // Takes out the rows of shapes that no longer exist.
    void DropDeleted();
    // What the document tells of its top-level shapes: one arrived (it is
    // read), one is leaving (its row goes), one changed (read again when it
    // is a top-level shape the index knows; sub-shapes of groups get no row).
    void Added(const std::shared_ptr<hostapi::IShape>& shape);
    // `shape` is compared only, never used: it may be gone already.
    void Removed(const hostapi::IShape* shape);
    void Changed(const hostapi::IShape* shape);
    // Puts the rows of page `page` (1-based) in the order `position` gives
    // their shapes (their place in the page's drawing order), as a rebuild
    // would list them; an Update puts a new row last on its page.
    void OrderPage(int page, const std::unordered_map<const hostapi::IShape*, int>& position);

    const std::vector<NoteRow>& Rows() const { return m_rows; }
    // The row of a shape, or -1.
    int RowOf(const hostapi::IShape& shape) const;

    // Whether a row matches: `query` in any of its three notes, with the
    // find dialog's flags (platform::TextSearchFlags). An empty query matches.
    static bool Matches(const NoteRow& row, const QString& query, int flags);
    // Whether note `note` (1 to 3) of the row holds `query`; false for an
    // empty query or a note without text.
    static bool NoteMatches(const NoteRow& row, int note, const QString& query, int flags);
    // The rows that match, in index order.
    std::vector<std::size_t> Matching(const QString& query, int flags) const;

  private:
    // Fills `row` from its shape; false when the shape has no note with text.
    static bool Read(NoteRow& row);
    std::vector<NoteRow> m_rows;  // by page, then drawing order
    // Every top-level shape of the document, with or without notes.
    std::unordered_map<const hostapi::IShape*, std::shared_ptr<hostapi::IShape>> m_tops;
};

}  // namespace overview

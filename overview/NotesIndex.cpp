/*
 * Keeps a list of rows sorted by page, one for each shape with a note, beside a map of the known
 * top-level shapes. Build fills both from the document; after that Added and Changed read single
 * shapes again through Update, and Removed takes them out. Update puts a new row last on its page,
 * so OrderPage must follow where drawing order matters. Text is case-folded once, when it is read,
 * and the searches use that copy.
 */
#include "overview/NotesIndex.h"

#include <QList>

#include <algorithm>

#include "notes/cells/NoteCells.h"
#include "platform/editor/TextSearch.h"
#include "rtf/core/RtfToText.h"

namespace overview {

QString NoteRow::FirstLine(int note) const {
    if (note < 1 || note > 3) {
        return {};
    }
    const QString& all = text[static_cast<std::size_t>(note - 1)];
    // Lines of spaces alone are skipped too: a note of a blank line followed by "  Buy milk" gives
    // "Buy milk".
    for (QStringView line : QStringView(all).split(u'\n')) {
        const QString trimmed = line.trimmed().toString();
        if (!trimmed.isEmpty()) {
            return trimmed;
        }
    }
    return {};
}

QString NoteRow::NoteDigits() const {
    QString out;
    for (int n = 1; n <= 3; ++n) {
        if (n > 1) {
            out += u' ';
        }
        out += holds[static_cast<std::size_t>(n - 1)] ? QChar(u'0' + n) : QChar(u'-');
    }
    return out;
}

bool NotesIndex::Read(NoteRow& row) {
    bool any = false;
    for (int n = 1; n <= 3; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        // Each slot is emptied before its note is read, so a note without text leaves no old text
        // for a search to find.
        row.holds[i] = false;
        row.text[i].clear();
        row.folded[i].clear();
        const std::optional<std::string> note = NoteCells::ReadNote(*row.shape, n);
        if (!note || note->empty()) {
            continue;
        }
        // Set from the stored note, not from its plain text: RTF that yields no plain text still
        // counts as a note and keeps its row.
        row.holds[i] = true;
        any = true;
        const std::string plain = rtf::LooksLikeRtf(*note) ? rtf::RtfToPlainText(*note) : *note;
        row.text[i] = QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
        row.folded[i] = platform::FoldCase(row.text[i]);
    }
    row.shapeName = QString::fromStdString(row.shape->Name());
    return any;
}

void NotesIndex::Build(hostapi::IDocument& document) {
    m_rows.clear();
    m_tops.clear();
    auto pages = document.Pages();
    for (std::int16_t p = 1; p <= pages->Count(); ++p) {
        auto page = pages->Item(p);
        const QString pageName = QString::fromStdString(page->Name());
        auto shapes = page->Shapes();
        for (std::int32_t s = 1; s <= shapes->Count(); ++s) {
            auto shape = shapes->Item(s);
            // Entered before the check for note cells, so that Changed can find a shape that gets
            // its first note later. It must also come before the handle is moved into the row
            // below.
            m_tops.emplace(shape.get(), shape);
            if (!NoteCells::HasNoteCells(*shape)) {
                continue;
            }
            NoteRow row;
            row.shape = std::move(shape);
            row.page = p;
            row.pageName = pageName;
            if (Read(row)) {
                m_rows.push_back(std::move(row));
            }
        }
    }
}

int NotesIndex::RowOf(const hostapi::IShape& shape) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].shape.get() == &shape) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void NotesIndex::Update(const std::shared_ptr<hostapi::IShape>& shape) {
    const int at = RowOf(*shape);
    // The new row is filled apart from the list and put in only when complete, so a read that
    // throws halfway leaves no half-filled row behind.
    NoteRow row;
    row.shape = shape;
    bool keep = false;
    try {
        auto page = shape->ContainingPage();
        row.page = page->Index();
        row.pageName = QString::fromStdString(page->Name());
        keep = NoteCells::HasNoteCells(*shape) && Read(row);
    } catch (const base::RuntimeError&) {
        keep = false;  // deleted, or its document closed
    }
    if (!keep) {
        if (at >= 0) {
            m_rows.erase(m_rows.begin() + at);
        }
        return;
    }
    if (at >= 0) {
        m_rows[static_cast<std::size_t>(at)] = std::move(row);
        return;
    }
    // A new row goes after the rows of its page (drawing order within the
    // page is what a rebuild gives; a pasted shape is the newest).
    auto pos = std::upper_bound(m_rows.begin(), m_rows.end(), row.page,
                                [](int page, const NoteRow& r) { return page < r.page; });
    // The search relies on the rows being sorted by page: with rows on pages 1, 1 and 3, a row for
    // page 2 goes in at index 2, before the row of page 3.
    m_rows.insert(pos, std::move(row));
}

void NotesIndex::DropDeleted() {
    std::erase_if(m_rows, [](const NoteRow& row) {
        try {
            // Called only for its exception, which tells that the shape is gone; the value is not
            // used.
            row.shape->ID();
            return false;
        } catch (const base::RuntimeError&) {
            return true;
        }
    });
}

void NotesIndex::Added(const std::shared_ptr<hostapi::IShape>& shape) {
    // The map entry comes first and stays even when Update finds no notes, so later changes to the
    // shape are still followed.
    m_tops.emplace(shape.get(), shape);
    Update(shape);
}

void NotesIndex::Removed(const hostapi::IShape* shape) {
    // The row and the map entry each hold a shared handle, so both must go for the index to let go
    // of the shape.
    std::erase_if(m_rows, [shape](const NoteRow& row) { return row.shape.get() == shape; });
    m_tops.erase(shape);
}

void NotesIndex::Changed(const hostapi::IShape* shape) {
    if (auto it = m_tops.find(shape); it != m_tops.end()) {
        Update(it->second);
    }
}

void NotesIndex::OrderPage(int page,
                           const std::unordered_map<const hostapi::IShape*, int>& position) {
    // The rows of a page lie together, so two searches bound them. When the page has no rows, both
    // ends are the end of the list and the sort has nothing to do.
    auto first = std::find_if(m_rows.begin(), m_rows.end(),
                              [page](const NoteRow& r) { return r.page == page; });
    auto last =
        std::find_if(first, m_rows.end(), [page](const NoteRow& r) { return r.page != page; });
    auto place = [&](const NoteRow& r) {
        const auto it = position.find(r.shape.get());
        return it != position.end() ? it->second : static_cast<int>(position.size());
    };
    std::stable_sort(first, last,
                     [&](const NoteRow& a, const NoteRow& b) { return place(a) < place(b); });
}

bool NotesIndex::NoteMatches(const NoteRow& row, int note, const QString& query, int flags) {
    if (query.isEmpty() || note < 1 || note > 3) {
        return false;
    }
    const auto i = static_cast<std::size_t>(note - 1);
    return !row.text[i].isEmpty() &&
           platform::FindInText(row.text[i], row.folded[i], query, 0, -1, flags) >= 0;
}

bool NotesIndex::Matches(const NoteRow& row, const QString& query, int flags) {
    // Answered before the loop, because NoteMatches is false for an empty query and no row would
    // be listed.
    if (query.isEmpty()) {
        return true;
    }
    for (int n = 1; n <= 3; ++n) {
        if (NoteMatches(row, n, query, flags)) {
            return true;
        }
    }
    return false;
}

// The result holds positions in Rows(), in ascending order; they hold good only until the rows
// next change.
std::vector<std::size_t> NotesIndex::Matching(const QString& query, int flags) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (Matches(m_rows[i], query, flags)) {
            out.push_back(i);
        }
    }
    return out;
}

}  // namespace overview

/*
 * Turns the rows of a NotesIndex into a read-only Qt table. m_shown holds positions in the index's
 * row list, and texts, shapes and matches are looked up through it when asked for. Refresh refills
 * m_shown from the search and lets Order arrange it; SetIndex and a changed SetFilter end in
 * Refresh, while sort rearranges what is already there. The positions refer to the index as it was
 * at the last Refresh, so a changed index needs a new Refresh before the model is read again.
 */
#include "overview/OverviewModel.h"

#include <QFont>

#include <algorithm>

#include "resources/StringTable.h"

namespace overview {

namespace {

// Header texts by column (string table ids).
constexpr int kHeaderIds[OverviewModel::ColumnCount] = {3203, 3204, 3205, 3206, 3207, 3208};
// Lines of a note shown in its tooltip.
constexpr int kTipLines = 12;

// Cuts after 12 lines and adds an ellipsis as a line of its own: a note of 20 lines gives 13
// tooltip lines, one of exactly 12 comes back whole.
QString TipOf(const QString& text) {
    QStringList lines = text.split(u'\n');
    if (lines.size() > kTipLines) {
        lines = lines.mid(0, kTipLines);
        lines << QStringLiteral("\u2026");
    }
    return lines.join(u'\n');
}

}  // namespace

OverviewModel::OverviewModel(QObject* parent) : QAbstractTableModel(parent) {}

// The pointer is kept, not owned. Null leaves an empty table, and passing the same index again
// still rebuilds the rows.
void OverviewModel::SetIndex(const NotesIndex* index) {
    m_index = index;
    Refresh();
}

void OverviewModel::SetFilter(const QString& query, int flags) {
    // Unchanged input returns before the reset, which would cost the views their current row. For
    // the same reason a changed index is not picked up here.
    if (query == m_query && flags == m_flags) {
        return;
    }
    m_query = query;
    m_flags = flags;
    Refresh();
}

void OverviewModel::Refresh() {
    // Rows are picked and ordered between the two reset calls, so a view never reads them half
    // done. Old model indexes become invalid; a caller that wants to keep a row must remember its
    // shape.
    beginResetModel();
    m_shown = m_index != nullptr ? m_index->Matching(m_query, m_flags) : std::vector<std::size_t>{};
    Order();
    endResetModel();
}

void OverviewModel::sort(int column, Qt::SortOrder order) {
    // Qt may pass -1 for "no sort column"; the last valid order then stays in force.
    if (column < 0 || column >= ColumnCount) {
        return;
    }
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutAboutToBeChanged();
    // Read after layoutAboutToBeChanged, because views may create persistent indexes in answer to
    // that signal. Each index is then tied to its shape, as row numbers lose their meaning once
    // Order has run.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::shared_ptr<hostapi::IShape>> shapes;
    for (const QModelIndex& i : before) {
        shapes.push_back(ShapeAt(i.row()));
    }
    Order();
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        const int row = shapes[static_cast<std::size_t>(i)]
                            ? RowOfShape(*shapes[static_cast<std::size_t>(i)])
                            : -1;
        // Something is appended in either case, because `before` and `after` must pair up entry by
        // entry.
        after << (row >= 0 ? index(row, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void OverviewModel::Order() {
    if (m_index == nullptr) {
        return;
    }
    // Rows of the index are by page, then drawing order: the Page column's
    // order, and the tie-break of every other.
    const bool up = m_sortOrder == Qt::AscendingOrder;
    if (m_sortColumn == PageColumn) {
        std::sort(m_shown.begin(), m_shown.end());
        if (!up) {
            std::reverse(m_shown.begin(), m_shown.end());
        }
        return;
    }
    // The texts are taken once, not at every comparison (a first line is
    // found by splitting its note).
    const auto& rows = m_index->Rows();
    std::vector<std::pair<QString, std::size_t>> keys;
    keys.reserve(m_shown.size());
    for (std::size_t i : m_shown) {
        keys.emplace_back(Text(rows[i], m_sortColumn), i);
    }
    // Texts that differ at most in case fall back to the position, which makes the result
    // repeatable although std::sort is not stable. Positions 4 "Alpha", 7 "alpha" and 2 "Beta"
    // come out as 4, 7, 2.
    auto less = [](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.second < b.second;
    };
    if (up) {
        std::sort(keys.begin(), keys.end(), less);
    } else {
        // Swapping the arguments reverses the ties too and remains a strict ordering, which
        // negating the result would not. The same three rows give 2, 7, 4.
        std::sort(keys.begin(), keys.end(),
                  [&](const auto& a, const auto& b) { return less(b, a); });
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        m_shown[k] = keys[k].second;
    }
}

QString OverviewModel::Text(const NoteRow& row, int column) const {
    switch (column) {
        case PageColumn:
            return row.pageName;
        case ShapeColumn:
            return row.shapeName;
        case NotesColumn:
            return row.NoteDigits();
        case Note1Column:
        case Note2Column:
        case Note3Column:
            // Notes count from 1: Note2Column gives 4 - 3 + 1 = 2.
            return row.FirstLine(column - Note1Column + 1);
        default:
            return {};
    }
}

// A row of -1, as an invalid QModelIndex reports it, gives null, so callers can pass
// currentIndex().row() unchecked.
std::shared_ptr<hostapi::IShape> OverviewModel::ShapeAt(int row) const {
    if (m_index == nullptr || row < 0 || row >= static_cast<int>(m_shown.size())) {
        return nullptr;
    }
    return m_index->Rows()[m_shown[static_cast<std::size_t>(row)]].shape;
}

int OverviewModel::FirstMatchingColumn(int row) const {
    if (m_index == nullptr || row < 0 || row >= static_cast<int>(m_shown.size())) {
        return -1;
    }
    const NoteRow& r = m_index->Rows()[m_shown[static_cast<std::size_t>(row)]];
    for (int note = 1; note <= 3; ++note) {
        if (NotesIndex::NoteMatches(r, note, m_query, m_flags)) {
            return Note1Column + note - 1;
        }
    }
    return -1;
}

// Compares addresses, not names, and scans the shown rows alone: a shape the search hides gives
// -1.
int OverviewModel::RowOfShape(const hostapi::IShape& shape) const {
    if (m_index == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        if (m_index->Rows()[m_shown[i]].shape.get() == &shape) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int OverviewModel::IndexedCount() const {
    return m_index != nullptr ? static_cast<int>(m_index->Rows().size()) : 0;
}

int OverviewModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a flat table must answer 0 for a valid parent.
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int OverviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OverviewModel::data(const QModelIndex& index, int role) const {
    if (m_index == nullptr || !index.isValid() || index.row() >= static_cast<int>(m_shown.size())) {
        return {};
    }
    const NoteRow& row = m_index->Rows()[m_shown[static_cast<std::size_t>(index.row())]];
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        return Text(row, column);
    }
    if (role == Qt::ToolTipRole) {
        if (column >= Note1Column && column <= Note3Column) {
            // The text array counts from 0, while FirstLine and NoteMatches count notes from 1.
            const QString& text = row.text[static_cast<std::size_t>(column - Note1Column)];
            return text.isEmpty() ? QVariant() : QVariant(TipOf(text));
        }
        return Text(row, column);
    }
    if (role == Qt::FontRole && column >= Note1Column && column <= Note3Column &&
        NotesIndex::NoteMatches(row, column - Note1Column + 1, m_query, m_flags)) {
        // The notes the search found the text in.
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole && column == NotesColumn) {
        return QVariant::fromValue(Qt::AlignCenter);
    }
    return {};
}

QVariant OverviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // The ids are picked by column number, so kHeaderIds must keep the order of the Column enum.
    return resources::LoadResString(kHeaderIds[section]);
}

}  // namespace overview

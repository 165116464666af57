#pragma once

// The rows the Notes overview shows: the index's rows that match the search,
// in the order of the column the user sorted by.

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

#include "hostapi/HostApi.h"
#include "overview/NotesIndex.h"

namespace overview {

class OverviewModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column {
        PageColumn,
        ShapeColumn,
        NotesColumn,
        Note1Column,
        Note2Column,
        Note3Column,
        ColumnCount
    };

    explicit OverviewModel(QObject* parent = nullptr);

    // The index the rows come from; it must outlive the model or be replaced.
    // Call Refresh after every change of the index.
    void SetIndex(const NotesIndex* index);
    void Refresh();
    // The search: rows whose notes hold `query`, with the find dialog's
    // flags (platform::TextSearchFlags). An empty query shows every row.
    void SetFilter(const QString& query, int flags);
    const QString& Query() const { return m_query; }

    // The shape of a shown row; null out of range.
    std::shared_ptr<hostapi::IShape> ShapeAt(int row) const;
    // The column of the first note of a shown row that holds the search's
    // text; -1 without a search or out of range.
    int FirstMatchingColumn(int row) const;
    // The shown row of a shape, or -1.
    int RowOfShape(const hostapi::IShape& shape) const;
    // How many rows the index holds, shown or not.
    int IndexedCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A note's first line is bold while the search found the text in that note.
    // Page sorts by page, then drawing order; the texts without regard to case.
    void sort(int column, Qt::SortOrder order) override;

  private:
    void Order();
    QString Text(const NoteRow& row, int column) const;

    const NotesIndex* m_index = nullptr;
    QString m_query;
    int m_flags = 0;
    int m_sortColumn = PageColumn;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<std::size_t> m_shown;  // rows of the index, in display order
};

}  // namespace overview

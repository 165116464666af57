#pragma once

// The widget of the Notes overview: a search box with the find dialog's
// Match case and whole-words options, the table of shapes with notes
// (sortable by every column), and a line that counts the rows shown. A
// click on a row (or Enter on it) asks for its shape; Down or Enter in the
// search box goes to the rows.

#include <QWidget>

#include <functional>
#include <memory>

#include "hostapi/HostApi.h"
#include "overview/OverviewModel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace overview {

class OverviewPane final : public QWidget {
    Q_OBJECT
  public:
    explicit OverviewPane(QWidget* parent = nullptr);

    // Shows the rows of `index`; call again after every change of the index.
    // The search, the sort order and the current shape stay as they were.
    void ShowIndex(const NotesIndex* index);
    // Called with the shape of the row the user chose.
    void SetChooseHandler(std::function<void(const std::shared_ptr<hostapi::IShape>&)> handler) {
        m_choose = std::move(handler);
    }
    // Makes the shape's row the current one (without choosing it); no row
    // is current when the shape has none.
    void MarkShape(const hostapi::IShape* shape);
    // Puts the keys into the search box, its text selected.
    void FocusSearch();

    QLineEdit* SearchBox() const { return m_search; }
    QCheckBox* MatchCaseBox() const { return m_matchCase; }
    QCheckBox* WholeWordsBox() const { return m_wholeWords; }
    QTableView* Table() const { return m_table; }
    QLabel* CountLabel() const { return m_count; }
    OverviewModel& Model() { return *m_model; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The keys go to the table, its first row current.
    void GoToRows();
    void ApplySearch();
    void UpdateCount();
    void Choose(const QModelIndex& index);

    QLineEdit* m_search;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWords;
    QTableView* m_table;
    QLabel* m_count;
    OverviewModel* m_model;
    std::function<void(const std::shared_ptr<hostapi::IShape>&)> m_choose;
    bool m_sized = false;  // the columns were fitted to the first rows
};

}  // namespace overview

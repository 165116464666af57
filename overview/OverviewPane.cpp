/*
 * Builds the search box, its options, the table and the count line, and tries to keep the table on
 * the same shape while its rows change. Edits of the search run through ApplySearch to the model's
 * filter, and a new index comes in through ShowIndex. Both can reset the model, which drops the
 * view's current row, so they take the shape first, hand it to MarkShape afterwards and then renew
 * the count. Clicks and activations go through Choose to the handler; marking a row does not call
 * it.
 */
#include "overview/OverviewPane.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/editor/TextSearch.h"
#include "resources/StringTable.h"

namespace overview {

namespace {

constexpr int kSearchPlaceholderId = 3202;
constexpr int kCountTextId = 3209;  // "%1 of %2 shapes with notes"
constexpr int kMatchCaseId = 1405;  // the find dialog's own captions
constexpr int kWholeWordsId = 1406;

}  // namespace

OverviewPane::OverviewPane(QWidget* parent)
    : QWidget(parent),
      m_search(new QLineEdit(this)),
      m_matchCase(new QCheckBox(resources::LoadResString(kMatchCaseId), this)),
      m_wholeWords(new QCheckBox(resources::LoadResString(kWholeWordsId), this)),
      m_table(new QTableView(this)),
      m_count(new QLabel(this)),
      m_model(new OverviewModel(this)) {
    setObjectName(QStringLiteral("NotesOverview"));
    m_search->setObjectName(QStringLiteral("OverviewSearch"));
    m_search->setPlaceholderText(resources::LoadResString(kSearchPlaceholderId));
    m_search->setClearButtonEnabled(true);
    m_table->setObjectName(QStringLiteral("OverviewTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Turning sorting on sorts at once by the header's present indicator; the explicit sort after
    // it settles on Page, ascending. Both need the model to be set already.
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(OverviewModel::PageColumn, Qt::AscendingOrder);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // With word wrap off a row shows a single line, so the font's height plus 6 pixels is enough.
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    auto* options = new QHBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_wholeWords);
    options->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_search);
    layout->addLayout(options);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_count);

    connect(m_search, &QLineEdit::textChanged, this, [this] { ApplySearch(); });
    connect(m_matchCase, &QCheckBox::toggled, this, [this] { ApplySearch(); });
    connect(m_wholeWords, &QCheckBox::toggled, this, [this] { ApplySearch(); });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& i) { Choose(i); });
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex& i) { Choose(i); });
    // Return or Down in the search box goes to the rows.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { GoToRows(); });
    // QLineEdit has no signal for the Down key, so its key presses are watched through an event
    // filter.
    m_search->installEventFilter(this);
    // No search has run yet, so the count line is filled here, with 0 and 0.
    UpdateCount();
}

bool OverviewPane::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes a plain Down. Other keys, and Down with a modifier such as Shift, go
    // on to the line edit.
    if (watched == m_search && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        GoToRows();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OverviewPane::GoToRows() {
    // With no rows shown the focus stays in the search box. Setting the current index emits
    // neither clicked nor activated, so the first row is not chosen yet.
    if (m_model->rowCount() > 0) {
        m_table->setFocus();
        m_table->setCurrentIndex(m_model->index(0, 0));
    }
}

void OverviewPane::ShowIndex(const NotesIndex* index) {
    const QModelIndex current = m_table->currentIndex();
    // Taken before SetIndex, whose reset clears the current index. The shared_ptr keeps the shape
    // alive until MarkShape, even if the new index no longer holds it.
    const std::shared_ptr<hostapi::IShape> shape = m_model->ShapeAt(current.row());
    m_model->SetIndex(index);
    // Columns are fitted once, at the first index that brings rows, so widths the user drags later
    // survive. An empty table would offer nothing but its headers to measure.
    if (!m_sized && m_model->rowCount() > 0) {
        // Page, shape and note digits as wide as their texts (the header
        // samples the first rows); the first lines share what is left.
        m_sized = true;
        m_table->horizontalHeader()->setResizeContentsPrecision(200);
        for (int c = OverviewModel::PageColumn; c <= OverviewModel::NotesColumn; ++c) {
            m_table->resizeColumnToContents(c);
        }
        for (int c = OverviewModel::Note1Column; c < OverviewModel::Note3Column; ++c) {
            m_table->resizeColumnToContents(c);
            m_table->setColumnWidth(c, std::min(m_table->columnWidth(c), 220));
        }
    }
    MarkShape(shape.get());
    UpdateCount();
}

void OverviewPane::MarkShape(const hostapi::IShape* shape) {
    const int row = shape != nullptr ? m_model->RowOfShape(*shape) : -1;
    if (row < 0) {
        // Drops the current index along with the selection, so ApplySearch then finds no current
        // row.
        m_table->selectionModel()->clear();
        return;
    }
    const QModelIndex at = m_model->index(row, 0);
    m_table->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->scrollTo(at);
}

void OverviewPane::FocusSearch() {
    m_search->setFocus(Qt::OtherFocusReason);
    m_search->selectAll();
}

void OverviewPane::ApplySearch() {
    int flags = 0;
    if (m_matchCase->isChecked()) {
        flags |= platform::TextSearchFlags::MatchCase;
    }
    if (m_wholeWords->isChecked()) {
        flags |= platform::TextSearchFlags::WholeWord;
    }
    // Remembered before SetFilter can reset the model. If the new search hides this shape,
    // MarkShape clears the mark, and widening the search later does not bring it back, because the
    // shape is read from the current row.
    const std::shared_ptr<hostapi::IShape> shape = m_model->ShapeAt(m_table->currentIndex().row());
    m_model->SetFilter(m_search->text(), flags);
    MarkShape(shape.get());
    // The note the text was found in comes into sight: with the pane narrow,
    // the later notes' columns are scrolled out.
    const int row = m_table->currentIndex().isValid() ? m_table->currentIndex().row() : 0;
    // Without a current row the first shown row stands in; it is scrolled to but not made current.
    // In an empty table row 0 is out of range and the column is -1. This must follow MarkShape,
    // whose own scroll goes to column 0.
    if (const int column = m_model->FirstMatchingColumn(row); column >= 0) {
        m_table->scrollTo(m_model->index(row, column));
    }
    UpdateCount();
}

void OverviewPane::UpdateCount() {
    m_count->setText(resources::LoadResString(kCountTextId)
                         .arg(m_model->rowCount())
                         .arg(m_model->IndexedCount()));
}

void OverviewPane::Choose(const QModelIndex& index) {
    if (!index.isValid() || !m_choose) {
        return;
    }
    // The shared_ptr held here keeps the shape alive during the handler, even if that handler
    // replaces the index.
    if (std::shared_ptr<hostapi::IShape> shape = m_model->ShapeAt(index.row())) {
        m_choose(shape);
    }
}

}  // namespace overview

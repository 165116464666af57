#include "platform/spell/SpellMarks.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <limits>

#include "base/RuntimeError.h"
#include "platform/editor/RichTextBox.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/spell/SpellChecker.h"
#include "platform/spell/SpellDictionary.h"
#include "platform/window/WindowRegistry.h"

namespace platform {

namespace {

// One slice of a pass: a few hundred paragraphs, short enough that a key
// pressed meanwhile is answered within a frame.
constexpr qint64 kSliceNs = 5'000'000;
// An edit's paragraphs are checked at once for this long; the rest of a large
// paste waits for the pass.
constexpr qint64 kEditNs = 8'000'000;

// The marks of one paragraph and the pass that made them, kept by the
// document with the paragraph (and dropped with it): the only user data the
// notes editor's paragraphs carry.
struct BlockMarks : QTextBlockUserData {
    int pass = 0;
    std::vector<WordSpan> words;
};

BlockMarks* MarksOf(const QTextBlock& block) {
    return static_cast<BlockMarks*>(block.userData());
}

bool SameWords(const std::vector<WordSpan>& a, const std::vector<WordSpan>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const WordSpan& x, const WordSpan& y) {
                          return x.start == y.start && x.length == y.length;
                      });
}

// A red wave under [x1, x2) of a line whose baseline is at y, as the
// platform's spell-check underline is drawn.
void DrawWave(QPainter& painter, qreal x1, qreal x2, qreal y) {
    constexpr qreal kHalfPeriod = 2.0;
    constexpr qreal kAmplitude = 1.0;
    QPainterPath wave(QPointF(x1, y));
    bool up = true;
    for (qreal x = x1 + kHalfPeriod; x < x2 + kHalfPeriod; x += kHalfPeriod, up = !up) {
        wave.lineTo(std::min(x, x2), y + (up ? -kAmplitude : kAmplitude));
    }
    painter.drawPath(wave);
}

// The first paragraph whose rectangle reaches below the height y of the
// document, found by halving among the paragraphs laid out (the editor lays
// the note out from its start, so those come first, and asking where any
// other one is would lay out all before it at once). A table's cells are
// in the order of its rows, so this is the first one, or close after it.
QTextBlock FirstBlockReaching(const QTextDocument& doc, qreal y) {
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    int low = 0;
    int high = doc.blockCount() - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const QTextBlock block = doc.findBlockByNumber(middle);
        if (block.layout() == nullptr || block.layout()->lineCount() == 0 ||
            layout->blockBoundingRect(block).bottom() >= y) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return doc.findBlockByNumber(low);
}

}  // namespace

void ReplaceKeepingFormat(QTextDocument* doc, int start, int length, const QString& text) {
    QTextCursor probe(doc);
    probe.setPosition(start + 1);
    const QTextCharFormat format = probe.charFormat();
    QTextCursor cursor(doc);
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
}

SpellMarks::SpellMarks(RichTextBox& editor)
    : QObject(&editor), m_editor(editor), m_edit(editor.Editor()) {
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] { RunSlice(kSliceNs); });
    Attach(editor.Document());
    connect(&editor, &RichTextBox::DocumentReplaced, this, [this] { Attach(m_editor.Document()); });
    connect(&SpellCheckActivity::Instance(), &SpellCheckActivity::RunningChanged, this,
            [this](bool) { Refresh(); });
    editor.Editor()->viewport()->installEventFilter(this);
    editor.SetPaintOverlay(
        [this](QPainter& painter, const QRect& exposed) { Paint(painter, exposed); });
}

SpellMarks::~SpellMarks() {
    // Gone with the editor when the editor goes first.
    if (m_edit != nullptr) {
        m_editor.SetPaintOverlay({});
    }
}

// A new document is marked by a pass that starts once the event loop runs,
// so that the note is shown first; a pass over the old one ends with it.
void SpellMarks::Attach(QTextDocument* doc) {
    disconnect(m_contentsConnection);
    m_doc = doc;
    m_contentsConnection =
        connect(doc, &QTextDocument::contentsChange, this, &SpellMarks::OnContentsChange);
    StartPass();
}

void SpellMarks::SetDictionaryFiles(const QString& mainDictionary,
                                    const QString& customDictionary) {
    try {
        m_dictionary = SpellDictionary::Shared(mainDictionary, customDictionary);
    } catch (const base::RuntimeError&) {
        m_dictionary.reset();
    }
    Refresh();
}

void SpellMarks::SetEnabled(bool enabled) {
    if (m_enabled != enabled) {
        m_enabled = enabled;
        Refresh();
    }
}

bool SpellMarks::Active() const {
    return m_marking;
}

// Checking resumes with a new pass, or stops and takes its marks away, at
// once. The old marks stay until their paragraph is checked again; the
// paragraphs on the screen are checked before this returns.
void SpellMarks::Refresh() {
    m_marking = m_enabled && m_dictionary != nullptr && !SpellCheckActivity::Instance().Running();
    if (!m_marking) {
        m_slices.stop();
        ClearMarks();
        return;
    }
    StartPass();
    RunSlice(kSliceNs);
}

void SpellMarks::StartPass() {
    m_pass = m_pass == std::numeric_limits<int>::max() ? 0 : m_pass + 1;
    m_next = 0;
    if (m_marking && m_doc != nullptr) {
        m_slices.start();
    } else {
        m_slices.stop();
    }
}

void SpellMarks::ClearMarks() {
    if (m_doc == nullptr) {
        return;
    }
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
        if (block.userData() != nullptr) {
            block.setUserData(nullptr);
        }
    }
    if (m_edit != nullptr) {
        m_edit->viewport()->update();
    }
}

// Checks one paragraph for this pass; true when its marks changed.
bool SpellMarks::MarkBlock(const QTextBlock& block) {
    const QString text = block.text();
    std::vector<WordSpan> words;
    for (const WordSpan& span : SpellDictionary::WordsToCheck(text)) {
        if (!m_dictionary->IsCorrect(text.mid(span.start, span.length))) {
            words.push_back(span);
        }
    }
    BlockMarks* marks = MarksOf(block);
    if (marks == nullptr) {
        marks = new BlockMarks;
        QTextBlock(block).setUserData(marks);
        marks->pass = m_pass;
        marks->words = std::move(words);
        return !marks->words.empty();
    }
    marks->pass = m_pass;
    if (SameWords(marks->words, words)) {
        return false;
    }
    marks->words = std::move(words);
    return true;
}

// The paragraphs from the top of the editor's viewport down to a screen
// below its bottom, so that what the user sees, and sees next on scrolling,
// is marked first.
void SpellMarks::CheckVisible(const QElapsedTimer& clock, qint64 budgetNs) {
    m_visibleFrom = 0;
    m_visibleTo = -1;
    if (m_edit == nullptr || m_edit->document() != m_doc || !m_edit->isVisible()) {
        return;
    }
    const QRect view = m_edit->viewport()->rect();
    const qreal bottom = m_edit->verticalScrollBar()->value() + 2.0 * view.height();
    QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    QTextBlock block = FirstBlockReaching(*m_doc, m_edit->verticalScrollBar()->value());
    m_visibleFrom = block.position();
    for (int n = 0; block.isValid() && n < 1000 && clock.nsecsElapsed() < budgetNs;
         block = block.next(), ++n) {
        const BlockMarks* marks = MarksOf(block);
        if (marks == nullptr || marks->pass != m_pass) {
            MarkBlock(block);
        }
        m_visibleTo = block.position() + block.length();
        // The editor lays the note out from its start, a part at a time: a
        // paragraph not laid out yet is below what is shown, and asking
        // where it is would lay out all before it at once.
        if (block.layout() == nullptr || block.layout()->lineCount() == 0 ||
            layout->blockBoundingRect(block).top() > bottom) {
            break;
        }
    }
}

// Every paragraph before m_next has been checked by this pass: the walk
// checks the paragraphs it meets in the order of the note, and an edit
// before it either checks its paragraphs at once or moves it back.
void SpellMarks::RunSlice(qint64 budgetNs) {
    if (!m_marking || m_doc == nullptr) {
        m_slices.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // The paragraphs on the screen, once for each place the view is
    // scrolled to; they are repainted when they got new marks.
    bool repaint = false;
    const int scrolled = m_edit != nullptr ? m_edit->verticalScrollBar()->value() : 0;
    if (m_visiblePass != m_pass || m_visibleScroll != scrolled) {
        CheckVisible(clock, budgetNs);
        m_visiblePass = m_pass;
        m_visibleScroll = scrolled;
        repaint = m_visibleTo >= m_visibleFrom;
    }
    QTextBlock block = m_doc->findBlock(m_next);
    while (block.isValid() && clock.nsecsElapsed() < budgetNs) {
        const BlockMarks* marks = MarksOf(block);
        if ((marks == nullptr || marks->pass != m_pass) && MarkBlock(block) &&
            block.position() < m_visibleTo && block.position() + block.length() > m_visibleFrom) {
            repaint = true;
        }
        block = block.next();
    }
    const bool finished = !block.isValid();
    m_next = finished ? m_doc->characterCount() : block.position();
    if (repaint && m_edit != nullptr) {
        m_edit->viewport()->update();
    }
    if (finished) {
        m_slices.stop();
        emit CheckingFinished();
    }
}

// The paragraphs an edit touches are checked again as it happens; a large
// paste is checked at once only as far as a slice goes, and the pass takes
// on the rest.
void SpellMarks::OnContentsChange(int position, int removed, int added) {
    if (!m_marking || m_doc == nullptr) {
        return;
    }
    if (m_next > position) {
        m_next = std::max(position, m_next + added - removed);
    }
    QElapsedTimer clock;
    clock.start();
    const int end = position + added;
    int firstLeft = -1;
    for (QTextBlock block = m_doc->findBlock(position); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (firstLeft < 0 && clock.nsecsElapsed() < kEditNs) {
            MarkBlock(block);
        } else {
            if (firstLeft < 0) {
                firstLeft = block.position();
            }
            if (BlockMarks* marks = MarksOf(block)) {
                marks->pass = m_pass - 1;
            }
        }
    }
    if (firstLeft >= 0) {
        m_next = std::min(m_next, firstLeft);
        m_slices.start();
    }
}

std::vector<std::pair<int, int>> SpellMarks::Marks() const {
    std::vector<std::pair<int, int>> marks;
    if (m_doc == nullptr) {
        return marks;
    }
    for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
        if (const BlockMarks* data = MarksOf(block)) {
            for (const WordSpan& word : data->words) {
                marks.emplace_back(block.position() + word.start, word.length);
            }
        }
    }
    return marks;
}

// The marks of the paragraphs in the part of the viewport being painted,
// under the glyphs of their words, line by line.
void SpellMarks::Paint(QPainter& painter, const QRect& exposed) const {
    if (!m_marking || m_doc == nullptr || m_edit == nullptr || m_edit->document() != m_doc) {
        return;
    }
    const QPointF scroll(m_edit->horizontalScrollBar()->value(),
                         m_edit->verticalScrollBar()->value());
    const QRectF area = QRectF(exposed).translated(scroll);
    QAbstractTextDocumentLayout* documentLayout = m_doc->documentLayout();
    QTextBlock block = FirstBlockReaching(*m_doc, area.top());
    // Cells of one table row start at the same height: a few paragraphs
    // before the one at the top may show beside it.
    for (int back = 0; back < 16 && block.previous().isValid(); ++back) {
        block = block.previous();
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::red, 1.0));
    painter.translate(-scroll);
    int below = 0;
    for (; block.isValid() && below < 16; block = block.next()) {
        if (block.layout() == nullptr || block.layout()->lineCount() == 0) {
            break;  // not laid out yet, so not shown
        }
        const QRectF rect = documentLayout->blockBoundingRect(block);
        if (rect.top() > area.bottom()) {
            ++below;
            continue;
        }
        below = 0;
        const BlockMarks* marks = MarksOf(block);
        const QTextLayout* layout = block.layout();
        if (marks == nullptr || marks->words.empty() || rect.bottom() < area.top() ||
            layout == nullptr) {
            continue;
        }
        // The lines are placed in the paragraph's own coordinates, whose
        // origin is the rectangle's corner in the document (inside its
        // table cell, if any).
        const QPointF origin = rect.topLeft();
        for (const WordSpan& word : marks->words) {
            const int to = word.start + word.length;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int from = std::max(word.start, line.textStart());
                const int until = std::min(to, line.textStart() + line.textLength());
                if (from >= until) {
                    continue;
                }
                const qreal x1 = line.cursorToX(from);
                const qreal x2 = line.cursorToX(until);
                const qreal baseline = line.y() + line.ascent() + std::max(1.0, line.descent() / 2);
                DrawWave(painter, origin.x() + std::min(x1, x2), origin.x() + std::max(x1, x2),
                         origin.y() + baseline);
            }
        }
    }
}

std::pair<int, int> SpellMarks::MarkedWordAt(int position) const {
    if (!Active()) {
        return {-1, 0};
    }
    const QTextBlock block = m_editor.Document()->findBlock(position);
    if (!block.isValid()) {
        return {-1, 0};
    }
    const QString text = block.text();
    const int offset = position - block.position();
    for (const WordSpan& span : SpellDictionary::WordsToCheck(text)) {
        if (offset >= span.start && offset <= span.start + span.length) {
            if (m_dictionary->IsCorrect(text.mid(span.start, span.length))) {
                return {-1, 0};
            }
            return {block.position() + span.start, span.length};
        }
    }
    return {-1, 0};
}

namespace {

// Whether a point of the editor's viewport lies on the glyphs of the text
// [start, start + length) of one paragraph: the nearest position to a point
// below the text or right of a line's end is no word under the pointer.
bool OnGlyphs(QTextEdit* edit, const QPoint& viewportPos, int start, int length) {
    const QTextBlock block = edit->document()->findBlock(start);
    const QTextLayout* layout = block.layout();
    if (!block.isValid() || layout == nullptr || length <= 0) {
        return false;
    }
    const QPointF inDocument = QPointF(viewportPos) + QPointF(edit->horizontalScrollBar()->value(),
                                                              edit->verticalScrollBar()->value());
    // The paragraph's own coordinates start at its rectangle's corner in the
    // document, inside its table cell if it has one.
    const QPointF at =
        inDocument - edit->document()->documentLayout()->blockBoundingRect(block).topLeft();
    const int from = start - block.position();
    const int to = from + length;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const int lineFrom = std::max(from, line.textStart());
        const int lineTo = std::min(to, line.textStart() + line.textLength());
        if (lineFrom >= lineTo || at.y() < line.y() || at.y() >= line.y() + line.height()) {
            continue;
        }
        const qreal x1 = line.cursorToX(lineFrom);
        const qreal x2 = line.cursorToX(lineTo);
        if (at.x() >= std::min(x1, x2) && at.x() < std::max(x1, x2)) {
            return true;
        }
    }
    return false;
}

}  // namespace

QMenu* SpellMarks::CreateContextMenu(const QPoint& viewportPos) {
    QTextEdit* edit = m_editor.Editor();
    QMenu* menu = m_editor.CreateStandardContextMenu(viewportPos);
    const int position = edit->cursorForPosition(viewportPos).position();
    const auto [start, length] = MarkedWordAt(position);
    if (start < 0 || !OnGlyphs(edit, viewportPos, start, length)) {
        return menu;
    }
    const QString word = m_editor.Document()->toPlainText().mid(start, length);
    QAction* first = menu->actions().value(0);
    QList<QAction*> added;
    const QStringList suggestions = m_dictionary->Suggest(word);
    for (int i = 0; i < suggestions.size() && i < 5; ++i) {
        auto* action = new QAction(suggestions[i], menu);
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        const QString replacement = suggestions[i];
        // Copies of the word's place: clang 14 cannot capture structured bindings.
        connect(action, &QAction::triggered, this, [this, at = start, count = length, replacement] {
            ReplaceKeepingFormat(m_editor.Document(), at, count, replacement);
        });
        added << action;
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction(tr("(no suggestions)"), menu);
        none->setEnabled(false);
        added << none;
    }
    auto* ignoreAll = new QAction(tr("Ignore All"), menu);
    connect(ignoreAll, &QAction::triggered, this, [this, word] {
        m_dictionary->IgnoreAll(word);
        Refresh();
    });
    auto* add = new QAction(tr("Add to Dictionary"), menu);
    connect(add, &QAction::triggered, this, [this, word] {
        try {
            m_dictionary->Add(word);
        } catch (const base::RuntimeError& e) {
            MessageBox().Show(QString::fromStdString(e.Description()), MsgBoxStyle::vbExclamation,
                              tr("Spelling"), HandleOf(m_editor.window()));
        }
        Refresh();
    });
    added << ignoreAll << add;
    for (QAction* action : added) {
        menu->insertAction(first, action);
    }
    menu->insertSeparator(first);
    return menu;
}

bool SpellMarks::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && Active()) {
        auto* contextEvent = static_cast<QContextMenuEvent*>(event);
        QMenu* menu = CreateContextMenu(contextEvent->pos());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(contextEvent->globalPos());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace platform

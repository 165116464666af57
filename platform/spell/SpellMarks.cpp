#include "platform/spell/SpellMarks.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

#include "base/RuntimeError.h"
#include "platform/editor/RichTextBox.h"
#include "platform/msgbox/MessageBoxService.h"
#include "platform/spell/SpellChecker.h"
#include "platform/spell/SpellDictionary.h"
#include "platform/window/WindowRegistry.h"

namespace platform {

class MarkHighlighter : public QSyntaxHighlighter {
  public:
    MarkHighlighter(RichTextBox& editor, QObject* parent)
        : QSyntaxHighlighter(parent), m_editor(editor) {
        m_mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        m_mark.setUnderlineColor(Qt::red);
    }

    void SetDictionary(SpellDictionary* dictionary) { m_dictionary = dictionary; }
    void SetMarking(bool marking) { m_marking = marking; }
    bool Marking() const { return m_marking && m_dictionary != nullptr; }

  protected:
    // The highlighter's deferred passes (the first one over a new document)
    // change only how the text looks.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::MetaCall) {
            bool handled = false;
            m_editor.ChangeLookOnly([&] { handled = QSyntaxHighlighter::event(e); });
            return handled;
        }
        return QSyntaxHighlighter::event(e);
    }

    void highlightBlock(const QString& text) override {
        if (!Marking()) {
            return;
        }
        for (const WordSpan& span : SpellDictionary::WordsToCheck(text)) {
            if (!m_dictionary->IsCorrect(text.mid(span.start, span.length))) {
                setFormat(span.start, span.length, m_mark);
            }
        }
    }

  private:
    QTextCharFormat m_mark;
    SpellDictionary* m_dictionary = nullptr;
    bool m_marking = true;
    RichTextBox& m_editor;
};

void ReplaceKeepingFormat(QTextDocument* doc, int start, int length, const QString& text) {
    QTextCursor probe(doc);
    probe.setPosition(start + 1);
    const QTextCharFormat format = probe.charFormat();
    QTextCursor cursor(doc);
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.insertText(text, format);
}

SpellMarks::SpellMarks(RichTextBox& editor) : QObject(&editor), m_editor(editor) {
    m_highlighter = new MarkHighlighter(editor, this);
    Attach(editor.Document());
    connect(&editor, &RichTextBox::DocumentReplaced, this, [this] { Attach(m_editor.Document()); });
    connect(&SpellCheckActivity::Instance(), &SpellCheckActivity::RunningChanged, this,
            [this](bool) { Refresh(); });
    editor.Editor()->viewport()->installEventFilter(this);
}

SpellMarks::~SpellMarks() = default;

// The first pass over a new document waits for the event loop, so that
// loading a note costs nothing more; typing is marked as it happens.
void SpellMarks::Attach(QTextDocument* doc) {
    m_highlighter->setDocument(doc);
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
    return m_highlighter->Marking();
}

void SpellMarks::Refresh() {
    m_highlighter->SetDictionary(m_dictionary.get());
    m_highlighter->SetMarking(m_enabled && !SpellCheckActivity::Instance().Running());
    // Checking resumes, or stops and takes its marks away, at once.
    m_editor.ChangeLookOnly([this] { m_highlighter->rehighlight(); });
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
    const QPointF at = inDocument - layout->position();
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

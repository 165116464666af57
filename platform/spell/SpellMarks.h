#pragma once

// Spelling marks as the user types: words of the note the dictionaries do not
// know get a red wavy underline. The marks are drawn over the editor's
// viewport after the text (RichTextBox::SetPaintOverlay) and kept beside the
// paragraphs they belong to, so they are never part of the note's content,
// its layout, its RTF or its undo history, and they never make it modified;
// marking a paragraph costs no layout.
//
// A new note, another dictionary, or marks turned back on start a pass over
// the whole note that runs in slices of a few milliseconds on the event loop,
// the paragraphs on the screen first: a large note shows at once and input is
// answered between slices. Paragraphs that change are checked again at once,
// as they are typed. The editor's context menu offers, for a marked word
// under the pointer, the suggestions, Ignore All and Add to Dictionary; a
// word the pass has not reached yet is checked when it is asked for.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <utility>
#include <vector>

#include "platform/PlatformExport.h"

class QElapsedTimer;
class QMenu;
class QPainter;
class QPoint;
class QRect;
class QTextBlock;
class QTextDocument;
class QTextEdit;

namespace platform {

class RichTextBox;
class SpellDictionary;

class JOTLET_PLATFORM_API SpellMarks : public QObject {
    Q_OBJECT
  public:
    explicit SpellMarks(RichTextBox& editor);
    ~SpellMarks() override;

    // The dictionaries to mark with. Files that cannot be loaded leave the
    // note unmarked (the spell check itself says which file is missing).
    void SetDictionaryFiles(const QString& mainDictionary, const QString& customDictionary);
    // Marks on or off (on at first).
    void SetEnabled(bool enabled);
    bool Enabled() const { return m_enabled; }
    // True when a loaded dictionary marks the text.
    bool Active() const;
    // True while a pass over the note has paragraphs left to check.
    bool Checking() const { return m_slices.isActive(); }

    // The word under a position of the text if it is marked: its start and
    // length, or start -1.
    std::pair<int, int> MarkedWordAt(int position) const;
    // Every mark of the note made so far: start and length, in the note's
    // order.
    std::vector<std::pair<int, int>> Marks() const;
    // The context menu for a point of the editor's viewport: the standard
    // menu, with the corrections first when a marked word is under it.
    QMenu* CreateContextMenu(const QPoint& viewportPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  signals:
    // A pass has checked every paragraph of the note.
    void CheckingFinished();

  private:
    void Attach(QTextDocument* doc);
    void Refresh();
    void StartPass();
    void RunSlice(qint64 budgetNs);
    void CheckVisible(const QElapsedTimer& clock, qint64 budgetNs);
    bool MarkBlock(const QTextBlock& block);
    void OnContentsChange(int position, int removed, int added);
    void ClearMarks();
    void Paint(QPainter& painter, const QRect& exposed) const;

    RichTextBox& m_editor;
    QPointer<QTextEdit> m_edit;
    QPointer<QTextDocument> m_doc;
    QMetaObject::Connection m_contentsConnection;
    std::shared_ptr<SpellDictionary> m_dictionary;
    QTimer m_slices;
    bool m_enabled = true;
    bool m_marking = false;
    // The pass's number, kept with the marks of each paragraph it has
    // checked: a paragraph without marks of this pass is still to check.
    int m_pass = 0;
    // Positions of the paragraphs a slice found on the screen.
    int m_visibleFrom = 0;
    int m_visibleTo = -1;
    // The pass and the scroll position of the last check of the screen.
    int m_visiblePass = -1;
    int m_visibleScroll = 0;
    // Where the walk through the note goes on, and whether the lap it is on
    // started at the note's start and has found every paragraph checked.
    int m_next = 0;
    bool m_cleanLap = false;
};

// Writes text over [start, start + length) of a document in the format of the
// first character it replaces, as typing over it would.
JOTLET_PLATFORM_API void ReplaceKeepingFormat(QTextDocument* doc, int start, int length,
                                              const QString& text);

}  // namespace platform

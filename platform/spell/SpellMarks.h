#pragma once

// Spelling marks as the user types: words of the note the dictionaries do not
// know get a red wavy underline. The marks are drawn over the text's layout
// only, so they are never part of the note's content or its RTF; only the
// paragraphs that change are checked again. The editor's context menu offers,
// for a marked word under the pointer, the suggestions, Ignore All and Add to
// Dictionary.

#include <QObject>
#include <QString>

#include <memory>

#include "platform/PlatformExport.h"

class QMenu;
class QPoint;
class QTextDocument;

namespace platform {

class RichTextBox;
class SpellDictionary;
class MarkHighlighter;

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

    // The word under a position of the text if it is marked: its start and
    // length, or start -1.
    std::pair<int, int> MarkedWordAt(int position) const;
    // The context menu for a point of the editor's viewport: the standard
    // menu, with the corrections first when a marked word is under it.
    QMenu* CreateContextMenu(const QPoint& viewportPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Attach(QTextDocument* doc);
    void Refresh();

    RichTextBox& m_editor;
    MarkHighlighter* m_highlighter = nullptr;
    std::shared_ptr<SpellDictionary> m_dictionary;
    bool m_enabled = true;
};

// Writes text over [start, start + length) of a document in the format of the
// first character it replaces, as typing over it would.
JOTLET_PLATFORM_API void ReplaceKeepingFormat(QTextDocument* doc, int start, int length,
                                              const QString& text);

}  // namespace platform

#pragma once

#include <QColor>
#include <QMarginsF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformExport.h"
#include "platform/editor/TextSearch.h"

class QImage;
class QMenu;
class QPainter;
class QPoint;
class QRect;
class QPrinter;
class QTextCharFormat;
class QTextDocument;
class QTextEdit;

namespace platform {

class NoteTextEdit;

// The notes editor: a rich-text box over a QTextEdit with the surface the
// notes window, find and replace, import and export, printing, pictures and
// the spell checker use.
//
// Positions are 0-based character positions in `Text`: one character per
// line break and per picture, the same numbers as QTextCursor positions.
// Failures are base::RuntimeError (380 for an invalid property value,
// 53/75 for files, 321/6 for a file that is no note, 481 for a picture that
// is not one).
//
// Notifications, both raised synchronously from inside the write that causes
// them, and by the user's own editing:
// - `Change`: after every change of the content, text or formatting: typing,
//   Cut, Paste, SetSelText, InsertImage, a Sel* format write on a non-empty
//   selection, and once for each SetText, SetTextRTF and LoadFile. A format
//   write at a bare caret changes no content and raises nothing.
// - `SelChange`: after every change of the selection or caret position:
//   SetSelStart, SetSelLength, a successful Find, and every edit that moves
//   the caret (SetSelText, Cut, Paste, SetText/SetTextRTF when the caret
//   was not already at 0). Raised only when anchor or caret actually move.
class JOTLET_PLATFORM_API RichTextBox : public QWidget {
    Q_OBJECT

  public:
    // `Find` flags, added together.
    static constexpr int FindWholeWord = TextSearchFlags::WholeWord;
    static constexpr int FindMatchCase = TextSearchFlags::MatchCase;
    // `SelAlignment` values.
    static constexpr int AlignLeft = 0;
    static constexpr int AlignRight = 1;
    static constexpr int AlignCenter = 2;
    // `SaveFile` types.
    static constexpr int FileRtf = 0;
    static constexpr int FileText = 1;
    // LoadFile's refusals: a file that is neither RTF nor text, and a file
    // larger than kMaxLoadFileBytes (a note is one cell of the drawing).
    static constexpr int kNotANoteFile = 321;
    static constexpr int kFileTooLarge = 6;
    static constexpr qint64 kMaxLoadFileBytes = qint64{16} * 1024 * 1024;

    explicit RichTextBox(QWidget* parent = nullptr);
    ~RichTextBox() override;

    // The plain text: paragraph ends and line breaks as "\n", a picture as
    // U+FFFC. Cached until the content changes.
    QString Text() const;
    // Replaces the whole content with unformatted text; "\r\n" and "\r"
    // count as one line break.
    void SetText(const QString& text);
    // Length of `Text` without building it.
    int TextLength() const;

    // Typing replaces the character after the caret instead of inserting:
    // the Insert key (without modifiers) switches it.
    bool OverwriteMode() const;
    void SetOverwriteMode(bool overwrite);

    // The whole note as RTF (ASCII, never empty: at least the header).
    std::string TextRTF() const;
    // Replaces the whole content. Text that does not start like RTF is shown
    // as plain text (UTF-8); damaged RTF shows what could be read.
    void SetTextRTF(std::string_view rtfOrText);
    // Adds another note after the content, as one edit the user can undo: a
    // new paragraph with `heading` in bold, then the note (RTF, or plain text
    // as SetTextRTF takes it) with its own formats. The caret goes to the
    // end. Change is raised as for typing.
    void AppendRTF(const QString& heading, std::string_view rtfOrText);
    // Empty unless the last SetTextRTF or LoadFile could not show all the
    // text of the note (it nests deeper than the reader can hold): then what
    // is missing, for the user. The content shown is then not the stored note,
    // and saving it would lose the rest. SetText clears it.
    const QString& LoadProblem() const;

    int SelStart() const;
    // Collapses the selection to a caret; past the end puts it at the end.
    // Negative: error 380.
    void SetSelStart(int start);
    int SelLength() const;
    // Selects from SelStart on, up to the end of the text. Negative: 380.
    void SetSelLength(int length);
    // The selection as plain text, line breaks as "\n".
    QString SelText() const;
    // Replaces the selection with plain text in the format of the selection's
    // first character (at a bare caret: inserts it in the caret's format);
    // the caret ends after the inserted text.
    void SetSelText(const QString& text);

    // Three-valued selection formats: empty when the selection mixes values;
    // with an empty selection, the format the next typed character takes.
    std::optional<bool> SelBold() const;
    void SetSelBold(bool bold);
    std::optional<bool> SelItalic() const;
    void SetSelItalic(bool italic);
    std::optional<bool> SelUnderline() const;
    void SetSelUnderline(bool underline);
    std::optional<bool> SelStrikeThru() const;
    void SetSelStrikeThru(bool strikeThru);
    // AlignLeft, AlignRight or AlignCenter of the paragraphs the selection
    // touches; empty when they differ or one is justified.
    std::optional<int> SelAlignment() const;
    // Other values than the three: error 380.
    void SetSelAlignment(int alignment);
    std::optional<QString> SelFontName() const;
    // An empty name: error 380.
    void SetSelFontName(const QString& name);
    std::optional<float> SelFontSize() const;
    // Sizes outside (0, 1638] points: error 380.
    void SetSelFontSize(float points);
    // Text without a colour of its own counts as the editor's text colour.
    std::optional<QColor> SelColor() const;
    void SetSelColor(const QColor& color);

    // The first occurrence of pattern lying wholly in [start, end) of
    // `Text` (end < 0: to the end of the text), with FindWholeWord and
    // FindMatchCase, as FindInText (TextSearch.h) compares: case folded for
    // all of Unicode, whole words of any script. On success selects it and
    // returns its position; otherwise returns -1 and leaves the selection.
    // An empty pattern finds nothing.
    int Find(const QString& pattern, int start = 0, int end = -1, int flags = 0);
    // Every occurrence Find finds from `start` on when each search starts
    // just after the one before: left to right, never overlapping. Changes
    // nothing.
    std::vector<int> FindAll(const QString& pattern, int start = 0, int flags = 0) const;
    // Replaces the `length` characters at each of `starts` (ascending, not
    // overlapping, positions of the current text) with plain text, each in
    // the format of its first replaced character, as one undo step and one
    // Change. The caret and the selection move with the text as they do for
    // any edit; the view is not scrolled (a caret sent to the last
    // replacement would lay the whole note out at once). With no starts
    // nothing changes.
    void ReplaceAt(const std::vector<int>& starts, int length, const QString& text);

    // Replaces the content with a file: RTF when it starts like RTF, else
    // text (UTF-8 or UTF-16 with a byte-order mark, UTF-8 when valid,
    // otherwise cp1252). Unreadable file: error 53 or 75; a file with NUL
    // bytes outside UTF-16 text, or one that is not a regular file:
    // kNotANoteFile; one above kMaxLoadFileBytes: kFileTooLarge. The content
    // stays as it was on every failure.
    void LoadFile(const QString& path);
    // Writes FileRtf (TextRTF) or FileText (Text, UTF-8) atomically: a failed
    // save leaves an existing file as it was. Error 75 on I/O failure, 380 on
    // another type.
    void SaveFile(const QString& path, int fileType = FileRtf) const;

    // A disabled editor takes no input; programmatic writes still work.
    bool Enabled() const;
    void SetEnabled(bool enabled);

    // Clipboard commands, through the platform clipboard service. Copies
    // carry RTF with the pictures' data; Paste takes RTF, HTML, text or an
    // image.
    void Cut();
    void Copy();
    void Paste();
    // Inserts the picture at the caret, replacing the selection. A null
    // image: error 481.
    void InsertImage(const QImage& image);
    void SetFocus();

    // Prints the whole note `copies` times (each copy from a new page),
    // laid out page by page at the printer's resolution inside the given
    // margins (twips, measured from the sheet's edge), as one print job.
    // Returns the number of pages of one copy (at least 1). A printer that
    // cannot start: error 482.
    int Print(QPrinter& printer, const QMarginsF& marginsTwips, int copies = 1) const;

    // The document shown (owned by the editor; replaced by SetText,
    // SetTextRTF and LoadFile) and the inner editor widget, for the window's
    // key filter and layout.
    QTextDocument* Document() const;
    QTextEdit* Editor() const;

    // The editor's own context menu (undo, redo, the clipboard, select all)
    // for a point of the editor's viewport; the caller owns it. Where the
    // undo and redo keys are taken before the editor sees them,
    // SetUndoKeysInMenu(false) leaves their keys out of the menu (the
    // entries still work).
    QMenu* CreateStandardContextMenu(const QPoint& viewportPos) const;
    void SetUndoKeysInMenu(bool shown);

    // Draws over the text after the editor has painted its viewport: the
    // painter is the viewport's, the rectangle the part being painted, in
    // viewport coordinates. Marks drawn so are no part of the document, its
    // layout or its undo history. An empty function draws nothing.
    void SetPaintOverlay(std::function<void(QPainter&, const QRect&)> overlay);

    // Runs a change of how the text looks that is no change of the note
    // (marks drawn over the text's layout): it raises no Change.
    template <typename F>
    void ChangeLookOnly(F&& change) {
        const bool was = m_lookOnly;
        m_lookOnly = true;
        try {
            change();
        } catch (...) {
            m_lookOnly = was;
            throw;
        }
        m_lookOnly = was;
    }

  signals:
    void Change();
    void SelChange();
    // The editor shows a new document (SetText, SetTextRTF, LoadFile), for
    // views that attach to the document, such as the spelling marks.
    void DocumentReplaced();

  private:
    void ReplaceDocument(QTextDocument* doc);
    QTextDocument* NewDocument();
    void OnContentsChanged();
    // Keeps the plain and folded text up to date across a small edit, so
    // that a find after each replacement does not read the whole note again.
    void OnContentsChange(int position, int charsRemoved, int charsAdded);
    void OnCursorMaybeMoved();
    template <typename T, typename Getter>
    std::optional<T> UniformCharFormat(Getter getter) const;
    void MergeCharFormat(const QTextCharFormat& format);
    QString FoldedText() const;

    NoteTextEdit* m_edit = nullptr;
    QTextDocument* m_doc = nullptr;
    bool m_quiet = false;
    bool m_lookOnly = false;
    int m_lastAnchor = 0;
    int m_lastPosition = 0;
    QString m_loadProblem;
    mutable QString m_plainText;
    mutable bool m_plainTextValid = false;
    // Text() with its case folded, for searches that ignore case.
    mutable QString m_foldedText;
    mutable bool m_foldedTextValid = false;
    // A contentsChange came before the next contentsChanged (and kept the
    // texts right or dropped them).
    bool m_changeSeen = false;
};

}  // namespace platform

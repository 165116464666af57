#pragma once

#include <QPointer>
#include <QString>

#include <vector>

#include "platform/editor/RichTextBox.h"

namespace find {

// The editor operations find and replace works through, so that the search
// runs on the notes editor and on any other text buffer alike. Positions are
// 0-based character positions in the buffer's plain text.
class IFindTarget {
  public:
    virtual ~IFindTarget() = default;

    virtual int TextLength() const = 0;
    virtual int SelStart() const = 0;
    // Collapses the selection to a caret; a position past the end puts the
    // caret at the end.
    virtual void SetSelStart(int start) = 0;
    virtual int SelLength() const = 0;
    // Selects from SelStart on, at most up to the end of the text.
    virtual void SetSelLength(int length) = 0;
    virtual QString SelText() const = 0;
    // Replaces the selection (or inserts at the caret) with plain text; the
    // caret ends after it.
    virtual void ReplaceSelection(const QString& text) = 0;
    // The first occurrence lying wholly in [start, end) (end < 0: to the end
    // of the text); flags 2 (whole words) and 4 (match case) added. Selects it
    // and returns its position, or returns -1 and leaves the selection. An
    // empty pattern finds nothing.
    virtual int Find(const QString& pattern, int start, int end, int flags) = 0;
    // Every occurrence that Find finds from position 0 when each search
    // begins just after the one before; changes nothing.
    virtual std::vector<int> FindAll(const QString& pattern, int flags) const = 0;
    // Replaces `length` characters at each of `starts` (ascending, not
    // overlapping) as one step of the buffer's undo. Where the caret ends is
    // the buffer's matter.
    virtual void ReplaceAt(const std::vector<int>& starts, int length, const QString& text) = 0;
};

// The notes editor as a find target. The editor may go away while the target
// lives (the process-wide replace dialog outlives a notes window): every
// operation then fails with run-time error 91.
class RichTextBoxFindTarget final : public IFindTarget {
  public:
    explicit RichTextBoxFindTarget(platform::RichTextBox& editor);

    platform::RichTextBox* Editor() const { return m_editor.data(); }

    int TextLength() const override;
    int SelStart() const override;
    void SetSelStart(int start) override;
    int SelLength() const override;
    void SetSelLength(int length) override;
    QString SelText() const override;
    void ReplaceSelection(const QString& text) override;
    int Find(const QString& pattern, int start, int end, int flags) override;
    std::vector<int> FindAll(const QString& pattern, int flags) const override;
    void ReplaceAt(const std::vector<int>& starts, int length, const QString& text) override;

  private:
    platform::RichTextBox& Require() const;

    QPointer<platform::RichTextBox> m_editor;
};

}  // namespace find

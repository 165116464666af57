#pragma once

// A plain text buffer with the editor operations find and replace uses, as
// the editor documents them, to run the search on something that is not the
// notes editor. It also counts the positions it was asked for that lie past
// the end of its text (which it clamps, as the editor does).

#include <QString>

#include <algorithm>
#include <vector>

#include "find/FindTarget.h"
#include "platform/editor/TextSearch.h"

namespace findtest {

class PlainTextBuffer final : public find::IFindTarget {
  public:
    explicit PlainTextBuffer(QString text = {}) : m_text(std::move(text)) {}

    const QString& Text() const { return m_text; }
    // Replaces the whole text, the caret at 0.
    void SetText(QString text) {
        m_text = std::move(text);
        m_start = m_length = 0;
    }
    int PositionsPastTheEnd() const { return m_pastTheEnd; }

    int TextLength() const override { return static_cast<int>(m_text.size()); }
    int SelStart() const override { return m_start; }
    void SetSelStart(int start) override {
        m_start = Clamp(start);
        m_length = 0;
    }
    int SelLength() const override { return m_length; }
    void SetSelLength(int length) override {
        m_length = std::min(length, TextLength() - m_start);
        if (m_start + length > TextLength()) {
            ++m_pastTheEnd;
        }
    }
    QString SelText() const override { return m_text.mid(m_start, m_length); }
    void ReplaceSelection(const QString& text) override {
        m_text.replace(m_start, m_length, text);
        m_start += static_cast<int>(text.size());
        m_length = 0;
    }
    int Find(const QString& pattern, int start, int end, int flags) override {
        if (start > TextLength() || end > TextLength()) {
            ++m_pastTheEnd;
        }
        const qsizetype at = platform::FindInText(m_text, QString(), pattern, start, end, flags);
        if (at >= 0) {
            m_start = static_cast<int>(at);
            m_length = static_cast<int>(pattern.size());
        }
        return static_cast<int>(at);
    }
    std::vector<int> FindAll(const QString& pattern, int flags) const override {
        std::vector<int> found;
        for (qsizetype at : platform::FindAllInText(m_text, QString(), pattern, 0, flags)) {
            found.push_back(static_cast<int>(at));
        }
        return found;
    }
    void ReplaceAt(const std::vector<int>& starts, int length, const QString& text) override {
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            m_text.replace(*it, length, text);
        }
        m_start = m_length = 0;
    }

  private:
    int Clamp(int position) {
        if (position > TextLength()) {
            ++m_pastTheEnd;
            return TextLength();
        }
        return position;
    }

    QString m_text;
    int m_start = 0;
    int m_length = 0;
    int m_pastTheEnd = 0;
};

}  // namespace findtest

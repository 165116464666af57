/*
 * Steps through the editor's text one unknown word at a time and applies the answer given for it.
 * Next() rereads the text, passes over words that start before m_resume, and stops with m_word and
 * m_start set. An answer moves m_resume past that word; calling Next() again without one finds the
 * same word. While m_start is -1 the answers do nothing.
 */
#include "platform/spell/SpellSession.h"

#include <QTextCursor>
#include <QTextDocument>

#include "platform/editor/RichTextBox.h"
#include "platform/spell/SpellDictionary.h"
#include "platform/spell/SpellMarks.h"

namespace platform {

SpellSession::SpellSession(RichTextBox& editor, std::shared_ptr<SpellDictionary> dictionary)
    : m_editor(editor), m_dictionary(std::move(dictionary)) {}

bool SpellSession::Next() {
    m_word.clear();
    m_start = -1;
    for (;;) {
        const QString text = m_editor.Text();
        bool changed = false;
        for (const WordSpan& span : SpellDictionary::WordsToCheck(text)) {
            if (span.start < m_resume) {
                continue;
            }
            const QString word = text.mid(span.start, span.length);
            // Looked up before the dictionary is asked, so a remembered replacement is applied
            // even to a word the dictionary accepts.
            const auto change = m_changeAll.constFind(word);
            if (change != m_changeAll.constEnd()) {
                Replace(span.start, span.length, change.value());
                // Going on behind the new text keeps a replacement that is itself a key of
                // m_changeAll from being changed again without end.
                m_resume = span.start + static_cast<int>(change.value().size());
                changed = true;
                break;  // positions after it have moved: read the text again
            }
            if (m_dictionary->IsCorrect(word)) {
                continue;
            }
            m_word = word;
            m_start = span.start;
            m_editor.SetSelStart(span.start);
            m_editor.SetSelLength(span.length);
            return true;
        }
        if (!changed) {
            m_resume = static_cast<int>(text.size());
            return false;
        }
    }
}

QString SpellSession::Sentence() const {
    if (m_start < 0) {
        return {};
    }
    const QString text = m_editor.Text();
    auto isEnd = [](QChar c) {
        return c == u'.' || c == u'!' || c == u'?' || c == u'\n' || c == QChar(0xFFFC);
    };
    int from = m_start;
    // The end mark before the sentence stays out, but a space after it stays in: in "Hi. Teh cat!"
    // with the word at 4, the result is " Teh cat!".
    while (from > 0 && !isEnd(text[from - 1])) {
        --from;
    }
    int to = m_start + static_cast<int>(m_word.size());
    while (to < text.size() && !isEnd(text[to])) {
        ++to;
    }
    if (to < text.size() && text[to] != u'\n') {
        ++to;
    }
    return text.mid(from, to - from);
}

int SpellSession::WordOffsetInSentence() const {
    if (m_start < 0) {
        return -1;
    }
    const QString text = m_editor.Text();
    // Has to stop at the same characters as Sentence(), or the offset would not fit the string
    // returned there.
    int from = m_start;
    while (from > 0 && text[from - 1] != u'.' && text[from - 1] != u'!' && text[from - 1] != u'?' &&
           text[from - 1] != u'\n' && text[from - 1] != QChar(0xFFFC)) {
        --from;
    }
    return m_start - from;
}

QStringList SpellSession::Suggestions() const {
    return m_word.isEmpty() ? QStringList() : m_dictionary->Suggest(m_word);
}

void SpellSession::SetDictionary(std::shared_ptr<SpellDictionary> dictionary) {
    m_dictionary = std::move(dictionary);
    if (m_start >= 0) {
        // Back to the word's start, so that the new dictionary judges this word too.
        m_resume = m_start;
    }
}

void SpellSession::Ignore() {
    if (m_start >= 0) {
        m_resume = m_start + static_cast<int>(m_word.size());
    }
}

void SpellSession::IgnoreAll() {
    if (m_start >= 0) {
        m_dictionary->IgnoreAll(m_word);
        Ignore();
    }
}

void SpellSession::AddToDictionary() {
    if (m_start >= 0) {
        const QString word = m_word;
        // Moves on before Add(), which can throw: the session is then already past the word.
        Ignore();
        m_dictionary->Add(word);
    }
}

void SpellSession::Change(const QString& replacement) {
    if (m_start < 0) {
        return;
    }
    Replace(m_start, static_cast<int>(m_word.size()), replacement);
    m_resume = m_start + static_cast<int>(replacement.size());
}

void SpellSession::ChangeAll(const QString& replacement) {
    if (m_start < 0) {
        return;
    }
    // Every occurrence of the word in the note, earlier ones too, changed from
    // the last to the first so that the positions still to change stay put.
    const QString text = m_editor.Text();
    const std::vector<WordSpan> spans = SpellDictionary::WordsToCheck(text);
    const int wordLength = static_cast<int>(m_word.size());
    const int delta = static_cast<int>(replacement.size()) - wordLength;
    int before = 0;
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        if (it->length == wordLength && QStringView(text).mid(it->start, it->length) == m_word) {
            Replace(it->start, it->length, replacement);
            if (it->start < m_start) {
                ++before;
            }
        }
    }
    m_changeAll.insert(m_word, replacement);
    // Each earlier occurrence shifted the word by delta. With "teh" at 20 changed to "them" and
    // two occurrences before it, this is 20 + 2 * 1 + 4 = 26.
    m_resume = m_start + before * delta + static_cast<int>(replacement.size());
    // The loop's last Replace() left the caret at the earliest occurrence.
    m_editor.SetSelStart(m_resume);
}

void SpellSession::Replace(int start, int length, const QString& replacement) {
    ReplaceKeepingFormat(m_editor.Document(), start, length, replacement);
    m_editor.SetSelStart(start + static_cast<int>(replacement.size()));
}

}  // namespace platform

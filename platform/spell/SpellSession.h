#pragma once

// One spell check of a note: walks the editor's text from its start, stops at
// each word the dictionaries do not know (selecting it in the editor), and
// carries out the user's answer. The correction dialog is a view over it.

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "platform/PlatformExport.h"

namespace platform {

class RichTextBox;
class SpellDictionary;

class JOTLET_PLATFORM_API SpellSession {
  public:
    SpellSession(RichTextBox& editor, std::shared_ptr<SpellDictionary> dictionary);

    // Moves to the next unknown word and selects it; false when the end of
    // the note is reached. Words the user chose to change everywhere are
    // changed on the way.
    bool Next();

    // The word stopped at, its position, and the sentence around it.
    const QString& Word() const { return m_word; }
    int WordStart() const { return m_start; }
    QString Sentence() const;
    int WordOffsetInSentence() const;
    QStringList Suggestions() const;

    // Answers for the word stopped at; each leaves the session after it, so
    // Next() goes on from there.
    void Ignore();
    void IgnoreAll();
    void Change(const QString& replacement);
    void ChangeAll(const QString& replacement);
    void AddToDictionary();

    SpellDictionary& Dictionary() { return *m_dictionary; }
    // Checks on with another dictionary (another language), from the word
    // stopped at.
    void SetDictionary(std::shared_ptr<SpellDictionary> dictionary);

  private:
    void Replace(int start, int length, const QString& replacement);

    RichTextBox& m_editor;
    std::shared_ptr<SpellDictionary> m_dictionary;
    QHash<QString, QString> m_changeAll;
    QString m_word;
    int m_start = -1;
    int m_resume = 0;
};

}  // namespace platform

#pragma once

// The words a note is checked against: a hunspell dictionary named by the
// main dictionary file, the words of the custom dictionary beside it, the
// words the user has added (kept in the user's own custom dictionary, since
// the program's folder is not writable once installed) and the words ignored
// for the rest of the session.
//
// The main dictionary file is a UTF-8 text whose first line that is neither
// empty nor a comment ("#") names a hunspell dictionary: a language such as
// "en_US", looked up in the system's hunspell folders, or a path to its .dic
// file (the .aff beside it). A custom dictionary is a word list, one word a
// line, UTF-8.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/PlatformExport.h"

class Hunspell;

namespace platform {

// A word of a text to check: its position and length in UTF-16 units.
struct WordSpan {
    int start = 0;
    int length = 0;
};

class JOTLET_PLATFORM_API SpellDictionary {
  public:
    // Loads the dictionaries; throws base::RuntimeError naming the file that
    // is missing or unreadable.
    SpellDictionary(const QString& mainDictionaryFile, const QString& customDictionaryFile);
    ~SpellDictionary();
    SpellDictionary(const SpellDictionary&) = delete;
    SpellDictionary& operator=(const SpellDictionary&) = delete;

    // True for a word the dictionaries know, the user added or ignored.
    bool IsCorrect(const QString& word) const;
    // Replacements hunspell offers, best first.
    QStringList Suggest(const QString& word) const;
    // Ignored until the program ends.
    void IgnoreAll(const QString& word);
    // Known from now on, and kept in the user's custom dictionary (written
    // atomically; created with the first word). Throws base::RuntimeError when
    // the file cannot be written; the word is still known for the session.
    void Add(const QString& word);

    // The language hunspell reads (the dictionary's own name, "en_US").
    const QString& Language() const { return m_language; }

    // The dictionaries shared by the spell check and the marks, one per pair of
    // files, so that a word added or ignored in one is known to the other.
    static std::shared_ptr<SpellDictionary> Shared(const QString& mainDictionaryFile,
                                                   const QString& customDictionaryFile);
    // Another installed language with the same custom and user words.
    static std::shared_ptr<SpellDictionary> ForLanguage(const QString& language,
                                                        const QString& customDictionaryFile);
    // The user's own custom dictionary: tarnCust.DCT in the program's data
    // folder of this user.
    static QString UserDictionaryPath();
    // Languages of the hunspell dictionaries installed on this machine.
    static QStringList InstalledLanguages();

    // The words of a text worth checking: runs of letters (with inner
    // apostrophes), leaving out words with digits, words in capitals, and web
    // and e-mail addresses.
    static std::vector<WordSpan> WordsToCheck(const QString& text);

  private:
    struct LanguageTag {};
    SpellDictionary(LanguageTag, const QString& language, const QString& customDictionaryFile);
    void Load(const QString& dicPath, const QString& customDictionaryFile);
    void ReadWordList(const QString& path, bool mustExist);

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_language;
    QSet<QString> m_extraWords;
    QSet<QString> m_ignored;
    mutable QHash<QString, bool> m_known;
};

}  // namespace platform

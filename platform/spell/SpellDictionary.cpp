/*
 * Decides which words of a text are misspelt and what could replace them. Construction resolves a
 * dictionary name to a .dic and .aff pair, opens it with hunspell and merges the plain word lists
 * into one set. A lookup asks that set and the ignored words first, then a cache of earlier
 * verdicts, and hunspell last. Adding a word updates the set and rewrites the user's list on disk.
 * The text splitter is independent of any dictionary and yields the spans a caller can then look
 * up.
 */
#include "platform/spell/SpellDictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <hunspell/hunspell.hxx>

#include <map>
#include <utility>

#include "base/RuntimeError.h"

namespace platform {

namespace {

constexpr int kFileNotFound = 53;
constexpr int kPathFileAccessError = 75;

// The order matters: the first folder that holds a dictionary wins, and the first folder also
// supplies the path reported when none does.
const char* const kHunspellFolders[] = {"/usr/share/hunspell", "/usr/share/myspell",
                                        "/usr/share/myspell/dicts"};

QString FirstEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw base::RuntimeError(kFileNotFound, ("The main spelling dictionary " +
                                                 QDir::toNativeSeparators(path) + " was not found.")
                                                    .toStdString());
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        // Trimming also removes the carriage return of Windows line ends: "#
        // English\r\n\r\nen_US\r\n" gives "en_US".
        line = line.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#')) {
            return line;
        }
    }
    // An empty result means the file was read but holds only blank lines and comments; the
    // constructor turns that into an error of its own.
    return {};
}

// The .dic file a main dictionary file names.
QString ResolveDictionary(const QString& mainFile, const QString& entry) {
    // A path is taken relative to the main file's folder, not the current one: "dicts/en_US.dic"
    // named in /opt/notes/main.txt gives /opt/notes/dicts/en_US.dic. An absolute path stays as it
    // is.
    if (entry.endsWith(QLatin1String(".dic")) || entry.contains(u'/')) {
        return QFileInfo(QFileInfo(mainFile).dir(), entry).absoluteFilePath();
    }
    for (const char* folder : kHunspellFolders) {
        const QString dic = QDir(QString::fromLatin1(folder)).filePath(entry + ".dic");
        if (QFileInfo::exists(dic)) {
            return dic;
        }
    }
    // Nothing was found, but a path is still returned so that Load can name the missing file in
    // its error.
    return QDir(QString::fromLatin1(kHunspellFolders[0])).filePath(entry + ".dic");
}

bool IsApostrophe(QChar c) {
    return c == u'\'' || c == QChar(0x2019);
}

// Digits and underscores count as word characters so that "item_2" stays one run, which
// WordsToCheck then drops whole instead of checking "item". Marks keep a combining accent with its
// letter.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

}  // namespace

SpellDictionary::SpellDictionary(const QString& mainDictionaryFile,
                                 const QString& customDictionaryFile) {
    const QString entry = FirstEntry(mainDictionaryFile);
    if (entry.isEmpty()) {
        throw base::RuntimeError(
            kPathFileAccessError,
            ("The main spelling dictionary " + QDir::toNativeSeparators(mainDictionaryFile) +
             " names no dictionary.")
                .toStdString());
    }
    Load(ResolveDictionary(mainDictionaryFile, entry), customDictionaryFile);
}

// The tag tells this constructor apart from the public one, which also takes two strings. The
// empty main file is harmless for a plain language name, as that is looked up in the system
// folders only.
SpellDictionary::SpellDictionary(LanguageTag, const QString& language,
                                 const QString& customDictionaryFile) {
    Load(ResolveDictionary(QString(), language), customDictionaryFile);
}

void SpellDictionary::Load(const QString& dic, const QString& customDictionaryFile) {
    // Cuts the four characters of ".dic", so the path has to end in that suffix: en_US.dic is
    // paired with en_US.aff beside it.
    const QString aff = dic.left(dic.size() - 4) + ".aff";
    // Both files are tested up front because hunspell's constructor does not throw for a file it
    // cannot open.
    for (const QString& part : {aff, dic}) {
        if (!QFileInfo(part).isReadable()) {
            throw base::RuntimeError(
                kFileNotFound,
                ("The spelling dictionary " + QDir::toNativeSeparators(part) + " was not found.")
                    .toStdString());
        }
    }
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                            QFile::encodeName(dic).constData());
    m_language = QFileInfo(dic).completeBaseName();
    // Both word lists are optional: a file that cannot be opened is passed over. The user's list
    // does not exist until a first word has been added.
    if (!customDictionaryFile.isEmpty()) {
        ReadWordList(customDictionaryFile, false);
    }
    ReadWordList(UserDictionaryPath(), false);
}

// Defined here because the header only declares Hunspell, and unique_ptr needs the complete type
// to delete it.
SpellDictionary::~SpellDictionary() = default;

void SpellDictionary::ReadWordList(const QString& path, bool mustExist) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (mustExist) {
            throw base::RuntimeError(
                kFileNotFound,
                ("The custom dictionary " + QDir::toNativeSeparators(path) + " was not found.")
                    .toStdString());
        }
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        const QString word = line.trimmed();
        if (!word.isEmpty()) {
            // Words from both lists land in one set, so duplicates collapse and their source is no
            // longer known. Matching is exact, including case.
            m_extraWords.insert(word);
        }
    }
}

namespace {

// Hunspell compares bytes in the dictionary's own encoding. With a Latin-1 dictionary "é" has to
// be passed as one byte, not as the two of UTF-8. An encoding Qt does not know falls back to
// UTF-8.
std::string Encode(const Hunspell& hunspell, const QString& word) {
    const std::string& encoding = const_cast<Hunspell&>(hunspell).get_dict_encoding();
    if (encoding == "UTF-8" || encoding == "utf-8" || encoding.empty()) {
        return word.toStdString();
    }
    QStringEncoder encoder(encoding.c_str());
    if (!encoder.isValid()) {
        return word.toStdString();
    }
    const QByteArray bytes = encoder.encode(word);
    return std::string(bytes.constData(), bytes.size());
}

// The reverse of Encode, with the same fallback, so that suggestions come back as readable text.
QString Decode(const Hunspell& hunspell, const std::string& text) {
    const std::string& encoding = const_cast<Hunspell&>(hunspell).get_dict_encoding();
    if (encoding == "UTF-8" || encoding == "utf-8" || encoding.empty()) {
        return QString::fromStdString(text);
    }
    QStringDecoder decoder(encoding.c_str());
    if (!decoder.isValid()) {
        return QString::fromStdString(text);
    }
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

bool SpellDictionary::IsCorrect(const QString& word) const {
    // Asked before the cache, so a word added or ignored after it was found wrong is accepted at
    // once, without clearing its old verdict.
    if (m_extraWords.contains(word) || m_ignored.contains(word)) {
        return true;
    }
    const auto known = m_known.constFind(word);
    if (known != m_known.constEnd()) {
        return known.value();
    }
    bool correct = m_hunspell->spell(Encode(*m_hunspell, word));
    if (!correct && word.contains(QChar(0x2019))) {
        // Typographic apostrophes are spelt with the dictionary's plain one.
        QString plain = word;
        plain.replace(QChar(0x2019), u'\'');
        correct = m_hunspell->spell(Encode(*m_hunspell, plain));
    }
    // Stored under the spelling that was asked for, so the second try for a typographic apostrophe
    // is not repeated. Only hunspell's verdict is cached, and it stays valid because its word list
    // is not changed after loading.
    m_known.insert(word, correct);
    return correct;
}

QStringList SpellDictionary::Suggest(const QString& word) const {
    QStringList result;
    for (const std::string& s : m_hunspell->suggest(Encode(*m_hunspell, word))) {
        result << Decode(*m_hunspell, s);
    }
    return result;
}

void SpellDictionary::IgnoreAll(const QString& word) {
    m_ignored.insert(word);
}

void SpellDictionary::Add(const QString& word) {
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty() || m_extraWords.contains(trimmed)) {
        return;
    }
    // Inserted before any file work, so the word stays known when the saving below throws.
    m_extraWords.insert(trimmed);
    const QString path = UserDictionaryPath();
    QByteArray content;
    {
        // The inner block closes the old file before the new one replaces it.
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly)) {
            content = existing.readAll();
        }
    }
    // A list whose last line has no line end would otherwise fuse two words: "foo" and "bar" would
    // become "foobar".
    if (!content.isEmpty() && !content.endsWith('\n')) {
        content += '\n';
    }
    content += trimmed.toUtf8() + '\n';
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The new content replaces the old file only at commit; if opening, writing or committing
    // fails, the previous list stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        throw base::RuntimeError(kPathFileAccessError, ("The word could not be added to " +
                                                        QDir::toNativeSeparators(path) + ".")
                                                           .toStdString());
    }
}

std::shared_ptr<SpellDictionary> SpellDictionary::Shared(const QString& mainDictionaryFile,
                                                         const QString& customDictionaryFile) {
    static QMutex mutex;
    // Weak pointers let a dictionary be freed when its last user drops it; the next request then
    // loads it anew.
    static std::map<std::pair<QString, QString>, std::weak_ptr<SpellDictionary>> shared;
    // Held during loading too, so two threads asking for the same pair cannot build it twice. If
    // loading throws, the entry stays empty and a later call tries again.
    QMutexLocker lock(&mutex);
    // Absolute paths make a relative and a full spelling of the same file share one dictionary.
    const std::pair<QString, QString> key{QFileInfo(mainDictionaryFile).absoluteFilePath(),
                                          customDictionaryFile.isEmpty()
                                              ? QString()
                                              : QFileInfo(customDictionaryFile).absoluteFilePath()};
    if (auto existing = shared[key].lock()) {
        return existing;
    }
    auto created = std::make_shared<SpellDictionary>(mainDictionaryFile, customDictionaryFile);
    shared[key] = created;
    return created;
}

std::shared_ptr<SpellDictionary> SpellDictionary::ForLanguage(const QString& language,
                                                              const QString& customDictionaryFile) {
    // Uses new because make_shared cannot reach the private constructor. Each call builds a
    // separate object outside the shared map, with no ignored words yet.
    return std::shared_ptr<SpellDictionary>(
        new SpellDictionary(LanguageTag{}, language, customDictionaryFile));
}

QString SpellDictionary::UserDictionaryPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("tarnCust.DCT"));
}

QStringList SpellDictionary::InstalledLanguages() {
    QStringList languages;
    for (const char* folder : kHunspellFolders) {
        const QDir dir(QString::fromLatin1(folder));
        for (const QFileInfo& dic : dir.entryInfoList({QStringLiteral("*.dic")}, QDir::Files)) {
            const QString language = dic.completeBaseName();
            // A language present in several folders is listed once, and only if its .aff lies
            // beside the .dic, since Load needs both.
            if (!languages.contains(language) &&
                QFileInfo::exists(dir.filePath(language + ".aff"))) {
                languages << language;
            }
        }
    }
    languages.sort();
    return languages;
}

// Splits the text at blanks first, then cuts each piece into words. Spans are in text order and do
// not overlap.
std::vector<WordSpan> SpellDictionary::WordsToCheck(const QString& text) {
    std::vector<WordSpan> words;
    const int n = static_cast<int>(text.size());
    int i = 0;
    while (i < n) {
        // One run of characters between blanks: an address is skipped whole.
        while (i < n && text[i].isSpace()) {
            ++i;
        }
        const int tokenStart = i;
        while (i < n && !text[i].isSpace()) {
            ++i;
        }
        const QStringView token = QStringView(text).mid(tokenStart, i - tokenStart);
        if (token.isEmpty() || token.contains(u'@') || token.contains(QLatin1String("://")) ||
            token.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
            // The outer index already stands behind the piece, so skipping it still moves the loop
            // on.
            continue;
        }
        int j = 0;
        const int m = static_cast<int>(token.size());
        while (j < m) {
            if (!IsWordChar(token[j])) {
                ++j;
                continue;
            }
            const int start = j;
            bool digit = false;
            bool lower = false;
            int letters = 0;
            // An apostrophe belongs to a word only between a word character and a letter: "don't"
            // is one word, while the quotes around 'rock' stay outside.
            while (j < m && (IsWordChar(token[j]) || (IsApostrophe(token[j]) && j + 1 < m &&
                                                      token[j + 1].isLetter() && j > start))) {
                const QChar c = token[j];
                if (c.isDigit() || c.isNumber() || c == u'_') {
                    digit = true;
                } else if (c.isLetter()) {
                    ++letters;
                    // Letters of scripts without case are not upper case either, so such words are
                    // not mistaken for capitals.
                    if (!c.isUpper()) {
                        lower = true;
                    }
                }
                ++j;
            }
            // A lone capital such as "I" is still checked, whereas "NATO", with four letters and
            // none lower, is left out.
            const bool capitals = letters > 1 && !lower;
            if (!digit && !capitals && letters > 0) {
                // Turns the position within the piece back into one in the text: in "is (teh)" the
                // piece starts at 3 and the word at 1 within it, giving start 4 and length 3.
                words.push_back({tokenStart + start, j - start});
            }
        }
    }
    return words;
}

}  // namespace platform

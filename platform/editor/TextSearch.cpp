/*
 * Finds a pattern in plain text, once or at every non-overlapping place, with optional case
 * folding and whole-word checks. Both search functions build a Matcher, which decides once what is
 * compared with what, and then ask its Next for positions. A position found in the folded text is
 * used unchanged in the original, so folding must keep the length. The Matcher holds only views of
 * the texts it is given, so they must outlive it.
 */
#include "platform/editor/TextSearch.h"

#include <QChar>

#include <algorithm>

namespace platform {
namespace {

// Needs at >= 1. A surrogate pair that ends at `at` is read as one character; a lone surrogate
// comes back as its own value.
char32_t CodePointBefore(QStringView text, qsizetype at) {
    const QChar low = text[at - 1];
    if (low.isLowSurrogate() && at >= 2 && text[at - 2].isHighSurrogate()) {
        return QChar::surrogateToUcs4(text[at - 2], low);
    }
    return low.unicode();
}

char32_t CodePointAt(QStringView text, qsizetype at) {
    const QChar high = text[at];
    if (high.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(high, text[at + 1]);
    }
    return high.unicode();
}

// One pattern prepared for any number of searches of one text.
class Matcher {
  public:
    Matcher(QStringView text, QStringView foldedText, QStringView pattern, int flags)
        : m_text(text), m_haystack(text), m_wholeWord((flags & TextSearchFlags::WholeWord) != 0) {
        if ((flags & TextSearchFlags::MatchCase) != 0) {
            m_needle = pattern;
        } else if (!foldedText.isEmpty() && foldedText.size() == text.size()) {
            m_foldedPattern = FoldCase(pattern);
            // The needle is a view, so the folded pattern has to live in a member as long as the
            // Matcher does.
            m_needle = m_foldedPattern;
            m_haystack = foldedText;
        } else {
            // The same comparison as the folded form, without building it.
            m_needle = pattern;
            m_case = Qt::CaseInsensitive;
        }
    }

    qsizetype Next(qsizetype start, qsizetype end) const {
        const qsizetype length = m_text.size();
        if (m_needle.isEmpty()) {
            return -1;
        }
        const qsizetype from = std::max<qsizetype>(start, 0);
        const qsizetype to = end < 0 ? length : std::min(end, length);
        // With start 2 and end 3 only one unit is left, so a pattern of two cannot fit.
        if (from > to || to - from < m_needle.size()) {
            return -1;
        }
        // After a rejected place the search moves on by one unit, not by the pattern's length. For
        // the whole word "a-a" in "xa-a-a", position 1 fails because of the "x", and the
        // overlapping position 3 is still found. The first match that runs past `to` ends the
        // loop, as later ones lie further on.
        for (qsizetype at = m_haystack.indexOf(m_needle, from, m_case);
             at >= 0 && at + m_needle.size() <= to;
             at = m_haystack.indexOf(m_needle, at + 1, m_case)) {
            if (!m_wholeWord || IsWholeWord(at)) {
                return at;
            }
        }
        return -1;
    }

    qsizetype Length() const { return m_needle.size(); }

  private:
    // The neighbours are read from the original text as full code points, so letters outside the
    // basic plane count too. The start and end of the text are word boundaries.
    bool IsWholeWord(qsizetype at) const {
        const qsizetype after = at + m_needle.size();
        return !(at > 0 && IsWordCharacter(CodePointBefore(m_text, at))) &&
               !(after < m_text.size() && IsWordCharacter(CodePointAt(m_text, after)));
    }

    QStringView m_text;
    QStringView m_haystack;
    QString m_foldedPattern;
    QStringView m_needle;
    Qt::CaseSensitivity m_case = Qt::CaseSensitive;
    bool m_wholeWord;
};

}  // namespace

QString FoldCase(QStringView text) {
    // Qt folds with the simple mappings, none of which crosses between the
    // basic plane and the others, so the length stays (a test checks every
    // character).
    return text.toString().toCaseFolded();
}

bool IsWordCharacter(char32_t c) {
    if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
        return true;
    }
    return QChar::category(c) == QChar::Punctuation_Connector;
}

qsizetype FindInText(QStringView text, QStringView foldedText, QStringView pattern, qsizetype start,
                     qsizetype end, int flags) {
    return Matcher(text, foldedText, pattern, flags).Next(start, end);
}

std::vector<qsizetype> FindAllInText(QStringView text, QStringView foldedText, QStringView pattern,
                                     qsizetype start, int flags) {
    const Matcher matcher(text, foldedText, pattern, flags);
    std::vector<qsizetype> found;
    // An empty pattern gives -1 at once, so each further step moves on by at least one unit. "aa"
    // in "aaaa" gives 0 and 2.
    for (qsizetype at = matcher.Next(start, -1); at >= 0;
         at = matcher.Next(at + matcher.Length(), -1)) {
        found.push_back(at);
    }
    return found;
}

}  // namespace platform

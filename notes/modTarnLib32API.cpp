/*
 * Quotes text as a string constant, undoes that quoting and fills placeholders in templates,
 * working on QString directly. Both conversions write through a raw pointer into an uninitialized
 * buffer, so the size worked out beforehand must cover what the loop writes.
 */
#include "notes/modTarnLib32API.h"

namespace modTarnLib32API {

namespace {

QString Quoted(const QString& text, QChar quote) {
    // Counted first to get the exact length: a"b has 3 units and 1 inner quote, so with the 2
    // outer ones the result takes 6.
    const qsizetype inner = text.count(quote);
    QString result(text.size() + inner + 2, Qt::Uninitialized);
    QChar* out = result.data();
    *out++ = quote;
    for (const QChar c : text) {
        *out++ = c;
        if (c == quote) {
            *out++ = quote;
        }
    }
    *out = quote;
    return result;
}

}  // namespace

QString FormatStringForVisioOrSQLVBWrap(const QString& text, bool forHost) {
    return Quoted(text, forHost ? u'"' : u'\'');
}

QString GetStringFromVisioVBWrap(const QString& formula) {
    const qsizetype size = formula.size();
    if (size < 2 || formula.front() != u'"' || formula.back() != u'"') {
        return formula;
    }
    const QChar* in = formula.constData() + 1;
    const QChar* const end = formula.constData() + size - 1;
    // An upper bound, since a doubled pair is read as two units and written as one.
    QString result(size - 2, Qt::Uninitialized);
    QChar* out = result.data();
    while (in != end) {
        if (*in == u'"') {
            // Inside the constant a quote is only ever half of a doubled pair.
            if (in + 1 == end || in[1] != u'"') {
                // For "a"" the second quote has only the closing one after it, so the formula is
                // not one constant and is returned whole.
                return formula;
            }
            // Skips the first quote of the pair; the copy below takes the second.
            ++in;
        }
        *out++ = *in++;
    }
    // Cuts off the unwritten tail: "a""b" reserves 4 units and fills 3.
    result.truncate(out - result.constData());
    return result;
}

QString ReplaceResourcePlaceHolderVBWrap(const QString& templateText, const QString& replacement,
                                         const QString& placeholder, bool flag) {
    if (placeholder.isEmpty()) {
        return templateText;
    }
    if (flag) {
        QString result = templateText;
        return result.replace(placeholder, replacement, Qt::CaseSensitive);
    }
    const qsizetype at = templateText.indexOf(placeholder, 0, Qt::CaseSensitive);
    if (at < 0) {
        return templateText;
    }
    QString result = templateText;
    return result.replace(at, placeholder.size(), replacement);
}

}  // namespace modTarnLib32API

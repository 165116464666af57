#include "notes/modTarnLib32API.h"

namespace modTarnLib32API {

namespace {

QString Quoted(const QString& text, QChar quote) {
    QString result;
    result.reserve(text.size() + 2);
    result += quote;
    for (const QChar c : text) {
        result += c;
        if (c == quote) {
            result += quote;
        }
    }
    result += quote;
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
    QString result;
    result.reserve(size - 2);
    for (qsizetype i = 1; i < size - 1; ++i) {
        const QChar c = formula[i];
        if (c == u'"') {
            // Inside the constant a quote is only ever half of a doubled pair.
            if (i + 1 >= size - 1 || formula[i + 1] != u'"') {
                return formula;
            }
            ++i;
        }
        result += c;
    }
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

#include "notes/cells/modTarnLib32API.h"

#include "notes/cells/StringConstant.h"

namespace modTarnLib32API {

QString FormatStringForVisioOrSQLVBWrap(const QString& text, bool forHost) {
    return StringConstant::Quoted(text, QChar(forHost ? u'"' : u'\''));
}

QString GetStringFromVisioVBWrap(const QString& formula) {
    QString text;
    return StringConstant::Unquoted(formula, QChar(u'"'), text) ? text : formula;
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

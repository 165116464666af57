/*
 * Converts text to and from quoted string constants and fills placeholders in templates. The
 * quoting rule is applied by base::QuoteConstant and base::UnquoteConstant; QString text goes in
 * as a UTF-16 view, and the result is copied back into a QString.
 */
#include "notes/cells/modTarnLib32API.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/StringConstant.h"

namespace modTarnLib32API {

namespace {

// The UTF-16 units of a QString, for the rules written once for every
// string type (read in place: nothing is copied or made non-null).
std::u16string_view Units(QStringView text) {
    // The view borrows the QString's buffer and must not outlive it; both callers use it up within
    // one call.
    return {text.utf16(), static_cast<std::size_t>(text.size())};
}

QString FromUnits(const std::u16string& units) {
    return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
}

}  // namespace

QString FormatStringForVisioOrSQLVBWrap(const QString& text, bool forHost) {
    return FromUnits(base::QuoteConstant(Units(text), forHost ? u'"' : u'\''));
}

QString GetStringFromVisioVBWrap(const QString& formula) {
    const std::optional<std::u16string> text = base::UnquoteConstant(Units(formula), u'"');
    return text ? FromUnits(*text) : formula;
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
    // Replaces by position, so later matches stay: "%1 of %1" with "3" for "%1" becomes "3 of %1".
    return result.replace(at, placeholder.size(), replacement);
}

}  // namespace modTarnLib32API

#pragma once

#include <QString>

// The string library: converting a note to and from the formula of a shape
// cell, and filling a placeholder of a message template. Texts are Unicode
// all the way; no character is lost on the way to or from a cell.
namespace modTarnLib32API {

// forHost true: the host formula whose value is exactly `text`, the text in
// double quotes with each inner double quote doubled. A null or empty text
// gives `""`. forHost false: the same as an SQL literal, in single quotes with
// each inner single quote doubled ('' for an empty text).
QString FormatStringForVisioOrSQLVBWrap(const QString& text, bool forHost);

// The string that a string-constant formula denotes: the enclosing double
// quotes removed, doubled inner quotes made single. A formula that is not one
// string constant (a number, an expression such as "a"&"b", a lone quote, an
// empty formula) comes back unchanged, so a hand-edited cell shows as typed.
QString GetStringFromVisioVBWrap(const QString& formula);

// `templateText` with `placeholder` replaced by `replacement`, matched with
// regard to case. flag true replaces every occurrence, flag false the first
// only. The replacement is not searched again. An empty placeholder leaves the
// template unchanged.
QString ReplaceResourcePlaceHolderVBWrap(const QString& templateText, const QString& replacement,
                                         const QString& placeholder, bool flag);

}  // namespace modTarnLib32API

/*
 * Turns the value behind a text field into the string a shape shows. FieldReader::Text finds the
 * field's row, takes its stored value or works one out from its formula through Evaluate and
 * Reference, turns it into a date where the row's type asks for one, and hands it with the row's
 * picture to FormatFieldValue. Between these steps the value travels as a FieldValue, whose kind
 * says which members count; None means there is nothing to show. The known flag set by Evaluate
 * and Reference tells Text whether it still needs a stored value. FormatFieldValue chooses
 * general, date or number formatting by the marks in the picture.
 */
#include "host/render/ShapeFields.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace render {
namespace {

// Days from the day that serial day 0 stands for.
const QDate kDayZero(1899, 12, 30);

// Null and all-blank input both give an empty string, so callers need only test for empty.
// Otherwise the length runs from the first to the last non-blank character, both included: for "
// ab " it is 2 - 1 + 1 = 2.
std::string Trimmed(const char* text) {
    std::string s = text != nullptr ? text : "";
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Succeeds only when strtod uses the whole string and the result is finite, so "12 in" and "inf"
// both fail. `out` may be written even on failure, so look at the return value before using it.
bool ReadNumber(const std::string& s, double& out) {
    // Without this test an empty string would pass as 0: strtod would use nothing, and its end
    // pointer would equal the end of the string.
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Compares without regard to ASCII case. The length test comes first so that the loop can index
// both strings by the same `i`. The casts are needed because toupper is undefined for negative
// values, which bytes of UTF-8 text are where char is signed.
bool SameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

FieldValue Number(double n, QString unit = {}) {
    FieldValue v;
    v.kind = FieldValue::Kind::Number;
    v.number = n;
    v.unit = std::move(unit);
    return v;
}

FieldValue TextValue(QString text) {
    FieldValue v;
    v.kind = FieldValue::Kind::Text;
    v.text = std::move(text);
    return v;
}

FieldValue Date(double days) {
    FieldValue v;
    v.kind = FieldValue::Kind::Date;
    v.number = days;
    return v;
}

// A date and time as written, without a zone: its serial day.
FieldValue DateValue(const QDateTime& t) {
    // The whole days come from the date and the fraction from the time: 1899-12-31 at 06:00 is 1 +
    // 21600000 / 86400000 = 1.25.
    return Date(static_cast<double>(kDayZero.daysTo(t.date())) +
                t.time().msecsSinceStartOfDay() / 86400000.0);
}

// Inverse of DateValue, to the nearest second. floor rather than truncation keeps the fraction
// from 0 up for days before day zero: -0.25 is day -1 plus 0.75, or 18:00 on 1899-12-29. UTC keeps
// daylight-saving changes from moving the hour.
QDateTime DateTimeOf(double days) {
    const double whole = std::floor(days);
    // Rounding can give the full 86400 for a moment just before midnight. Adding the seconds to
    // midnight carries that into the next day, where a QTime built from them would be invalid.
    const auto seconds = static_cast<int>(std::lround((days - whole) * 86400));
    return QDateTime(kDayZero.addDays(static_cast<qint64>(whole)), QTime(0, 0), Qt::UTC)
        .addSecs(seconds);
}

// A number as the general format shows it: at most four decimals, no
// trailing zeros.
QString GeneralNumber(double n) {
    // The fixed four decimals are cut back from the right: 2.5 goes "2.5000" to "2.5", and 3 goes
    // "3.0000" to "3." to "3". The test for a point keeps zeros of the whole part from being cut.
    QString s = QString::number(n, 'f', 4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) {
            s.chop(1);
        }
        if (s.endsWith(QLatin1Char('.'))) {
            s.chop(1);
        }
    }
    // A small negative such as -0.00001 rounds to "-0.0000" and is cut to "-0", so the sign is
    // dropped here.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// The label of a stored unit, as "u" in a picture shows it.
QString UnitLabel(const QString& unit) {
    static const std::pair<const char*, const char*> kUnits[] = {
        {"IN", "in."}, {"IN_F", "in."}, {"FT", "ft."}, {"MM", "mm"},    {"CM", "cm"},
        {"M", "m"},    {"KM", "km"},    {"PT", "pt"},  {"DEG", "deg."}, {"RAD", "rad"},
        {"MI", "mi."}, {"YD", "yd."},   {"PER", "%"},  {"DL", "in."},   {"DP", "pt"},
    };
    for (const auto& [stored, label] : kUnits) {
        if (unit.compare(QLatin1String(stored), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(label);
        }
    }
    // An unknown or empty unit gives an empty label. General then adds no blank after the number,
    // and FormatNumber simply loses the "u" of the picture.
    return {};
}

// The pictures of the built-in formats that FIELDPICTURE(n) names, as
// "esc(n)"; general where none is listed.
QString BuiltInPicture(int code) {
    static const std::pair<int, const char*> kPictures[] = {
        {2, "0"},
        {3, "0 u"},
        {4, "0.0"},
        {5, "0.0 u"},
        {6, "0.00"},
        {7, "0.00 u"},
        {8, "0.000"},
        {9, "0.000 u"},
        {20, "{{M/d/yyyy}}"},
        {21, "{{dddd, MMMM d, yyyy}}"},
        {22, "{{M/d/yy}}"},
        {23, "{{MM/dd/yy}}"},
        {24, "{{MMM d, yyyy}}"},
        {25, "{{MMMM d, yyyy}}"},
        {26, "{{d/M/yy}}"},
        {27, "{{dd/MM/yy}}"},
        {28, "{{d MMM yyyy}}"},
        {29, "{{d MMMM yyyy}}"},
        {44, "{{yyyy/M/d}}"},
        {45, "{{yy/MM/dd}}"},
        {64, "{{yyyy-M-d}}"},
        {65, "{{yy-MM-dd}}"},
    };
    for (const auto& [c, picture] : kPictures) {
        if (c == code) {
            return QString::fromLatin1(picture);
        }
    }
    // Code 1 is not in the table and ends here too. FormatFieldValue notes that code separately,
    // so that the general format adds the unit's label.
    return {};
}

// The format used when no picture applies, and for the value put in place of "@". `withUnits`
// matters to numbers alone; None gives an empty string.
QString General(const FieldValue& v, bool withUnits) {
    switch (v.kind) {
        case FieldValue::Kind::Text:
            return v.text;
        case FieldValue::Kind::Number: {
            const QString label = withUnits ? UnitLabel(v.unit) : QString();
            return GeneralNumber(v.number) +
                   (label.isEmpty() ? QString() : QLatin1Char(' ') + label);
        }
        case FieldValue::Kind::Date: {
            const QDateTime t = DateTimeOf(v.number);
            // A date at exactly midnight shows without a time, so 1.0 gives "12/31/1899" and 1.25
            // gives "12/31/1899 6:00:00 AM". The C locale keeps the result the same on every
            // machine.
            return t.time() == QTime(0, 0)
                       ? QLocale::c().toString(t.date(), QStringLiteral("M/d/yyyy"))
                       : QLocale::c().toString(t, QStringLiteral("M/d/yyyy h:mm:ss AP"));
        }
        case FieldValue::Kind::None:
            break;
    }
    return {};
}

// Appends AM or PM where `picture` has its marker at `at` (AM/PM, am/pm,
// A/P, a/p); returns the marker's length, 0 when there is none.
qsizetype Meridiem(const QString& picture, qsizetype at, const QTime& time, QString& out) {
    for (const char* marker : {"AM/PM", "am/pm", "A/P", "a/p"}) {
        const QLatin1String m(marker);
        if (picture.mid(at, m.size()) == m) {
            const bool pm = time.hour() >= 12;
            // The five-character markers give two letters and the three-character ones give one.
            // The case follows the marker's first letter, so at 15:00 "a/p" appends "p".
            QString s = m.size() == 5 ? (pm ? QStringLiteral("PM") : QStringLiteral("AM"))
                                      : (pm ? QStringLiteral("P") : QStringLiteral("A"));
            out += marker[0] == 'a' ? s.toLower() : s;
            return m.size();
        }
    }
    return 0;
}

// A date and time by a picture of runs of letters: y, M, d (days, ddd and
// dddd weekdays), h and H (12 and 24 hours), m and n (minutes), s, AM/PM
// (and am/pm, tt); quoted text and other characters as they are.
QString FormatDate(const QDateTime& t, const QString& picture) {
    const QLocale& c = QLocale::c();
    QString out;
    // The hour is usually written before the marker that makes it a 12-hour one, so the whole
    // picture is searched before the loop starts. For 13:05, "h:mm AM/PM" gives "1:05 PM" and
    // "h:mm" gives "13:05".
    const bool twelve = picture.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive) ||
                        picture.contains(QLatin1String("tt")) ||
                        picture.contains(QLatin1String("A/P"), Qt::CaseInsensitive);
    auto pad = [](int n, int width) { return QString::number(n).rightJustified(width, u'0'); };
    for (qsizetype i = 0; i < picture.size();) {
        const QChar ch = picture[i];
        if (ch == u'"' || ch == u'\'') {
            const qsizetype close = picture.indexOf(ch, i + 1);
            // A quote that is never closed takes the rest of the picture as literal text. `i` then
            // ends up past the picture's size, which ends the loop.
            const qsizetype end = close < 0 ? picture.size() : close;
            out += picture.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // A backslash makes the next character literal. One at the very end has nothing to escape
        // and is written as it is by the default case below.
        if (ch == u'\\' && i + 1 < picture.size()) {
            out += picture[i + 1];
            i += 2;
            continue;
        }
        // Markers must be tried before runs of letters, or the M in "AM/PM" would be read as a
        // month and the m in "am/pm" as minutes.
        if (const qsizetype marked = Meridiem(picture, i, t.time(), out); marked > 0) {
            i += marked;
            continue;
        }
        {
            // Equal letters are taken together, since the length of a run selects the form: for 5
            // March, "M" gives 3, "MM" 03, "MMM" the short name and longer runs the full name.
            qsizetype run = 1;
            while (i + run < picture.size() && picture[i + run] == ch) {
                ++run;
            }
            const int n = static_cast<int>(run);
            const QDate d = t.date();
            const QTime tm = t.time();
            // On a 12-hour clock hours 0 and 12 both show as 12, and 13 shows as 1.
            const int hour12 = tm.hour() % 12 == 0 ? 12 : tm.hour() % 12;
            switch (ch.unicode()) {
                case u'y':
                    // One or two letters give the last two digits of the year, padded, so 2005
                    // becomes "05". Three or more give at least four digits.
                    out += n <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
                    break;
                case u'M':
                    out += n == 1   ? QString::number(d.month())
                           : n == 2 ? pad(d.month(), 2)
                           : n == 3 ? c.monthName(d.month(), QLocale::ShortFormat)
                                    : c.monthName(d.month(), QLocale::LongFormat);
                    break;
                case u'd':
                    out += n == 1   ? QString::number(d.day())
                           : n == 2 ? pad(d.day(), 2)
                           : n == 3 ? c.dayName(d.dayOfWeek(), QLocale::ShortFormat)
                                    : c.dayName(d.dayOfWeek(), QLocale::LongFormat);
                    break;
                case u'h':
                    out += n == 1 ? QString::number(twelve ? hour12 : tm.hour())
                                  : pad(twelve ? hour12 : tm.hour(), 2);
                    break;
                case u'H':
                    out += n == 1 ? QString::number(tm.hour()) : pad(tm.hour(), 2);
                    break;
                case u'm':
                case u'n':
                    out += n == 1 ? QString::number(tm.minute()) : pad(tm.minute(), 2);
                    break;
                case u's':
                    out += n == 1 ? QString::number(tm.second()) : pad(tm.second(), 2);
                    break;
                case u't':
                    out += tm.hour() >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
                    break;
                default:
                    // Separators and letters without a meaning are copied, as many as the run
                    // held.
                    out += QString(n, ch);
                    break;
            }
            i += run;
        }
    }
    return out;
}

// A number by a picture of digit places: 0 (a digit always shown), # (a
// digit shown when it counts), a comma among them for thousands, a point
// before the decimals; text before and after as it is, "u" there the unit's
// label and "%" a percentage.
QString FormatNumber(const FieldValue& v, const QString& picture) {
    auto isPlace = [](QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; };
    // The picture is split in three: all from the first place character to the last is the digit
    // pattern, and what lies on either side is literal text. "0.00 u" splits into an empty prefix,
    // "0.00" and " u".
    qsizetype first = 0;
    while (first < picture.size() && !isPlace(picture[first])) {
        ++first;
    }
    qsizetype last = picture.size();
    while (last > first && !isPlace(picture[last - 1])) {
        --last;
    }
    const QString places = picture.mid(first, last - first);
    auto literal = [&](QString s) {
        s.replace(QLatin1Char('u'), UnitLabel(v.unit));
        s.remove(QLatin1Char('"'));
        return s;
    };
    const QString prefix = literal(picture.left(first));
    const QString suffix = literal(picture.mid(last));
    double n = v.number;
    // The scaling follows a percent sign written in the picture, not the value's unit: 0.25 by
    // "0%" becomes 25 and shows as "25%".
    if (picture.mid(last).contains(QLatin1Char('%'))) {
        n *= 100;
    }
    const qsizetype point = places.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? places : places.left(point);
    const QString fraction = point < 0 ? QString() : places.mid(point + 1);
    // Both marks allow a decimal, but only "0" requires it. By "0.0#" the number 2.5 is first
    // written "2.50", then cut to "2.5"; 2 stops at "2.0".
    const int decimals = static_cast<int>(fraction.count(u'0') + fraction.count(u'#'));
    const int required = static_cast<int>(fraction.count(u'0'));
    // The digits are made from the absolute value, so that padding and grouping below need not
    // step around a minus sign. The sign is added at the end.
    QString digits = QString::number(std::abs(n), 'f', decimals);
    QString intDigits = digits.section(QLatin1Char('.'), 0, 0);
    QString fracDigits = digits.section(QLatin1Char('.'), 1, 1);
    while (fracDigits.size() > required && fracDigits.endsWith(QLatin1Char('0'))) {
        fracDigits.chop(1);
    }
    const int minWhole = static_cast<int>(whole.count(u'0'));
    // A whole part of zero shows only when the picture has a "0" for it: 0.5 gives ".50" by "#.00"
    // and "0.50" by "0.00".
    if (intDigits == QLatin1String("0") && minWhole == 0) {
        intDigits.clear();
    }
    intDigits = intDigits.rightJustified(minWhole, u'0');
    if (whole.contains(QLatin1Char(','))) {
        // Works from the right so that the positions still to come are not moved by a comma
        // already put in: 1234567 becomes "1234,567", then "1,234,567". Stopping at 0 avoids a
        // leading comma, as in 123. Padding comes before this, so its zeros are grouped as well.
        for (qsizetype at = intDigits.size() - 3; at > 0; at -= 3) {
            intDigits.insert(at, QLatin1Char(','));
        }
    }
    QString body = intDigits;
    if (!fracDigits.isEmpty()) {
        body += QLatin1Char('.') + fracDigits;
    }
    // The sign depends on the digits that are left after rounding: -0.004 by "0.00" shows "0.00",
    // not "-0.00".
    const bool negative = n < 0 && std::any_of(body.begin(), body.end(),
                                               [](QChar c) { return c >= u'1' && c <= u'9'; });
    return prefix + (negative ? QStringLiteral("-") : QString()) + body + suffix;
}

// A digit place or "@" anywhere rules a date out, whatever letters surround it, so "0.00 mm" stays
// a number picture. Without them a single date or time letter is enough.
bool IsDatePicture(const QString& p) {
    for (const QChar c : p) {
        if (c == u'0' || c == u'#' || c == u'@') {
            return false;
        }
    }
    for (const QChar c : p) {
        if (QStringLiteral("yMdhHmnst").contains(c)) {
            return true;
        }
    }
    return false;
}

// A named row's cell of a sheet's section: `section`.`row`.`cell`.
pugi::xml_node RowCell(pugi::xml_node sheet, const char* section, const std::string& row,
                       const std::string& cell) {
    for (pugi::xml_node sec : sheet.children("Section")) {
        if (std::strcmp(sec.attribute("N").value(), section) != 0) {
            continue;
        }
        for (pugi::xml_node r : sec.children("Row")) {
            // The first row of that name settles the search in this sheet. If it is deleted or
            // lacks the cell, the result is a null node and no later row is tried. Row and cell
            // names ignore case, while the section name must match exactly.
            if (SameName(row, r.attribute("N").value())) {
                if (r.attribute("Del").as_int(0) != 0) {
                    return {};
                }
                for (pugi::xml_node c : r.children("Cell")) {
                    if (SameName(cell, c.attribute("N").value())) {
                        return c;
                    }
                }
                return {};
            }
        }
    }
    return {};
}

// A missing row or cell gives a null node. pugixml lets attributes be read from one as empty, so
// callers can chain on the result without testing it.
pugi::xml_node CellOf(pugi::xml_node row, const char* name) {
    return row ? row.find_child_by_attribute("Cell", "N", name) : pugi::xml_node();
}

}  // namespace

FieldValue StoredFieldValue(pugi::xml_node cell) {
    // Without a V attribute there is no value at all, and the kind stays None. An empty V is
    // different: it falls through to the end and becomes an empty text, unless the unit is "BOOL"
    // or "DATE", where the outcome is the same.
    if (!cell || !cell.attribute("V")) {
        return {};
    }
    const char* v = cell.attribute("V").value();
    const std::string unit = cell.attribute("U").value();
    const std::string trimmed = Trimmed(v);
    double n = 0;
    // Text is settled before any number is tried, so a stored "007" keeps its zeros. It is also
    // taken untrimmed, with its blanks.
    if (unit == "STR") {
        return TextValue(QString::fromUtf8(v));
    }
    if (unit == "DATE") {
        // A serial number is tried first, then ISO text. "2020-01-01" cannot be mistaken for a
        // number, because strtod stops at the first hyphen. What is neither stays as text.
        if (ReadNumber(trimmed, n)) {
            return Date(n);
        }
        const QDateTime t = QDateTime::fromString(QString::fromStdString(trimmed), Qt::ISODate);
        if (t.isValid()) {
            return DateValue(t);
        }
        return TextValue(QString::fromUtf8(v));
    }
    if (unit == "BOOL" && ReadNumber(trimmed, n)) {
        return TextValue(n != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    if (ReadNumber(trimmed, n)) {
        return Number(n, QString::fromStdString(unit));
    }
    return TextValue(QString::fromUtf8(v));
}

QString FormatFieldValue(const FieldValue& value, const QString& pictureIn) {
    if (value.kind == FieldValue::Kind::None) {
        return {};
    }
    QString picture = pictureIn.trimmed();
    bool units = false;
    if (picture.startsWith(QLatin1String("esc("), Qt::CaseInsensitive) &&
        picture.endsWith(QLatin1Char(')'))) {
        // The length less five leaves out "esc(" and the closing bracket: "esc(21)" has 7
        // characters, so 2 are read from position 4. Text that is no number reads as 0, which has
        // no picture and so gives the general format.
        const int code = picture.mid(4, picture.size() - 5).trimmed().toInt();
        units = code == 1;
        picture = BuiltInPicture(code);
    }
    if (picture.isEmpty()) {
        return General(value, units);
    }
    // Braces must be looked for before IsDatePicture, which would accept "{{M/d/yyyy}}" too and
    // have the braces printed as literal characters.
    if (picture.contains(QLatin1String("{{"))) {
        // Date pictures in double braces, text around them as it is.
        if (value.kind == FieldValue::Kind::Text) {
            return value.text;
        }
        const QDateTime t = DateTimeOf(value.number);
        QString out;
        qsizetype at = 0;
        for (qsizetype open = picture.indexOf(QLatin1String("{{")); open >= 0;
             open = picture.indexOf(QLatin1String("{{"), at)) {
            // `at` marks the end of what is already written. An opening pair without a closing one
            // ends the loop, and the rest of the picture is added as plain text. Serial day 1 by
            // "On {{M/d/yyyy}}." gives "On 12/31/1899.".
            const qsizetype close = picture.indexOf(QLatin1String("}}"), open + 2);
            if (close < 0) {
                break;
            }
            out +=
                picture.mid(at, open - at) + FormatDate(t, picture.mid(open + 2, close - open - 2));
            at = close + 2;
        }
        return out + picture.mid(at);
    }
    if (picture.contains(QLatin1Char('@'))) {
        return QString(picture).replace(QLatin1Char('@'), General(value, false));
    }
    if (IsDatePicture(picture)) {
        return value.kind == FieldValue::Kind::Text ? value.text
                                                    : FormatDate(DateTimeOf(value.number), picture);
    }
    if (picture.contains(QLatin1Char('0')) || picture.contains(QLatin1Char('#'))) {
        FieldValue n = value;
        // Text that reads as a number is formatted as one: "2.5" by "0.00" gives "2.50". Other
        // text is shown unchanged. The kind may stay Text here, since FormatNumber looks only at
        // the number and the unit.
        if (n.kind == FieldValue::Kind::Text) {
            double d = 0;
            if (!ReadNumber(Trimmed(n.text.toUtf8().constData()), d)) {
                return n.text;
            }
            n.number = d;
        }
        return FormatNumber(n, picture);
    }
    return General(value, false);
}

QString FieldReader::Text(const Sheet& s, int ix, const QString& cached) const {
    const SheetRow row = CellResolver::Row(s, "Field", ix);
    if ((!row.local || row.local.attribute("Del").as_int(0) != 0) && !row.master) {
        return cached;
    }
    const pugi::xml_node local = CellOf(row.local, "Value");
    const pugi::xml_node inherited = CellOf(row.master, "Value");
    std::string formula = Trimmed(local.attribute("F").value());
    // "Inh" stands for the master's formula, and so does a row without a Value cell of its own.
    // Any other formula, even an empty one, is the shape's.
    if (!local || formula == "Inh") {
        formula = Trimmed(inherited.attribute("F").value());
    }
    // The shape's own stored value stands, but for the page's functions:
    // the page shown names itself. A value the shape takes from its master
    // is the master's: its formula is read again for the shape, and the
    // master's value kept where it names nothing of the shape's.
    bool known = false;
    FieldValue value;
    const bool ownValue = local && local.attribute("V");
    // The name before the bracket, or the whole formula when it has none, since substr then runs
    // to the end.
    const std::string call = Trimmed(formula.substr(0, formula.find('(')).c_str());
    const bool ofThePage =
        SameName(call, "PAGENUMBER") || SameName(call, "PAGECOUNT") || SameName(call, "PAGENAME");
    if (ofThePage || !ownValue) {
        value = Evaluate(s, formula, known);
    }
    if (!known && ownValue) {
        value = StoredFieldValue(local);
    } else if (!known && !local) {
        value = StoredFieldValue(inherited);
    }
    // A formula of the shape's own that names what it does not have shows
    // nothing, or what the shape's own text caches for it.
    if (value.kind == FieldValue::Kind::None) {
        // This is reached when nothing was known and no stored value applied, and also when a
        // reference found a cell that has no V.
        return s.local.child("Text") ? cached : QString();
    }
    pugi::xml_node type = CellOf(row.local, "Type");
    type = type ? type : CellOf(row.master, "Type");
    // A missing type reads as -1 and so changes nothing. For type 5 a number is taken as a serial
    // day by changing its kind alone, since both kinds keep it in the same member. Text becomes a
    // date only if it is valid ISO text.
    const int fieldType = type.attribute("V").as_int(-1);
    if (value.kind == FieldValue::Kind::Number && fieldType == 5) {
        value.kind = FieldValue::Kind::Date;
    } else if (value.kind == FieldValue::Kind::Text && fieldType == 5) {
        const QDateTime t = QDateTime::fromString(value.text.trimmed(), Qt::ISODate);
        if (t.isValid()) {
            value = DateValue(t);
        }
    }
    pugi::xml_node format = CellOf(row.local, "Format");
    format = format ? format : CellOf(row.master, "Format");
    QString picture = QString::fromUtf8(format.attribute("V").value());
    const std::string formatFormula = Trimmed(format.attribute("F").value());
    // When the stored picture is empty, a formula that is a quoted string can supply it. The size
    // test keeps a lone quote from serving as both the opening and the closing one.
    if (picture.isEmpty() && formatFormula.size() >= 2 && formatFormula.front() == '"' &&
        formatFormula.back() == '"') {
        picture = QString::fromStdString(formatFormula.substr(1, formatFormula.size() - 2));
    }
    return FormatFieldValue(value, picture);
}

// Tries the forms in turn: a plain number, a quoted string, a function call, then a cell
// reference. `known` is true only when the formula gave the answer; otherwise the result is empty
// and Text looks for a stored value.
FieldValue FieldReader::Evaluate(const Sheet& s, const std::string& formula, bool& known) const {
    known = false;
    if (formula.empty() || SameName(formula, "No Formula")) {
        return {};
    }
    double n = 0;
    // Numbers have to be caught before Reference, which would split "1.5" at its point and take
    // the halves for a section and a row.
    if (ReadNumber(formula, n)) {
        known = true;
        return Number(n);
    }
    if (formula.size() >= 2 && formula.front() == '"' && formula.back() == '"') {
        known = true;
        std::string text = formula.substr(1, formula.size() - 2);
        // A doubled quote inside the string stands for one. Erasing the first of the pair leaves
        // the other at `at`, so the search goes on one further and does not pair it again: "a""b"
        // in quotes gives a"b.
        for (std::size_t at = text.find("\"\""); at != std::string::npos;
             at = text.find("\"\"", at + 1)) {
            text.erase(at, 1);
        }
        return TextValue(QString::fromStdString(text));
    }
    const std::size_t open = formula.find('(');
    if (open != std::string::npos && formula.back() == ')') {
        const std::string name = Trimmed(formula.substr(0, open).c_str());
        known = true;
        if (SameName(name, "PAGENUMBER")) {
            return Number(m_page.number);
        }
        if (SameName(name, "PAGECOUNT")) {
            return Number(m_page.count);
        }
        if (SameName(name, "PAGENAME")) {
            return TextValue(m_page.name);
        }
        if (SameName(name, "NAME")) {
            const char* own = s.local.attribute("Name").value();
            const char* universal = s.local.attribute("NameU").value();
            // The local name comes first, then the universal one. A shape with neither is named
            // after its ID, such as "Sheet.7".
            return TextValue(
                *own != '\0' ? QString::fromUtf8(own)
                : *universal != '\0'
                    ? QString::fromUtf8(universal)
                    : QStringLiteral("Sheet.%1").arg(s.local.attribute("ID").as_int()));
        }
        if (SameName(name, "ID")) {
            return Number(s.local.attribute("ID").as_int());
        }
        known = false;  // the rest keeps the value the file holds
        return {};
    }
    return Reference(s, formula, known);
}

FieldValue FieldReader::Reference(const Sheet& s, const std::string& formula, bool& known) const {
    known = false;
    std::string rest = formula;
    // The order gives precedence: a cell found on the shape itself hides the one on its master,
    // which is asked only when the first sheet yields nothing.
    pugi::xml_node sheets[2] = {s.local, s.master};
    if (const std::size_t bang = formula.find('!'); bang != std::string::npos) {
        const std::string where = formula.substr(0, bang);
        rest = formula.substr(bang + 1);
        if (SameName(where, "ThePage")) {
            sheets[0] = m_page.sheet;
        } else if (SameName(where, "TheDoc")) {
            sheets[0] = m_doc.child("DocumentSheet");
        } else {
            return {};  // another shape's cell: the value the file holds
        }
        // A page or document reference must not fall back to the shape's master, so the second
        // place is emptied. A page sheet that is null is skipped by the loop, and `known` stays
        // false.
        sheets[1] = pugi::xml_node();
    }
    for (const char c : rest) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') {
            return {};  // an expression: the value the file holds
        }
    }
    const std::size_t dot = rest.find('.');
    for (pugi::xml_node sheet : sheets) {
        if (!sheet) {
            continue;
        }
        pugi::xml_node cell;
        // A name without a point, such as Width, is a cell directly under the sheet. With one it
        // is section, row and optionally cell: "Prop.Cost" reads the Value cell of row Cost, and
        // "Prop.Cost.Label" its Label cell.
        if (dot == std::string::npos) {
            for (pugi::xml_node c : sheet.children("Cell")) {
                if (SameName(rest, c.attribute("N").value())) {
                    cell = c;
                    break;
                }
            }
        } else {
            const std::string section = rest.substr(0, dot);
            std::string row = rest.substr(dot + 1);
            std::string cellName = "Value";
            if (const std::size_t second = row.find('.'); second != std::string::npos) {
                cellName = row.substr(second + 1);
                row = row.substr(0, second);
            }
            const char* sectionName = SameName(section, "Prop")   ? "Property"
                                      : SameName(section, "User") ? "User"
                                                                  : nullptr;
            // Sections other than these two are not looked up. The answer would be the same for
            // the second sheet, so the search ends at once.
            if (sectionName == nullptr) {
                return {};
            }
            cell = RowCell(sheet, sectionName, row, cellName);
        }
        if (cell) {
            // Finding the cell is enough to be known, even if it holds no V. The value is then
            // None, and Text does not replace it with the master's stored one.
            known = true;
            return StoredFieldValue(cell);
        }
    }
    return {};
}

}  // namespace render

#pragma once

// The fields of a shape's text (<fld IX="n"/> markers) evaluated for the
// shape that shows them: each field's row of the shape's Field section (the
// shape's own row, else its master shape's of the same IX), its value, and
// that value formatted as the row's Format cell says.
//
// The value is the stored one (V) where that is the shape's own: the
// shape's own row, or a formula inherited with a value of the shape's
// (F="Inh"). A row the shape takes from its master holds the master's
// value, so the formula is read again for the shape: references to its
// cells (Prop.X, User.X, Width, ...), its page's and its document's sheet
// (ThePage!, TheDoc!) and a small table of functions (NAME(), ID(),
// PAGENUMBER(), ...); what the table does not know keeps the stored value.
// The page functions are always taken from the page shown, which for a
// shape of a background page is the page in front of it.

#include <QString>

#include <utility>

#include <pugixml.hpp>

#include "host/render/CellResolver.h"

namespace render {

// The page a drawing's text shows on, for PAGENUMBER(), PAGENAME() and
// PAGECOUNT() and references to ThePage!.
struct ShownPage {
    int number = 1;  // among the foreground pages (a background among the backgrounds)
    int count = 1;   // the foreground pages
    QString name;
    pugi::xml_node sheet;  // its <PageSheet>; null when unknown
};

// A value as a field holds it before it is formatted.
struct FieldValue {
    enum class Kind { None, Text, Number, Date } kind = Kind::None;
    QString text;       // Text
    double number = 0;  // Number; Date: days since 1899-12-30
    QString unit;       // a Number's unit as stored (U): IN, MM, DL, ...
};

// `value` formatted by the format picture `picture`: the value of a Format
// cell, "esc(n)" for the built-in format n, or a picture of its own
// ("0.00", "#,##0", "@", "{{M/d/yyyy}}", "MM/dd/yyyy", "h:mm AM/PM", ...).
QString FormatFieldValue(const FieldValue& value, const QString& picture);

// A cell's stored value as a field value: U="STR" text, U="DATE" a date (ISO
// text or a serial day number), else a number where it reads as one, else
// text.
FieldValue StoredFieldValue(pugi::xml_node cell);

class FieldReader {
  public:
    // `documentRoot`: the <VisioDocument>, whose DocumentSheet TheDoc! names.
    FieldReader(pugi::xml_node documentRoot, ShownPage page)
        : m_doc(documentRoot), m_page(std::move(page)) {}

    // The text field `ix` of the shape `s` shows. `cached` is the text the
    // file holds inside the marker: shown when neither the shape nor its
    // master has a row for the field, or when the value is not known and
    // the text is the shape's own (a master's cached text is the master's).
    QString Text(const Sheet& s, int ix, const QString& cached) const;

  private:
    FieldValue Evaluate(const Sheet& s, const std::string& formula, bool& known) const;
    FieldValue Reference(const Sheet& s, const std::string& formula, bool& known) const;

    pugi::xml_node m_doc;
    ShownPage m_page;
};

}  // namespace render

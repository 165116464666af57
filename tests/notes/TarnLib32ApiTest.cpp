/*
 * Checks three string helpers: one wraps a text as a quoted literal, one unwraps such a literal,
 * and one fills a placeholder in a template. The wrapping tests compare exact output, and the
 * store-and-load test passes that output to the unwrapping function and expects the original text.
 * The other tests also fix which inputs come back unchanged. No state is shared, so the tests can
 * run in any order.
 */
#include <gtest/gtest.h>

#include "notes/cells/modTarnLib32API.h"

namespace {

using namespace modTarnLib32API;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(FormatStringForVisio, QuotesAndDoublesInnerQuotes) {
    struct Case {
        QString text;
        QString formula;
    };
    // Inner quotes are doubled before the outer pair goes on: a"b becomes "a""b", and a lone quote
    // becomes four. Line breaks, tabs and RTF backslashes pass through as they are.
    const Case cases[] = {
        {QString(), U("\"\"")},
        {U(""), U("\"\"")},
        {U("plain"), U("\"plain\"")},
        {U("a\"b"), U("\"a\"\"b\"")},
        {U("\""), U("\"\"\"\"")},
        {U("\"\"x\""), U("\"\"\"\"\"x\"\"\"")},
        {U("line\r\nbreak\ttab"), U("\"line\r\nbreak\ttab\"")},
        {U("{\\rtf1\\ansi \\'e9}"), U("\"{\\rtf1\\ansi \\'e9}\"")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatStringForVisioOrSQLVBWrap(c.text, true), c.formula) << c.text.toStdString();
    }
}

TEST(FormatStringForVisio, SqlFormUsesSingleQuotes) {
    // Only the delimiter in use is doubled, so here the double quotes around x stay single.
    EXPECT_EQ(FormatStringForVisioOrSQLVBWrap(U("it's \"x\""), false), U("'it''s \"x\"'"));
    EXPECT_EQ(FormatStringForVisioOrSQLVBWrap(QString(), false), U("''"));
}

// Characters outside any 8-bit code page are kept, both ways.
TEST(FormatStringForVisio, StoreAndLoadKeepEveryCharacter) {
    const QString texts[] = {
        QString(),
        U("\""),
        U("\"quoted\" and \"\"doubled\"\""),
        U("\xE4\xB8\xAD\xE6\x96\x87 "
          "\xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86"
          "\xD0\xB0 \xF0\x9F\x98\x80 \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"),
        U("\xC3\xA9\xE2\x82\xAC\xE2\x84\xA2 \xEF\xBC\x82"
          "fullwidth quote\xEF\xBC\x82"),
        U("tail quote\""),
    };
    for (const QString& text : texts) {
        const QString formula = FormatStringForVisioOrSQLVBWrap(text, true);
        EXPECT_EQ(GetStringFromVisioVBWrap(formula), text.isNull() ? QString(U("")) : text)
            << formula.toStdString();
    }
}

TEST(GetStringFromVisio, NonConstantFormulasComeBackUnchanged) {
    // Unwrapping needs an outer pair of quotes with every quote between them doubled. Anything
    // else is taken as a formula and returned whole.
    const QString formulas[] = {
        U(""),
        U("\""),
        U("42"),
        U("\"a\"&\"b\""),
        U("\"a\"b\""),
        U("\"open"),
        U("close\""),
        U(" \"padded\""),
        U("\"x\"\"\"\""),  // x" followed by a lone quote
        U("GUARD(\"x\")"),
    };
    for (const QString& formula : formulas) {
        EXPECT_EQ(GetStringFromVisioVBWrap(formula), formula) << formula.toStdString();
    }
    EXPECT_EQ(GetStringFromVisioVBWrap(U("\"\"")), U(""));
    EXPECT_EQ(GetStringFromVisioVBWrap(U("\"\"\"\"")), U("\""));
    // Three quotes after x are one doubled quote plus the closing one, five are two doubled plus
    // the closing one. Four leave an odd quote inside, which is the unchanged case above.
    EXPECT_EQ(GetStringFromVisioVBWrap(U("\"x\"\"\"")), U("x\""));
    EXPECT_EQ(GetStringFromVisioVBWrap(U("\"x\"\"\"\"\"")), U("x\"\""));
}

TEST(ReplacePlaceHolder, FillsThePlaceholder) {
    struct Case {
        QString templateText;
        QString replacement;
        QString placeholder;
        bool flag;
        QString expected;
    };
    // The flag chooses between all occurrences (true) and the first one only (false). Inserted
    // text is not scanned again, so a replacement of "%s%s" ends after one pass.
    const Case cases[] = {
        {U("Do you want to save changes to Note %s?"), U("2"), U("%s"), true,
         U("Do you want to save changes to Note 2?")},
        {U("[%s]"), U("Sheet.1"), U("%s"), true, U("[Sheet.1]")},
        {U("%s and %s"), U("x"), U("%s"), true, U("x and x")},
        {U("%s and %s"), U("x"), U("%s"), false, U("x and %s")},
        {U("File is Read Only"), U("/tmp/a.rtf"), U("%s"), true, U("File is Read Only")},
        {U("%S stays"), U("x"), U("%s"), true, U("%S stays")},
        {U("no %s loop"), U("%s%s"), U("%s"), true, U("no %s%s loop")},
        {U("empty %s"), U(""), U("%s"), true, U("empty ")},
        {U("unchanged %s"), U("x"), U(""), true, U("unchanged %s")},
        {U("\xF0\x9F\x98\x80 %s"), U("\xE4\xB8\xAD"), U("%s"), true,
         U("\xF0\x9F\x98\x80 \xE4\xB8\xAD")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            ReplaceResourcePlaceHolderVBWrap(c.templateText, c.replacement, c.placeholder, c.flag),
            c.expected)
            << c.templateText.toStdString();
    }
}

}  // namespace

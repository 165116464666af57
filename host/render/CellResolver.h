#pragma once

// How the scene builder reads a shape's cells: the shape's own value, else
// its master shape's (the one the drawing model links the shape to), else
// its line, fill or text style's, up the chain of the document's style
// sheets. Rows and sections of the shape merge over its master shape's by IX.
// Each sheet is read once, in one pass over its children, for the cells the
// renderer uses, and kept; each scene builder has a resolver of its own.
// Stored values (V) only.

#include "host/render/ShapeGeometry.h"

#include <QColor>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace render {

// The shape cells the renderer reads. Line, fill and text cells are grouped,
// as each group inherits from its own style; Character and Paragraph cells
// are those of the sections' rows.
enum CellKey : int {
    kPinX,
    kPinY,
    kWidth,
    kHeight,
    kLocPinX,
    kLocPinY,
    kAngle,
    kFlipX,
    kFlipY,
    kLineWeight,  // first line cell
    kLineColor,
    kLinePattern,
    kLineCap,
    kLineColorTrans,
    kBeginArrow,
    kEndArrow,
    kBeginArrowSize,
    kEndArrowSize,
    kQuickStyleLineColor,  // last line cell
    kFillForegnd,          // first fill cell
    kFillPattern,
    kFillForegndTrans,
    kFillBkgnd,
    kFillBkgndTrans,
    kFillGradientEnabled,
    kFillGradientDir,
    kFillGradientAngle,
    kShdwForegnd,
    kShdwForegndTrans,
    kShdwPattern,
    kShapeShdwOffsetX,
    kShapeShdwOffsetY,
    kShapeShdwType,
    kQuickStyleFillColor,  // last fill cell
    kTxtPinX,
    kTxtPinY,
    kTxtWidth,
    kTxtHeight,
    kTxtLocPinX,
    kTxtLocPinY,
    kTxtAngle,
    kVerticalAlign,
    kLeftMargin,
    kRightMargin,
    kTopMargin,
    kBottomMargin,
    kHideText,
    kBeginX,
    kEndX,
    kImgOffsetX,
    kImgOffsetY,
    kImgWidth,
    kImgHeight,
    kCharColor,  // first cell of a Character row
    kCharSize,
    kCharStyle,
    kCharFont,
    kCharColorTrans,
    kCharStrikethru,
    kCharDblUnderline,
    kCharPos,
    kCharCase,
    kParaHorzAlign,  // first cell of a Paragraph row
    kParaIndFirst,
    kParaIndLeft,
    kParaIndRight,
    kParaSpLine,
    kParaSpBefore,
    kParaSpAfter,
    kParaBullet,
    kParaBulletStr,
    kCellCount
};

// A stored value as a number; `fallback` when absent or not a finite number.
double CellNumber(const char* value, double fallback);

// The stored values of one sheet (a shape, a master shape or a style) by
// key; null where the sheet has none. Character and Paragraph cells are those
// of row 0 (IX 0, else the first row).
struct CellSet {
    std::array<const char*, kCellCount> v{};
};

// A shape and the sheets it inherits from, as CellResolver::SheetOf makes it.
struct Sheet {
    pugi::xml_node local;
    pugi::xml_node master;  // its master shape, or null
    const CellSet* localCells = nullptr;
    const CellSet* masterCells = nullptr;     // null without a master shape
    std::array<int, 3> styleIds{-1, -1, -1};  // line, fill and text style; -1 for none
    // What each of those styles gives, its parents' cells included.
    std::array<const CellSet*, 3> styleCells{};
};

// One row of a section as the shape and its master shape hold it; either
// may be null.
struct SheetRow {
    pugi::xml_node local;
    pugi::xml_node master;
};

class CellResolver {
  public:
    // `documentRoot` is the <VisioDocument> element: its style sheets and
    // colours. Null for a document without them.
    explicit CellResolver(pugi::xml_node documentRoot);

    pugi::xml_node DocumentRoot() const { return m_doc; }

    // The sheet of `shape`, which inherits from `masterShape` (null: none).
    Sheet SheetOf(pugi::xml_node shape, pugi::xml_node masterShape);

    // A cell's stored value: the shape's, its master shape's, its style's;
    // null when none has it.
    const char* Value(const Sheet& s, CellKey key);
    double Num(const Sheet& s, CellKey key, double fallback) {
        return CellNumber(Value(s, key), fallback);
    }
    // A colour cell (see ParseColor); `fallback` when absent or not a colour.
    QColor Color(const Sheet& s, CellKey key, const QColor& fallback);

    // The first child element named `name`: the shape's, else its master shape's.
    static pugi::xml_node Element(const Sheet& s, const char* name);
    // Row `ix` of the named section (Character, Paragraph).
    static SheetRow Row(const Sheet& s, const char* section, int ix);
    // A cell of a row of a Character or Paragraph section: the shape's row,
    // else its master shape's, else what row 0 inherits.
    const char* RowValue(const Sheet& s, const SheetRow& row, CellKey key);

    // The shape's Geometry sections merged over its master shape's, section
    // by section and row by row (by IX), cell by cell; sections and rows
    // deleted on the shape and sections that do not show are left out.
    static std::vector<GeometrySection> Geometry(const Sheet& s);
    // The rows of the FillGradient section by IX: the shape's over those it
    // inherits (its master shape's, else its fill style's); deleted rows left out.
    std::vector<pugi::xml_node> FillGradientRows(const Sheet& s);

  private:
    const CellSet& CellsOf(pugi::xml_node sheet);
    // The cells of that kind a style gives, up its chain of parents.
    const CellSet& StyleCells(int styleId, int kind);

    pugi::xml_node m_doc;
    std::unordered_map<int, pugi::xml_node> m_styles;
    std::unordered_map<const void*, CellSet> m_cells;
    std::unordered_map<std::int64_t, CellSet> m_styleCells;  // by style ID * 3 + kind
    const CellSet m_noCells;
};

}  // namespace render

#pragma once

// How much of its pages' shapes a drawing keeps in memory when it is opened.
//
// A drawing opened whole can be drawn, changed and saved. A reader that only
// reads some cells of every shape (the notes, say) can open it with just the
// sections those cells live in: each shape then keeps its attributes (ID,
// names, master), its sub-shapes and those sections, and nothing else (no
// geometry, no text, no other cells). Such a drawing takes a fraction of the
// memory and time, answers the same for the cells it kept, and cannot be
// saved.

#include <cstddef>
#include <string>
#include <vector>

namespace host {

struct ShapeContent {
    // The sections each shape keeps, by their N ("User"); empty for all of
    // the shape.
    std::vector<std::string> sections;

    bool IsWhole() const { return sections.empty(); }

    // Enough of every shape to read the named cells ("User.JotNote1"): the
    // sections they are in. The whole shape when one of them is not a cell
    // of a section ("PinX") or not a name the model reads.
    static ShapeContent ForCells(const std::vector<std::string>& cellNames);
};

// Cuts the text of a page part, in place, down to `content`: every element
// outside the shapes stays as it is; each <Shape> keeps its start tag, its
// <Shapes> and the <Section> elements named in `content`, and loses its
// other elements and the white space between them. Returns the new size,
// or 0 when the text is not markup this can follow (not UTF-8, damaged, a
// document type): the text may then be changed and is to be read again and
// parsed whole, so that the parser reports what is wrong.
std::size_t KeepOfShapes(char* text, std::size_t size, const ShapeContent& content);

}  // namespace host

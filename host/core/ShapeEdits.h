#pragma once

// The changes the host makes to shapes: cells, sections, rows, names, and
// deleting shapes. Each is one step of the undo journal (or part of the step
// that is open) and is told to the observers when done.

#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace host {

class DrawingObserver;
class ShapeIndex;
class ShapeNode;
class UndoJournal;

class ShapeEdits {
  public:
    ShapeEdits(UndoJournal& journal, ShapeIndex& shapes, DrawingObserver& observers);

    // See Drawing for what each does.
    void SetFormula(ShapeNode& shape, std::string_view cellName, const std::string& formula);
    pugi::xml_node AddSection(ShapeNode& shape, std::string_view sectionName);
    pugi::xml_node AddNamedRow(ShapeNode& shape, std::string_view sectionName,
                               std::string_view rowName);
    void Rename(ShapeNode& shape, const std::string& name);
    void DeleteShapes(const std::vector<ShapeNode*>& shapes);

  private:
    // The shape's own element for the cell, made local (with its row) when
    // the cell is inherited or its row lacks it. Throws for a cell that does
    // not exist or whose row is deleted on the shape.
    pugi::xml_node CellForWrite(ShapeNode& shape, std::string_view name);

    UndoJournal& m_journal;
    ShapeIndex& m_shapes;
    DrawingObserver& m_observers;
};

}  // namespace host

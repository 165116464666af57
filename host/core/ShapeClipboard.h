#pragma once

// Copying shapes out of a page and pasting them into one: the clipboard
// form, the new IDs and the names the host gives copies, and where a paste
// lands so that it does not hide its source.

#include <string>
#include <utility>
#include <vector>

namespace host {

class DrawingObserver;
class Page;
class ShapeIndex;
class ShapeNode;
class UndoJournal;

class ShapeClipboard {
  public:
    ShapeClipboard(UndoJournal& journal, ShapeIndex& shapes, DrawingObserver& observers);

    // See Drawing for what each does.
    static std::string CopyShapes(const std::vector<ShapeNode*>& shapes);
    std::vector<ShapeNode*> PasteShapes(Page& page, const std::string& copied, double dx,
                                        double dy);
    static std::pair<double, double> FreePasteOffset(const Page& page, const std::string& copied,
                                                     double stepX, double stepY);

  private:
    UndoJournal& m_journal;
    ShapeIndex& m_shapes;
    DrawingObserver& m_observers;
};

}  // namespace host

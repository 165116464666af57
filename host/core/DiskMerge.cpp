// Taking the other program's User cells of untouched shapes (see DiskMerge.h).

#include "host/core/DiskMerge.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/RuntimeError.h"
#include "host/core/Page.h"
#include "host/core/ShapeNode.h"

namespace host {
namespace {

// The cell's formula; nullopt when the shape has no such cell or a row
// without it.
std::optional<std::string> FormulaOf(const ShapeNode& shape, const std::string& name) {
    if (!shape.HasCell(name)) {
        return std::nullopt;
    }
    try {
        return shape.Formula(name);
    } catch (const base::RuntimeError&) {
        return std::nullopt;
    }
}

// The cells of the shape's own User rows, by ShapeSheet name ("User.Row" for
// the value, "User.Row.Prompt" for another cell), with their formulas.
struct UserCell {
    std::string row;
    std::string name;  // "User.Row" or "User.Row.Cell"
    std::string formula;
};

std::vector<UserCell> OwnUserCells(const ShapeNode& shape) {
    std::vector<UserCell> cells;
    const pugi::xml_node section = shape.Section("User", -1, true);
    for (pugi::xml_node row = section.child("Row"); row; row = row.next_sibling("Row")) {
        const std::string rowName = row.attribute("N").value();
        if (rowName.empty() || row.attribute("Del").as_bool()) {
            continue;
        }
        for (pugi::xml_node cell = row.child("Cell"); cell; cell = cell.next_sibling("Cell")) {
            const std::string cellName = cell.attribute("N").value();
            const std::string name =
                cellName == "Value" ? "User." + rowName : "User." + rowName + "." + cellName;
            if (std::optional<std::string> formula =
                    cellName.empty() ? std::nullopt : FormulaOf(shape, name)) {
                cells.push_back(UserCell{rowName, name, std::move(*formula)});
            }
        }
    }
    return cells;
}

// The same shape in both files: the same ID, master and universal name (a
// file replaced by another drawing has shapes of the same IDs too).
bool SameShape(const ShapeNode& mine, const ShapeNode& theirs) {
    const pugi::xml_node a = mine.Xml();
    const pugi::xml_node b = theirs.Xml();
    return std::string_view(a.attribute("Master").value()) == b.attribute("Master").value() &&
           std::string_view(a.attribute("NameU").value()) == b.attribute("NameU").value();
}

}  // namespace

int TakeUserCellsOfUntouchedShapes(Drawing& mine, Drawing& theirs, const OwnChanges& own) {
    int taken = 0;
    bool open = false;
    for (const auto& theirPage : theirs.Pages()) {
        Page* myPage = mine.FindPage(theirPage->Id());
        if (myPage == nullptr || own.pages.count(theirPage->Id()) != 0) {
            continue;
        }
        for (ShapeNode* theirShape : theirPage->AllShapes()) {
            ShapeNode* myShape = myPage->FindShape(theirShape->Id());
            if (myShape == nullptr || own.Touched(theirPage->Id(), theirShape->Id()) ||
                !SameShape(*myShape, *theirShape)) {
                continue;
            }
            bool took = false;
            for (const UserCell& cell : OwnUserCells(*theirShape)) {
                if (FormulaOf(*myShape, cell.name) == cell.formula) {
                    continue;
                }
                if (!open) {
                    mine.BeginStep("Changes from Another Program");
                    open = true;
                }
                try {
                    if (!myShape->HasCell("User." + cell.row, true)) {
                        mine.AddNamedRow(*myShape, "User", cell.row);
                    }
                    mine.SetFormula(*myShape, cell.name, cell.formula);
                } catch (...) {
                    mine.EndStep(false);
                    throw;
                }
                took = true;
            }
            taken += took ? 1 : 0;
        }
    }
    if (open) {
        mine.EndStep(true);
    }
    return taken;
}

}  // namespace host

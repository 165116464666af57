#pragma once

// Keeping one's own version of a drawing over a file another program changed
// meanwhile, without losing what that program wrote where this version did
// not change anything: the user-defined cells (the User section, where
// add-ins keep their data, notes among it) of every shape this version left
// alone are taken from the other program's file, shape by shape.

#include <cstdint>
#include <set>
#include <utility>

#include "host/core/Drawing.h"

namespace host {

// What this version changed since the file was read: shapes by page and shape
// ID, and pages where shapes were added or removed (their IDs may name other
// shapes in the other file, so nothing on them is taken).
struct OwnChanges {
    std::set<std::pair<std::int32_t, std::int32_t>> shapes;
    std::set<std::int32_t> pages;

    bool Touched(std::int32_t pageId, std::int32_t shapeId) const {
        return pages.count(pageId) != 0 || shapes.count({pageId, shapeId}) != 0;
    }
    void Clear() {
        shapes.clear();
        pages.clear();
    }
};

// Writes into `mine`, as one undo step, every User cell of `theirs` that
// differs from `mine`'s, for the shapes (same page ID, same shape ID) that
// `own` does not name. Rows `theirs` lacks are left as they are. Returns the
// number of shapes that took cells.
int TakeUserCellsOfUntouchedShapes(Drawing& mine, Drawing& theirs, const OwnChanges& own);

}  // namespace host

#pragma once

// The shapes of a drawing's pages and masters over their DOM: one ShapeNode
// per <Shape> element for the drawing's lifetime (the same node comes back
// when an undo puts a removed shape back), the group nesting, and the IDs.
// Walks the nesting with an explicit stack, so any depth of groups is indexed
// without deepening the call stack.

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace host {

class Drawing;
class Page;
class ShapeNode;

class ShapeIndex {
  public:
    explicit ShapeIndex(Drawing& owner);
    ~ShapeIndex();
    ShapeIndex(const ShapeIndex&) = delete;
    ShapeIndex& operator=(const ShapeIndex&) = delete;

    // Rebuilds the page's shape lists and IDs from its DOM and builds the
    // shapes' cell tables (unless `withTables` is false: BuildCellTables is
    // to follow). Shapes of the page that are no longer in it are marked
    // deleted.
    void IndexPage(const Page& page, bool withTables = true);
    // Builds the cell tables of the shapes of these pages, all on several
    // threads at once.
    void BuildCellTables(const std::vector<const Page*>& pages);
    // The node of a <Shape> element indexed before; null when none.
    ShapeNode* NodeOf(pugi::xml_node shape) const;
    // A shape of a master, its shapes indexed on first use; shapeId < 0 asks
    // for the master's top-level shape when it has exactly one. Null when
    // the master or the shape is unknown.
    const ShapeNode* MasterShape(std::int32_t masterId, std::int32_t shapeId);

  private:
    struct Tree {
        std::vector<ShapeNode*>& top;
        std::unordered_map<std::int32_t, ShapeNode*>& byId;
        std::int32_t* maxId;  // null: not counted
    };
    ShapeNode* NodeFor(pugi::xml_node shape);
    void IndexTree(Page* page, const std::string* part, pugi::xml_node shapes, Tree tree);

    struct MasterShapes {
        std::vector<ShapeNode*> top;
        std::unordered_map<std::int32_t, ShapeNode*> byId;
    };

    Drawing& m_owner;
    std::deque<ShapeNode> m_nodes;
    std::unordered_map<pugi::xml_node_struct*, ShapeNode*> m_nodeOf;
    std::unordered_map<std::int32_t, MasterShapes> m_masterShapes;
};

}  // namespace host

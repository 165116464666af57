#include "host/core/ShapeIndex.h"

#include <algorithm>
#include <exception>

#include "base/ParallelFor.h"
#include "host/core/Drawing.h"
#include "host/core/SheetXml.h"

namespace host {

using sheetxml::ToInt;

ShapeIndex::ShapeIndex(Drawing& owner) : m_owner(owner) {}

ShapeIndex::~ShapeIndex() = default;

ShapeNode* ShapeIndex::NodeOf(pugi::xml_node shape) const {
    auto it = m_nodeOf.find(shape.internal_object());
    return it == m_nodeOf.end() ? nullptr : it->second;
}

ShapeNode* ShapeIndex::NodeFor(pugi::xml_node shape) {
    if (ShapeNode* known = NodeOf(shape)) {
        return known;
    }
    ShapeNode& n = m_nodes.emplace_back();
    n.m_drawing = &m_owner;
    n.m_xml = shape;
    m_nodeOf.emplace(shape.internal_object(), &n);
    return &n;
}

void ShapeIndex::IndexTree(Page* page, const std::string* part, pugi::xml_node shapes, Tree tree) {
    // Each frame is a <Shapes> list being walked: the next <Shape> to visit
    // and the group it belongs to (null at the top).
    struct Frame {
        pugi::xml_node next;
        ShapeNode* group;
    };
    std::vector<Frame> stack;
    if (pugi::xml_node first = shapes.child("Shape")) {
        stack.push_back({first, nullptr});
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (!frame.next) {
            stack.pop_back();
            continue;
        }
        const pugi::xml_node x = frame.next;
        ShapeNode* group = frame.group;
        frame.next = x.next_sibling("Shape");

        ShapeNode* n = NodeFor(x);
        n->m_id = ToInt(x.attribute("ID").value(), 0);
        n->m_page = page;
        n->m_parent = group;
        n->m_part = part;
        n->m_deleted = false;
        n->m_isMasterShape = page == nullptr;
        if (pugi::xml_attribute master = x.attribute("Master")) {
            n->m_masterId = ToInt(master.value(), -1);
        } else {
            n->m_masterId = group ? group->m_masterId : -1;
        }
        n->m_children.clear();
        (group ? group->m_children : tree.top).push_back(n);
        tree.byId.emplace(n->m_id, n);  // the first of equal IDs wins
        if (tree.maxId) {
            *tree.maxId = std::max(*tree.maxId, n->m_id);
        }
        if (pugi::xml_node sub = x.child("Shapes").child("Shape")) {
            stack.push_back({sub, n});  // `frame` is not used past this point
        }
    }
}

void ShapeIndex::IndexPage(const Page& page, bool withTables) {
    page.m_dirty = false;
    // Every shape indexed before counts as deleted until the walk meets it again.
    std::vector<ShapeNode*> stack(page.m_shapes.begin(), page.m_shapes.end());
    while (!stack.empty()) {
        ShapeNode* s = stack.back();
        stack.pop_back();
        s->m_deleted = true;
        stack.insert(stack.end(), s->m_children.begin(), s->m_children.end());
    }
    page.m_shapes.clear();
    page.m_byId.clear();
    page.m_maxId = 0;
    IndexTree(const_cast<Page*>(&page), &page.m_part, page.Contents().child("Shapes"),
              Tree{page.m_shapes, page.m_byId, &page.m_maxId});
    if (withTables) {
        BuildCellTables({&page});
    }
}

void ShapeIndex::BuildCellTables(const std::vector<const Page*>& pages) {
    // Cell tables are built with the page, so the first edit of a shape
    // costs no more than the next; each table reads only its own shape, so
    // large pages build them on several threads, in runs of shapes.
    std::vector<ShapeNode*> shapes;
    for (const Page* page : pages) {
        for (const auto& [id, s] : page->m_byId) {
            shapes.push_back(s);
        }
    }
    constexpr std::size_t kRun = 512;
    base::ParallelFor((shapes.size() + kRun - 1) / kRun, [&](std::size_t run) {
        const std::size_t end = std::min(shapes.size(), (run + 1) * kRun);
        for (std::size_t i = run * kRun; i < end; ++i) {
            try {
                shapes[i]->Cells();
            } catch (const std::exception&) {
                // Out of memory now: the table is built at the shape's first lookup.
            }
        }
    });
}

const ShapeNode* ShapeIndex::MasterShape(std::int32_t masterId, std::int32_t shapeId) {
    auto [it, added] = m_masterShapes.try_emplace(masterId);
    MasterShapes& master = it->second;
    if (added) {
        const MasterInfo* info = m_owner.FindMaster(masterId);
        pugi::xml_node contents = m_owner.MasterContents(masterId);
        if (info && contents) {
            IndexTree(nullptr, &info->part, contents.child("Shapes"),
                      Tree{master.top, master.byId, nullptr});
        }
    }
    if (shapeId < 0) {
        return master.top.size() == 1 ? master.top.front() : nullptr;
    }
    auto found = master.byId.find(shapeId);
    return found == master.byId.end() ? nullptr : found->second;
}

}  // namespace host

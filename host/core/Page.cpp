/*
 * Answers questions about one page from two sources: attributes and cells read from the page's XML
 * at each call, and a shape index kept in the object. The shape queries call Refresh first, which
 * has the ShapeIndex rebuild the index if the page is dirty, so even a const call may change the
 * mutable members.
 */
#include "host/core/Page.h"

#include <cstdlib>

#include "host/core/ShapeIndex.h"
#include "host/core/ShapeNode.h"
#include "host/core/SheetXml.h"

namespace host {

namespace {

using namespace sheetxml;

// A V of "11" gives 11. Text that starts with no number leaves `end` at `v` and gives the
// fallback, as a missing cell does.
double PageCell(pugi::xml_node page, const char* name, double fallback) {
    pugi::xml_node c = ChildCell(page.child("PageSheet"), name);
    if (!c) {
        return fallback;
    }
    char* end = nullptr;
    const char* v = c.attribute("V").value();
    const double d = std::strtod(v, &end);
    return end == v ? fallback : d;
}

}  // namespace

Page::Page(ShapeIndex& shapes, std::int32_t id, std::size_t index, pugi::xml_node pageXml,
           std::string part, pugi::xml_document& contents)
    : m_shapeIndex(&shapes),
      m_id(id),
      m_index(index),
      m_pageXml(pageXml),
      m_part(std::move(part)),
      m_doc(&contents) {}

std::string Page::Name() const {
    // Tests that the attribute is there, not that it has text: an empty Name is returned as it is,
    // without turning to NameU.
    if (pugi::xml_attribute a = m_pageXml.attribute("Name")) {
        return a.value();
    }
    return m_pageXml.attribute("NameU").value();
}

std::string Page::NameU() const {
    if (pugi::xml_attribute a = m_pageXml.attribute("NameU")) {
        return a.value();
    }
    return m_pageXml.attribute("Name").value();
}

double Page::Width() const {
    return PageCell(m_pageXml, "PageWidth", 8.5);
}

double Page::Height() const {
    return PageCell(m_pageXml, "PageHeight", 11);
}

bool Page::IsBackground() const {
    return Is(m_pageXml.attribute("Background").value(), "1");
}

std::int32_t Page::BackPageId() const {
    return ToInt(m_pageXml.attribute("BackPage").value(), -1);
}

pugi::xml_node Page::Contents() const {
    return m_doc->document_element();
}

void Page::Refresh() const {
    if (m_dirty) {
        m_shapeIndex->IndexPage(*this);
    }
}

const std::vector<ShapeNode*>& Page::Shapes() const {
    Refresh();
    return m_shapes;
}

std::vector<ShapeNode*> Page::AllShapes() const {
    Refresh();
    std::vector<ShapeNode*> out;
    out.reserve(m_byId.size());
    // Pushed in reverse so that the first shape is popped first: for A (children A1, A2) and B the
    // stack starts as B, A, and the result is A, A1, A2, B.
    std::vector<ShapeNode*> stack(m_shapes.rbegin(), m_shapes.rend());
    while (!stack.empty()) {
        ShapeNode* s = stack.back();
        stack.pop_back();
        out.push_back(s);
        const std::vector<ShapeNode*>& children = s->Children();
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

ShapeNode* Page::FindShape(std::int32_t id) const {
    Refresh();
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

ShapeNode* Page::ShapeOf(pugi::xml_node shape) const {
    Refresh();
    ShapeNode* node = m_shapeIndex->NodeOf(shape);
    // The index spans more than this page, so a node of another page or a deleted one is turned
    // into null here.
    return node != nullptr && node->OwnerPage() == this && !node->IsDeleted() ? node : nullptr;
}

std::int32_t Page::ShapeCount() const {
    Refresh();
    return static_cast<std::int32_t>(m_byId.size());
}

std::int32_t Page::MaxShapeId() const {
    Refresh();
    return m_maxId;
}

}  // namespace host

#pragma once

// A page of a drawing: its entry in pages.xml, its contents part and the
// index of its shapes, rebuilt by the drawing's ShapeIndex when shapes are
// added or removed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace host {

class ShapeIndex;
class ShapeNode;

class Page {
  public:
    std::int32_t Id() const { return m_id; }
    std::string Name() const;   // Name, else NameU
    std::string NameU() const;  // NameU, else Name
    // PageWidth / PageHeight in inches (8.5 x 11 when absent).
    double Width() const;
    double Height() const;
    bool IsBackground() const;
    // The ID of the background page behind this one; -1 when none.
    std::int32_t BackPageId() const;
    // 0-based position in the drawing's page list.
    std::size_t Index() const { return m_index; }
    const std::string& PartName() const { return m_part; }
    // The <Page> element of pages.xml and the <PageContents> root.
    pugi::xml_node PageXml() const { return m_pageXml; }
    pugi::xml_node Contents() const;

    // Top-level shapes in drawing order.
    const std::vector<ShapeNode*>& Shapes() const;
    // Every live shape of the page, sub-shapes included, in document order.
    std::vector<ShapeNode*> AllShapes() const;
    // By ID, sub-shapes included; null when none.
    ShapeNode* FindShape(std::int32_t id) const;
    // The live shape of this page (sub-shapes included) whose <Shape> element
    // is `shape`; null for any other element.
    ShapeNode* ShapeOf(pugi::xml_node shape) const;
    std::int32_t ShapeCount() const;
    // The largest shape ID of the page, sub-shapes included; 0 when none.
    std::int32_t MaxShapeId() const;

  private:
    friend class Drawing;     // makes the pages when it opens a drawing
    friend class ShapeIndex;  // fills the index below
    Page(ShapeIndex& shapes, std::int32_t id, std::size_t index, pugi::xml_node pageXml,
         std::string part, pugi::xml_document& contents);
    void Refresh() const;

    ShapeIndex* m_shapeIndex;
    std::int32_t m_id;
    std::size_t m_index;
    pugi::xml_node m_pageXml;
    std::string m_part;
    pugi::xml_document* m_doc;
    // Rebuilt from the DOM when dirty.
    mutable std::vector<ShapeNode*> m_shapes;
    mutable std::unordered_map<std::int32_t, ShapeNode*> m_byId;
    mutable bool m_dirty = true;
    mutable std::int32_t m_maxId = 0;
};

}  // namespace host

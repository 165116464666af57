#pragma once

// A read-only view of the XML parts of a .vsdx package for the painter: the
// pages in their order, the masters by ID, the style sheets and the media.
// It can read a package from a file (for `jotlet render`), or stand over
// parts somebody else already parsed (the host model's DOM).

#include "RenderScene.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace hostui {

struct PageInfo {
    std::string name;
    std::string partName;  // "visio/pages/page1.xml"
    QSizeF size{8.5, 11};
    bool background = false;
    int id = -1;
    int backPageId = -1;  // the background page drawn behind this one, or -1
};

class PackageParts final : public IDrawingParts {
  public:
    // Part name ("visio/pages/page1.xml") to its bytes; empty when absent.
    using PartReader = std::function<std::string(const std::string& partName)>;
    // Part name to its parsed DOM, or nullptr to read and parse it here.
    using DomProvider = std::function<pugi::xml_document*(const std::string& partName)>;

    // Reads the package's part list; throws base::RuntimeError when the file
    // is not a readable .vsdx package.
    static std::unique_ptr<PackageParts> OpenFile(const QString& path);

    PackageParts(PartReader reader, DomProvider doms = {});

    // Foreground pages in the drawing's order, then the background pages.
    const std::vector<PageInfo>& Pages() const { return m_pages; }
    // Root <PageContents> of page `index` (0-based); null when out of range
    // or unreadable.
    pugi::xml_node PageContents(std::size_t index);
    // Builds the scene of page `index` over its background pages (whose pieces
    // belong to no top-level shape); throws RuntimeError when out of range.
    RenderPage BuildPage(std::size_t index);

    pugi::xml_node DocumentRoot() override;
    pugi::xml_node MasterContents(int masterId) override;
    std::string RelatedPartBytes(pugi::xml_node partRoot, const std::string& relId) override;
    QColor ThemeAccent() override;
    QColor ThemeVariationColor(int index) override;

  private:
    struct Part {
        pugi::xml_document* dom = nullptr;
        std::unique_ptr<pugi::xml_document> owned;
    };
    pugi::xml_document* Dom(const std::string& partName);
    std::map<std::string, std::string> Relationships(const std::string& partName);
    void Index();

    PartReader m_reader;
    DomProvider m_doms;
    std::map<std::string, Part> m_parts;
    std::map<const void*, std::string> m_partOfRoot;
    std::vector<PageInfo> m_pages;
    std::map<int, std::string> m_masterParts;
    std::string m_documentPart;
    std::string m_themePart;
};

// Resolves "../media/a.png" against the folder of "visio/pages/page1.xml".
std::string ResolvePartName(const std::string& fromPart, const std::string& target);

}  // namespace hostui

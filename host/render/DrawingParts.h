#pragma once

// What the scene builder reads of an open drawing besides its pages and
// masters, through the drawing model and its package: the document (style
// sheets, colours), the theme and the pictures. It reads the model's own
// DOM, so edits show at the next build; the package's size limits apply to
// everything it reads.

#include "host/render/RenderScene.h"

#include "host/core/Drawing.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

namespace render {

class DrawingParts final : public IDrawingParts {
  public:
    // `drawing` must outlive this object.
    explicit DrawingParts(host::Drawing& drawing);

    // The scene of `page` (a page of this drawing) over the background pages
    // behind it, nearest last; the background's pieces belong to no top-level
    // shape. A chain of background pages that loops stops where it repeats.
    // The fields of every one of them show this page's number and name.
    RenderPage BuildPage(const host::Page& page);

    pugi::xml_node DocumentRoot() override;
    // Decoded once per picture part and shared by every later build; a part
    // that is missing, damaged or over the package's limits is a null image.
    std::shared_ptr<const QImage> RelatedImage(pugi::xml_node partRoot,
                                               const std::string& relId) override;
    QColor ThemeAccent() override;
    QColor ThemeVariationColor(int index) override;
    QString ThemeFont() override;

  private:
    // The page's number among its kind, the count of foreground pages, its
    // name and sheet: what its fields name.
    ShownPage ShownPageOf(const host::Page& page) const;
    // The part name of a page's or master's root element; empty when unknown.
    std::string PartOf(pugi::xml_node partRoot);
    // The theme's colours, read once: themes do not change while a drawing is open.
    void ReadTheme();

    host::Drawing& m_drawing;
    std::unordered_map<const void*, std::string> m_partOfRoot;
    std::unordered_map<std::string, std::shared_ptr<const QImage>> m_images;
    bool m_themeRead = false;
    QColor m_accent;
    QString m_font;
    std::array<QColor, 8> m_variation;  // [1..7]
};

// The page's size and drawing scale from its page sheet: 8.5 x 11 when a side
// is not a positive number, scale 1 when PageScale or DrawingScale is not.
PageSetup PageSetupOf(const host::Page& page);

}  // namespace render

/*
 * Supplies what a scene needs beyond the shapes themselves: page size and scale, background pages,
 * the document element, the theme and decoded pictures. BuildPage passes this object to
 * BuildRenderPage for the page and again for each background page it collects, then joins the
 * items back to front. RelatedImage goes from a root element to its part name, from the
 * relationship ID to a target part, and from there to a decoded image; the first and last of these
 * results are cached. The theme getters share one reading, made when the first of them is called.
 * A base::RuntimeError caught while reading a picture or the theme becomes an empty result, so the
 * page can still be built.
 */
#include "host/render/DrawingParts.h"

#include "base/RuntimeError.h"
#include "platform/metafile/Metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace render {
namespace {

// Drops the namespace prefix, so "a:srgbClr" and "srgbClr" both give "srgbClr" and a file may use
// a different prefix. The result points into `name` and lives no longer than it does.
const char* LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

// The colour of an <a:srgbClr val='RRGGBB'/> child of `node`; invalid when none.
QColor SrgbChild(pugi::xml_node node) {
    for (pugi::xml_node c : node.children()) {
        const char* val = c.attribute("val").value();
        // The length test also turns away a missing attribute, which reads as "", and longer forms
        // such as eight digits, which QColor would take as alpha plus colour.
        if (std::strcmp(LocalName(c.name()), "srgbClr") == 0 && std::strlen(val) == 6) {
            return QColor(QStringLiteral("#") + QString::fromLatin1(val));
        }
    }
    return {};
}

// An EMF or WMF picture (also the preview of an embedded object) drawn into
// an image at 192 dpi of its own size, at most 4096 pixels a side; a null
// image for bytes that are neither or cannot be drawn.
QImage MetafileImage(const std::string& bytes) {
    const std::string_view view(bytes);
    const std::optional<metafile::Format> format = metafile::Detect(view);
    if (!format) {
        return {};
    }
    // Himetric is 1/100 mm, 2540 to the inch. A picture 127000 by 63500 would be 9600 by 4800
    // pixels at 192 dpi; `fit` is then 4096 / 9600, and the image becomes 4096 by 2048. Without a
    // positive natural size, `pixels` stays an invalid QSize and is passed on like that.
    const QSizeF himetric = metafile::NaturalSizeHimetric(*format, view);
    QSize pixels;
    if (himetric.width() > 0 && himetric.height() > 0) {
        const double perHimetric = 192 / 2540.0;
        const double fit =
            std::min(1.0, 4096 / (std::max(himetric.width(), himetric.height()) * perHimetric));
        // Rounding could bring a very flat picture to 0 pixels on one side, so each side keeps at
        // least one.
        pixels = QSize(
            std::max(1, static_cast<int>(std::lround(himetric.width() * perHimetric * fit))),
            std::max(1, static_cast<int>(std::lround(himetric.height() * perHimetric * fit))));
    }
    return metafile::Render(*format, view, pixels);
}

}  // namespace

PageSetup PageSetupOf(const host::Page& page) {
    PageSetup setup;
    const double w = page.Width();
    const double h = page.Height();
    if (w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) {
        setup.size = QSizeF(w, h);
    }
    double pageScale = 1;
    double drawingScale = 1;
    // Cells are taken in document order, so the last one of a name wins.
    for (pugi::xml_node cell : page.PageXml().child("PageSheet").children("Cell")) {
        const char* name = cell.attribute("N").value();
        char* end = nullptr;
        const char* text = cell.attribute("V").value();
        const double v = std::strtod(text, &end);
        // A missing V reads as "", where strtod consumes nothing; such a cell leaves the default
        // in place instead of setting 0.
        if (end == text || !std::isfinite(v)) {
            continue;
        }
        if (std::strcmp(name, "PageScale") == 0) {
            pageScale = v;
        } else if (std::strcmp(name, "DrawingScale") == 0) {
            drawingScale = v;
        } else if (std::strcmp(name, "ShdwOffsetX") == 0) {
            setup.shadowOffset.setX(v);
        } else if (std::strcmp(name, "ShdwOffsetY") == 0) {
            setup.shadowOffset.setY(v);
        }
    }
    // Paper sizes beyond about 2 miles are damage, not a scale.
    const double scale = pageScale / drawingScale;
    // A page 528 units high with PageScale 1 and DrawingScale 48 has scale 1/48 and an 11 inch
    // sheet, so it passes. A zero DrawingScale makes the division above infinite or NaN, which is
    // turned away here before it is stored.
    if (pageScale > 0 && drawingScale > 0 && std::isfinite(scale) &&
        std::max(setup.size.width(), setup.size.height()) * scale < 1e5 && scale > 1e-9) {
        setup.scale = scale;
    }
    return setup;
}

DrawingParts::DrawingParts(host::Drawing& drawing) : m_drawing(drawing) {}

ShownPage DrawingParts::ShownPageOf(const host::Page& page) const {
    ShownPage shown;
    shown.name = QString::fromStdString(page.Name());
    shown.sheet = page.PageXml().child("PageSheet");
    int foreground = 0;
    int before = 0;  // pages of its kind before it
    // One pass gives both numbers. With foreground pages at index 0, 1 and 3 and a background page
    // at 2, the page at 3 is number 3 of 3, as the background page is not counted before it.
    for (const auto& p : m_drawing.Pages()) {
        foreground += p->IsBackground() ? 0 : 1;
        before += p->Index() < page.Index() && p->IsBackground() == page.IsBackground() ? 1 : 0;
    }
    shown.number = before + 1;
    // A drawing with background pages only still reports a count of 1.
    shown.count = std::max(1, foreground);
    return shown;
}

RenderPage DrawingParts::BuildPage(const host::Page& page) {
    PageSetup front = PageSetupOf(page);
    front.shown = ShownPageOf(page);
    RenderPage scene = BuildRenderPage(*this, page, front);
    std::vector<const host::Page*> chain;
    // Collects the background pages from the nearest to the farthest. A negative ID ends the
    // chain, as does an ID without a page, the front page itself or a page already collected:
    // links A to B to C to B give B, C.
    for (std::int32_t back = page.BackPageId(); back >= 0;) {
        const host::Page* behind = m_drawing.FindPage(back);
        if (behind == nullptr || behind == &page ||
            std::find(chain.begin(), chain.end(), behind) != chain.end()) {
            break;
        }
        chain.push_back(behind);
        back = behind->BackPageId();
    }
    if (chain.empty()) {
        return scene;
    }
    // Items paint in list order, so the farthest background goes in first and the page's own items
    // last.
    std::vector<RenderItem> items;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Its fields name the page in front: a page number on a background
        // page numbers each page it is behind.
        PageSetup behind = PageSetupOf(**it);
        behind.shown = front.shown;
        RenderPage bg = BuildRenderPage(*this, **it, behind);
        for (RenderItem& item : bg.items) {
            // Only the items of a background are kept, not its list of top-level shapes, so its
            // old index would point at a shape of the front page.
            item.topIndex = -1;
            items.push_back(std::move(item));
        }
    }
    items.insert(items.end(), std::make_move_iterator(scene.items.begin()),
                 std::make_move_iterator(scene.items.end()));
    scene.items = std::move(items);
    return scene;
}

// A null node, not an error, when the document part gives no XML; CellResolver accepts that as a
// document without style sheets or colours.
pugi::xml_node DrawingParts::DocumentRoot() {
    pugi::xml_document* doc = m_drawing.Parts().TryXml(m_drawing.DocumentPart());
    return doc != nullptr ? doc->document_element() : pugi::xml_node();
}

// Pages are searched first, then masters. The cache key is the address of the DOM element, so an
// entry holds only while that document stays loaded.
std::string DrawingParts::PartOf(pugi::xml_node partRoot) {
    const void* key = partRoot.internal_object();
    if (key == nullptr) {
        return {};
    }
    if (auto found = m_partOfRoot.find(key); found != m_partOfRoot.end()) {
        return found->second;
    }
    std::string part;
    for (const auto& page : m_drawing.Pages()) {
        if (page->Contents() == partRoot) {
            part = page->PartName();
            break;
        }
    }
    host::Package& package = m_drawing.Parts();
    for (const host::MasterInfo& master : m_drawing.Masters()) {
        if (!part.empty()) {
            break;
        }
        // Only a master already read can hold the element.
        const pugi::xml_document* doc =
            master.part.empty() ? nullptr : package.ParsedXml(master.part);
        if (doc != nullptr && doc->document_element() == partRoot) {
            part = master.part;
        }
    }
    // A failed search is not remembered: a master that is parsed later can still be found by the
    // next call.
    if (!part.empty()) {
        m_partOfRoot.emplace(key, part);
    }
    return part;
}

// A null pointer means the part or the relationship was not found; a pointer to a null QImage
// means the target is known but gave no picture. Only the second is cached, so a damaged picture
// is not decoded again. As the key is the target part, pages that use the same picture share one
// image.
std::shared_ptr<const QImage> DrawingParts::RelatedImage(pugi::xml_node partRoot,
                                                         const std::string& relId) {
    const std::string part = PartOf(partRoot);
    if (part.empty()) {
        return nullptr;
    }
    host::Package& package = m_drawing.Parts();
    std::string target;
    try {
        const auto rels = package.Relationships(part);
        auto rel = rels.find(relId);
        if (rel == rels.end()) {
            return nullptr;
        }
        target = rel->second;
    } catch (const base::RuntimeError&) {
        return nullptr;
    }
    auto cached = m_images.find(target);
    if (cached != m_images.end()) {
        return cached->second;
    }
    auto image = std::make_shared<QImage>();
    try {
        const std::string bytes =
            package.HasPart(target) ? package.ReadPart(target) : std::string();
        // The length is passed on as an int, so more than 0x7fffffff bytes would not fit.
        if (!bytes.empty() && bytes.size() <= 0x7fffffff) {
            image->loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                static_cast<int>(bytes.size()));
        }
        // Qt's own decoders go first; the metafile reader gets only what they could not load.
        if (image->isNull() && !bytes.empty()) {
            *image = MetafileImage(bytes);
        }
    } catch (const base::RuntimeError&) {
        // Drawn as a picture that cannot be shown; the rest of the page still draws.
    }
    return m_images.emplace(target, std::move(image)).first->second;
}

void DrawingParts::ReadTheme() {
    // Set before anything can fail, so a drawing without a readable theme is not searched again at
    // each call.
    m_themeRead = true;
    host::Package& package = m_drawing.Parts();
    pugi::xml_document* theme = nullptr;
    try {
        const std::string part = package.RelatedPart(m_drawing.DocumentPart(), "/theme");
        theme = part.empty() ? nullptr : package.TryXml(part);
    } catch (const base::RuntimeError&) {
        theme = nullptr;
    }
    if (theme == nullptr) {
        return;
    }
    // Without a match find_node gives a null node, which has no children, so the colour stays
    // invalid; the lookups below rely on the same.
    m_accent = SrgbChild(theme->find_node(
        [](pugi::xml_node n) { return std::strcmp(LocalName(n.name()), "accent1") == 0; }));
    const pugi::xml_node minor = theme->find_node(
        [](pugi::xml_node n) { return std::strcmp(LocalName(n.name()), "minorFont") == 0; });
    for (pugi::xml_node c : minor.children()) {
        if (std::strcmp(LocalName(c.name()), "latin") == 0) {
            m_font = QString::fromUtf8(c.attribute("typeface").value());
        }
    }
    const pugi::xml_node scheme = theme->find_node([](pugi::xml_node n) {
        return std::strcmp(LocalName(n.name()), "variationClrScheme") == 0;
    });
    // Entry 0 is never filled: varColor1 goes to entry 1, and so on up to varColor7 in the last of
    // the 8 entries. A name that is not in the scheme leaves its entry invalid.
    for (std::size_t i = 1; i < m_variation.size(); ++i) {
        const std::string wanted = "varColor" + std::to_string(i);
        for (pugi::xml_node var : scheme.children()) {
            if (wanted == LocalName(var.name())) {
                m_variation[i] = SrgbChild(var);
                break;
            }
        }
    }
}

QColor DrawingParts::ThemeAccent() {
    if (!m_themeRead) {
        ReadTheme();
    }
    return m_accent;
}

QString DrawingParts::ThemeFont() {
    if (!m_themeRead) {
        ReadTheme();
    }
    return m_font;
}

QColor DrawingParts::ThemeVariationColor(int index) {
    if (!m_themeRead) {
        ReadTheme();
    }
    // Tested as an int before the cast, since a negative index would turn into a huge std::size_t.
    if (index < 1 || index >= static_cast<int>(m_variation.size())) {
        return {};
    }
    return m_variation[static_cast<std::size_t>(index)];
}

}  // namespace render

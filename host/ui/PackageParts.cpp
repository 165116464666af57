/*
 * Reads a zipped .vsdx drawing by following its relationship parts: from the package root to the
 * document part, and from there to the pages, masters and theme. The constructor runs that walk
 * once and leaves a page list and a table of master parts; the lookups rely on it having finished.
 * Parts are parsed on first request through Dom, which caches them and remembers which part each
 * root element came from. BuildPage hands the object itself to BuildRenderPage, and puts the items
 * of background pages under those of the page asked for.
 */
#include "PackageParts.h"

#include "base/RuntimeError.h"
#include "hostapi/HostError.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace hostui {
namespace {

// Drops a namespace prefix, so "a:srgbClr" and "srgbClr" compare alike. The result points into the
// string passed in and lives no longer than it.
const char* LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

// The size test comes first because s.size() - n would wrap around for a string shorter than the
// suffix.
bool EndsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

// Resolves a relative target against the folder of fromPart: "visio/pages/pages.xml" with
// "../media/a.png" starts from visio, pages, drops pages at "..", and yields "visio/media/a.png".
// A target with a leading slash is already counted from the package root, so it only loses that
// slash; its segments are not normalised.
std::string ResolvePartName(const std::string& fromPart, const std::string& target) {
    if (!target.empty() && target[0] == '/') {
        return target.substr(1);
    }
    std::vector<std::string> parts;
    const auto slash = fromPart.rfind('/');
    std::string base = slash == std::string::npos ? std::string() : fromPart.substr(0, slash);
    auto split = [&](const std::string& s) {
        std::size_t start = 0;
        // The bound includes s.size() so that an empty string or one ending in a slash gets a last
        // pass; that pass yields an empty segment, which is dropped.
        while (start <= s.size()) {
            const std::size_t end = s.find('/', start);
            std::string seg =
                s.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // A ".." with nothing left to remove is ignored, so the path stays at the package
            // root.
            if (seg == "..") {
                if (!parts.empty()) {
                    parts.pop_back();
                }
            } else if (!seg.empty() && seg != ".") {
                parts.push_back(seg);
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    };
    split(base);
    split(target);
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) {
            out += '/';
        }
        out += p;
    }
    return out;
}

// Throws when the file is no readable zip, and also when it is a zip without a document part that
// parses.
std::unique_ptr<PackageParts> PackageParts::OpenFile(const QString& path) {
    int error = 0;
    const QByteArray local = path.toLocal8Bit();
    zip_t* raw = zip_open(local.constData(), ZIP_RDONLY, &error);
    if (raw == nullptr) {
        throw base::RuntimeError(
            hostapi::HostError::InvalidOperation,
            "The file \"" + path.toStdString() +
                "\" cannot be opened: it is not a .vsdx drawing or cannot be read.");
    }
    // The reader below captures this pointer by value, so the archive stays open until the last
    // copy of the reader is gone. zip_discard then closes it without writing anything back.
    std::shared_ptr<zip_t> archive(raw, [](zip_t* z) { zip_discard(z); });
    // Returns an empty string for a missing part, a failed read and a truly empty part alike;
    // callers cannot tell these apart.
    auto reader = [archive](const std::string& name) -> std::string {
        const zip_int64_t idx = zip_name_locate(archive.get(), name.c_str(), ZIP_FL_ENC_GUESS);
        if (idx < 0) {
            return {};
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(idx), 0, &st) != 0) {
            return {};
        }
        zip_file_t* f = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(idx), 0);
        if (f == nullptr) {
            return {};
        }
        std::string out;
        char buf[65536];
        zip_int64_t n = 0;
        // zip_fread gives 0 at the end and a negative count on an error. The last count is kept in
        // n so that a part that fails midway is returned as empty rather than cut short.
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        }
        zip_fclose(f);
        return n < 0 ? std::string() : out;
    };
    // Construction already indexes the package, so the document part is known by the next line.
    // Parsing it there is no extra work, since Dom keeps the result.
    auto parts = std::make_unique<PackageParts>(reader);
    if (parts->m_documentPart.empty() || parts->Dom(parts->m_documentPart) == nullptr) {
        throw base::RuntimeError(
            hostapi::HostError::InvalidOperation,
            "The file \"" + path.toStdString() + "\" is not a .vsdx drawing.");
    }
    return parts;
}

// Both sources are called from within this constructor, so they must be ready to answer when they
// are passed in.
PackageParts::PackageParts(PartReader reader, DomProvider doms)
    : m_reader(std::move(reader)), m_doms(std::move(doms)) {
    Index();
}

// Asks the DOM provider first and parses the reader's bytes only if that gives nothing. A failure
// is cached as null too, so a part that was missing or malformed once is not tried again by this
// object.
pugi::xml_document* PackageParts::Dom(const std::string& partName) {
    auto it = m_parts.find(partName);
    if (it != m_parts.end()) {
        return it->second.dom;
    }
    Part part;
    if (m_doms) {
        part.dom = m_doms(partName);
    }
    if (part.dom == nullptr) {
        const std::string bytes = m_reader ? m_reader(partName) : std::string();
        if (!bytes.empty()) {
            part.owned = std::make_unique<pugi::xml_document>();
            if (part.owned->load_buffer(bytes.data(), bytes.size(), pugi::parse_default)) {
                part.dom = part.owned.get();
            }
        }
    }
    if (part.dom != nullptr) {
        // Lets RelatedPartBytes get from a root element back to its part name. The key is the
        // element's identity, so it holds only while the document keeps that same root element.
        m_partOfRoot[part.dom->document_element().internal_object()] = partName;
    }
    // Moving the Part into the map leaves dom valid, because an owned document sits on the heap
    // and does not move with it.
    return m_parts.emplace(partName, std::move(part)).first->second.dom;
}

// Maps each relationship Id to its type and resolved target, joined by a newline that callers
// split on. The part "visio/document.xml" has its relationships in
// "visio/_rels/document.xml.rels", and the empty name stands for the package itself, giving
// "_rels/.rels". A missing file yields an empty map; of two equal Ids the later one wins.
std::map<std::string, std::string> PackageParts::Relationships(const std::string& partName) {
    std::map<std::string, std::string> out;
    const auto slash = partName.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : partName.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? partName : partName.substr(slash + 1);
    pugi::xml_document* rels = Dom(folder + "_rels/" + file + ".rels");
    if (rels == nullptr) {
        return out;
    }
    for (pugi::xml_node r : rels->document_element().children()) {
        if (std::strcmp(LocalName(r.name()), "Relationship") != 0) {
            continue;
        }
        out[r.attribute("Id").value()] = std::string(r.attribute("Type").value()) + "\n" +
                                         ResolvePartName(partName, r.attribute("Target").value());
    }
    return out;
}

void PackageParts::Index() {
    for (const auto& [id, value] : Relationships("")) {
        (void)id;
        const std::string type = value.substr(0, value.find('\n'));
        // Only the tail of the type is compared, so the URI before it may differ between packages.
        if (EndsWith(type, "/officeDocument") || EndsWith(type, "/document")) {
            m_documentPart = value.substr(value.find('\n') + 1);
        }
    }
    if (m_documentPart.empty()) {
        return;
    }
    std::string pagesPart;
    std::string mastersPart;
    // The map runs in text order of the Ids, "rId10" before "rId2". If several match, the last one
    // gives the pages or masters part, but the first one gives the theme.
    for (const auto& [id, value] : Relationships(m_documentPart)) {
        (void)id;
        const std::string type = value.substr(0, value.find('\n'));
        const std::string target = value.substr(value.find('\n') + 1);
        if (EndsWith(type, "/pages")) {
            pagesPart = target;
        } else if (EndsWith(type, "/masters")) {
            mastersPart = target;
        } else if (EndsWith(type, "/theme") && m_themePart.empty()) {
            m_themePart = target;
        }
    }
    if (pugi::xml_document* pages = pagesPart.empty() ? nullptr : Dom(pagesPart)) {
        const auto rels = Relationships(pagesPart);
        for (pugi::xml_node page : pages->document_element().children("Page")) {
            PageInfo info;
            info.name = page.attribute("Name").value();
            if (info.name.empty()) {
                info.name = page.attribute("NameU").value();
            }
            info.background = page.attribute("Background").as_int() != 0;
            // -1 stands for a missing number here and for the back page; BuildPage takes a
            // negative back page as none.
            info.id = page.attribute("ID").as_int(-1);
            info.backPageId = page.attribute("BackPage").as_int(-1);
            for (pugi::xml_node cell : page.child("PageSheet").children("Cell")) {
                const char* n = cell.attribute("N").value();
                if (std::strcmp(n, "PageWidth") == 0) {
                    info.size.setWidth(cell.attribute("V").as_double(8.5));
                } else if (std::strcmp(n, "PageHeight") == 0) {
                    info.size.setHeight(cell.attribute("V").as_double(11));
                }
            }
            // Written as a negated test so that NaN fails it as well. One bad side resets both: 11
            // by 0 becomes 8.5 by 11.
            if (!(info.size.width() > 0) || !(info.size.height() > 0)) {
                info.size = QSizeF(8.5, 11);
            }
            // A page whose relationship is not found stays in the list with an empty part name,
            // and PageContents then gives an empty node for it.
            auto rel = rels.find(page.child("Rel").attribute("r:id").value());
            if (rel != rels.end()) {
                info.partName = rel->second.substr(rel->second.find('\n') + 1);
            }
            m_pages.push_back(std::move(info));
        }
        // Foreground pages come first, each group in file order: F1, B1, F2 becomes F1, F2, B1.
        // Page indexes passed to the methods below count in this order, not the file's.
        std::stable_partition(m_pages.begin(), m_pages.end(),
                              [](const PageInfo& p) { return !p.background; });
    }
    if (pugi::xml_document* masters = mastersPart.empty() ? nullptr : Dom(mastersPart)) {
        const auto rels = Relationships(mastersPart);
        for (pugi::xml_node m : masters->document_element().children("Master")) {
            auto rel = rels.find(m.child("Rel").attribute("r:id").value());
            if (rel != rels.end()) {
                m_masterParts[m.attribute("ID").as_int(-1)] =
                    rel->second.substr(rel->second.find('\n') + 1);
            }
        }
    }
}

pugi::xml_node PackageParts::PageContents(std::size_t index) {
    if (index >= m_pages.size() || m_pages[index].partName.empty()) {
        return {};
    }
    pugi::xml_document* dom = Dom(m_pages[index].partName);
    return dom != nullptr ? dom->document_element() : pugi::xml_node();
}

// Builds the page with its backgrounds beneath it. The size and everything else but the item list
// come from the page itself.
RenderPage PackageParts::BuildPage(std::size_t index) {
    if (index >= m_pages.size()) {
        throw base::RuntimeError(hostapi::HostError::OutOfRange,
                                    "The drawing has no page " + std::to_string(index + 1) + ".");
    }
    RenderPage page = BuildRenderPage(*this, PageContents(index), m_pages[index].size);
    // Background pages, nearest last; a chain that loops stops.
    std::vector<std::size_t> chain;
    // Collects the nearest background first. If the page names background 5 and that names 7, the
    // chain is 5, 7, and the reversed loop below lays down 7, then 5, then the page's own items.
    // An unknown ID, a repeated page or eight collected backgrounds end the walk, and those found
    // so far are still drawn.
    for (int back = m_pages[index].backPageId; back >= 0 && chain.size() < 8;) {
        auto it = std::find_if(m_pages.begin(), m_pages.end(),
                               [&](const PageInfo& p) { return p.id == back; });
        if (it == m_pages.end()) {
            break;
        }
        const auto bi = static_cast<std::size_t>(it - m_pages.begin());
        if (bi == index || std::find(chain.begin(), chain.end(), bi) != chain.end()) {
            break;
        }
        chain.push_back(bi);
        back = it->backPageId;
    }
    std::vector<RenderItem> items;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        RenderPage bg = BuildRenderPage(*this, PageContents(*it), m_pages[*it].size);
        for (RenderItem& item : bg.items) {
            // Replaces the index the item got within its own background page, which would not fit
            // the page being built.
            item.topIndex = -1;
            items.push_back(std::move(item));
        }
    }
    if (!items.empty()) {
        items.insert(items.end(), std::make_move_iterator(page.items.begin()),
                     std::make_move_iterator(page.items.end()));
        page.items = std::move(items);
    }
    return page;
}

pugi::xml_node PackageParts::DocumentRoot() {
    pugi::xml_document* dom = m_documentPart.empty() ? nullptr : Dom(m_documentPart);
    return dom != nullptr ? dom->document_element() : pugi::xml_node();
}

pugi::xml_node PackageParts::MasterContents(int masterId) {
    auto it = m_masterParts.find(masterId);
    if (it == m_masterParts.end()) {
        return {};
    }
    pugi::xml_document* dom = Dom(it->second);
    return dom != nullptr ? dom->document_element() : pugi::xml_node();
}

// Works only for the root element of a part that Dom has loaded; other nodes give an empty string.
// The bytes come from the reader on each call, uncached, so without a reader the result is empty
// even if a DOM provider is set.
std::string PackageParts::RelatedPartBytes(pugi::xml_node partRoot, const std::string& relId) {
    auto part = m_partOfRoot.find(partRoot.internal_object());
    if (part == m_partOfRoot.end()) {
        return {};
    }
    const auto rels = Relationships(part->second);
    auto rel = rels.find(relId);
    if (rel == rels.end() || !m_reader) {
        return {};
    }
    return m_reader(rel->second.substr(rel->second.find('\n') + 1));
}

// Takes the first accent1 element in document order and its first srgbClr child with a
// six-character value, such as "4472C4" turned into "#4472C4". A theme that states the colour in
// another way gives an invalid QColor, as does a missing theme.
QColor PackageParts::ThemeAccent() {
    pugi::xml_document* dom = m_themePart.empty() ? nullptr : Dom(m_themePart);
    if (dom == nullptr) {
        return {};
    }
    pugi::xml_node found = dom->find_node(
        [](pugi::xml_node n) { return std::strcmp(LocalName(n.name()), "accent1") == 0; });
    for (pugi::xml_node c : found.children()) {
        const char* val = c.attribute("val").value();
        if (std::strcmp(LocalName(c.name()), "srgbClr") == 0 && std::strlen(val) == 6) {
            return QColor(QStringLiteral("#") + QString::fromLatin1(val));
        }
    }
    return {};
}

}  // namespace hostui

namespace hostui {

// Accepts 1 to 7, matching varColor1 to varColor7 in the first variationClrScheme found. Without
// that scheme the loop runs over an empty node's children, that is not at all, and the colour
// returned is invalid.
QColor PackageParts::ThemeVariationColor(int index) {
    pugi::xml_document* dom = m_themePart.empty() ? nullptr : Dom(m_themePart);
    if (dom == nullptr || index < 1 || index > 7) {
        return {};
    }
    const pugi::xml_node scheme = dom->find_node([](pugi::xml_node n) {
        return std::strcmp(LocalName(n.name()), "variationClrScheme") == 0;
    });
    const std::string wanted = "varColor" + std::to_string(index);
    for (pugi::xml_node var : scheme.children()) {
        if (wanted != LocalName(var.name())) {
            continue;
        }
        for (pugi::xml_node c : var.children()) {
            const char* val = c.attribute("val").value();
            if (std::strcmp(LocalName(c.name()), "srgbClr") == 0 && std::strlen(val) == 6) {
                return QColor(QStringLiteral("#") + QString::fromLatin1(val));
            }
        }
    }
    return {};
}

}  // namespace hostui

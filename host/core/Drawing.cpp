/*
 * Opens a .vsdx package, builds the list of pages and masters from it, and answers lookups on
 * them. Loading follows the package's relationships: from the root to the document part, from
 * there to the page list and the master list, and from each page entry to its contents. A missing
 * page part stops the opening with an error, while masters are optional and their contents are
 * fetched only when MasterContents asks. Editing is left to the journal, edit and clipboard
 * members, which share the package's shapes and observers; Save closes the open step before it
 * writes.
 */
#include "host/core/Drawing.h"

#include <cstring>

#include "base/RuntimeError.h"
#include "host/core/SheetXml.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
using sheetxml::Is;
using sheetxml::ToInt;
namespace HostError = hostapi::HostError;

// The size is checked first because the subtraction is unsigned and would wrap for a string
// shorter than the tail.
bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here, so
// m_package must be declared before m_journal, which dereferences it.
Drawing::Drawing(std::unique_ptr<Package> package)
    : m_package(std::move(package)),
      m_shapes(*this),
      m_journal(*m_package, m_shapes, m_observers),
      m_edits(m_journal, m_shapes, m_observers),
      m_clipboard(m_journal, m_shapes, m_observers) {}

Drawing::~Drawing() = default;

std::unique_ptr<Drawing> Drawing::Open(const std::string& path, const Progress& progress,
                                       PackageLimits limits, const ShapeContent& content) {
    std::unique_ptr<Drawing> d(new Drawing(Package::Open(path, limits)));
    // If Load throws, the unique_ptr frees the half-read drawing, so callers get only a fully
    // loaded one.
    d->Load(progress, content);
    return d;
}

void Drawing::Load(const Progress& progress, const ShapeContent& content) {
    Package& pkg = *m_package;
    auto fail = [&](const std::string& problem) {
        throw RuntimeError(HostError::BadArgument, pkg.Path() + ": " + problem);
    };
    if (!pkg.HasPart("[Content_Types].xml")) {
        fail("not a .vsdx drawing (the part [Content_Types].xml is missing)");
    }
    pkg.Xml("[Content_Types].xml");
    if (!pkg.HasPart("_rels/.rels")) {
        fail("not a .vsdx drawing (the part _rels/.rels is missing)");
    }
    std::string documentPart;
    for (pugi::xml_node r : pkg.Xml("_rels/.rels").document_element().children("Relationship")) {
        // Only the end of the relationship type is compared, so differing prefixes are accepted.
        // When several entries match, the last one is used.
        if (EndsWith(r.attribute("Type").value(), "/document")) {
            documentPart = Package::ResolveTarget("", r.attribute("Target").value());
        }
    }
    if (documentPart.empty()) {
        fail("not a .vsdx drawing (the package has no drawing part)");
    }
    if (!pkg.HasPart(documentPart)) {
        fail("the part '" + documentPart + "' is missing");
    }
    pkg.Xml(documentPart);
    m_documentPart = documentPart;
    std::string pagesPart, mastersPart;
    pugi::xml_document& docRels = pkg.Xml(Package::RelsPartOf(documentPart).c_str());
    for (pugi::xml_node r : docRels.document_element().children("Relationship")) {
        const std::string type = r.attribute("Type").value();
        const std::string target =
            Package::ResolveTarget(documentPart, r.attribute("Target").value());
        if (EndsWith(type, "/pages")) {
            pagesPart = target;
        } else if (EndsWith(type, "/masters")) {
            mastersPart = target;
        }
    }
    // Pages are required and checked for, whereas a drawing without a masters part simply ends up
    // with an empty master list.
    if (pagesPart.empty() || !pkg.HasPart(pagesPart)) {
        fail("the pages part (visio/pages/pages.xml) is missing");
    }
    LoadPages(pagesPart, progress, content);
    if (!mastersPart.empty() && pkg.HasPart(mastersPart)) {
        LoadMasters(mastersPart);
    }
}

void Drawing::LoadPages(const std::string& pagesPart, const Progress& progress,
                        const ShapeContent& content) {
    Package& pkg = *m_package;
    auto fail = [&](const std::string& problem) {
        throw RuntimeError(HostError::BadArgument, pkg.Path() + ": " + problem);
    };
    pugi::xml_document& pages = pkg.Xml(pagesPart);
    if (!Is(pages.document_element().name(), "Pages")) {
        fail("the part '" + pagesPart + "' is not a page list");
    }
    const auto pageRels = pkg.Relationships(pagesPart);
    std::vector<pugi::xml_node> pageNodes;
    for (pugi::xml_node p : pages.document_element().children("Page")) {
        pageNodes.push_back(p);
    }
    // Pages are inflated and parsed side by side before they are indexed.
    std::vector<std::string> pageParts;
    for (pugi::xml_node p : pageNodes) {
        auto it = pageRels.find(p.child("Rel").attribute("r:id").value());
        // A page whose relationship is not found is passed over here; the indexing loop below
        // reports it with the page's name.
        if (it != pageRels.end()) {
            pageParts.push_back(it->second);
        }
    }
    // The choice of shape content is handed over before any page part is loaded here.
    pkg.KeepOfShapes(pageParts, content);
    pkg.PreloadXml(pageParts);
    const auto total = static_cast<std::int64_t>(pageNodes.size());
    std::int64_t done = 0;
    std::vector<const Page*> indexed;
    for (pugi::xml_node p : pageNodes) {
        auto it = pageRels.find(p.child("Rel").attribute("r:id").value());
        if (it == pageRels.end() || !pkg.HasPart(it->second)) {
            const char* name =
                p.attribute("Name") ? p.attribute("Name").value() : p.attribute("NameU").value();
            fail("the contents of page '" + std::string(name) + "' are missing");
        }
        pugi::xml_document& contents = pkg.Xml(it->second);
        if (!Is(contents.document_element().name(), "PageContents")) {
            fail("the part '" + it->second + "' is not a page");
        }
        // m_pages.size() is read before the page is added, so it is the page's own position: 0 for
        // the first, 1 for the second.
        std::unique_ptr<Page> page(new Page(m_shapes, ToInt(p.attribute("ID").value(), -1),
                                            m_pages.size(), p, it->second, contents));
        m_shapes.IndexPage(*page, false);
        // The pointer stays valid after the move below, since moving a unique_ptr does not move
        // the Page it owns.
        indexed.push_back(page.get());
        m_pages.push_back(std::move(page));
        if (progress) {
            // Counts from 1, so with three pages the calls are (1, 3), (2, 3) and (3, 3).
            progress(++done, total);
        }
    }
    // The cell tables of all pages at once, on several threads.
    m_shapes.BuildCellTables(indexed);
}

void Drawing::LoadMasters(const std::string& mastersPart) {
    pugi::xml_document& masters = m_package->Xml(mastersPart);
    const auto masterRels = m_package->Relationships(mastersPart);
    for (pugi::xml_node m : masters.document_element().children("Master")) {
        MasterInfo info;
        info.id = ToInt(m.attribute("ID").value(), -1);
        info.name = m.attribute("Name").value();
        info.nameU = m.attribute("NameU").value();
        auto it = masterRels.find(m.child("Rel").attribute("r:id").value());
        // Unlike a page, a master without a relationship is no error: its part stays empty and
        // MasterContents then gives a null node.
        if (it != masterRels.end()) {
            info.part = it->second;
        }
        // The size before push_back is the position the entry is about to get, so this line must
        // come first. If two masters share an ID, both stay in the list but the index leads to the
        // later one.
        m_masterIndex[info.id] = m_masters.size();
        m_masters.push_back(std::move(info));
    }
}

// Foreground pages come first, then background pages, each group in file order: with B as the only
// background page, A, B, C becomes A, C, B.
std::vector<Page*> Drawing::TabOrder() const {
    std::vector<Page*> out;
    out.reserve(m_pages.size());
    for (const bool background : {false, true}) {
        for (const auto& p : m_pages) {
            if (p->IsBackground() == background) {
                out.push_back(p.get());
            }
        }
    }
    return out;
}

Page* Drawing::FindPage(std::int32_t id) const {
    for (const auto& p : m_pages) {
        if (p->Id() == id) {
            return p.get();
        }
    }
    return nullptr;
}

// The result points into m_masters, so it should not be kept across a change to that list.
const MasterInfo* Drawing::FindMaster(std::int32_t masterId) const {
    auto it = m_masterIndex.find(masterId);
    return it == m_masterIndex.end() ? nullptr : &m_masters[it->second];
}

pugi::xml_node Drawing::MasterContents(std::int32_t masterId) {
    const MasterInfo* master = FindMaster(masterId);
    if (!master || master->part.empty()) {
        return {};
    }
    // TryXml answers with a pointer, and null becomes a null node, so callers have one kind of
    // "nothing" to check.
    pugi::xml_document* doc = m_package->TryXml(master->part);
    return doc ? doc->document_element() : pugi::xml_node();
}

// A shape ID is looked up page by page, so the same number may name a shape on several pages; the
// result has at most one per page, in page order.
std::vector<ShapeNode*> Drawing::ShapesWithId(std::int32_t id) const {
    std::vector<ShapeNode*> out;
    for (const auto& p : m_pages) {
        if (ShapeNode* s = p->FindShape(id)) {
            out.push_back(s);
        }
    }
    return out;
}

void Drawing::Save(const std::string& path, const Progress& progress) {
    // Closed first, so that the edits still gathered in an implicit step belong to a finished step
    // when the journal notes the save. Saved() comes last: if writing throws, the journal is not
    // told that the drawing was saved.
    m_journal.CloseImplicitStep();
    m_package->Save(path, progress);
    m_journal.Saved();
}

}  // namespace host

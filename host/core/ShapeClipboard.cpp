/*
 * Carries shapes between pages as XML text under a single root element and puts them back as new
 * Shape elements. That text is all that links the copy, the offset search and the paste. A paste
 * works inside one journal step: it renumbers, renames and moves each copy, indexes the page,
 * commits, tells the observers, and only then looks up the nodes it returns.
 */
#include "host/core/ShapeClipboard.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_set>

#include <pugixml.hpp>

#include "base/RuntimeError.h"
#include "host/core/DrawingObserver.h"
#include "host/core/Page.h"
#include "host/core/ShapeIndex.h"
#include "host/core/ShapeNode.h"
#include "host/core/SheetXml.h"
#include "host/core/UndoJournal.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
using namespace sheetxml;
namespace HostError = hostapi::HostError;

// Written by CopyShapes and required by both readers, so a new name would make text copied earlier
// unreadable.
constexpr const char* kClipRoot = "JotletShapes";

// "Process" for "Process.21"; the name itself when it ends in no ".<digits>".
std::string_view BaseName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A dot at the very start or end does not count: ".5" and "Process." come back whole.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return name;
    }
    for (std::size_t i = dot + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return name;
        }
    }
    // Only the last number goes, so "A.1.2" gives "A.1". The result points into the argument's
    // characters.
    return name.substr(0, dot);
}

// Gives a pasted shape (already holding its new ID) the name the host gives
// a copy: a name ending in ".<digits>" ("Process.21") becomes
// "<base>.<new ID>"; any other name stays unless a shape of the page already
// has it, then ".<new ID>" is appended. `taken` holds the page's names and
// receives the new ones. A shape without Name and NameU is "Sheet.<ID>" anyway.
void NameCopy(pugi::xml_node shape, std::int32_t id, std::unordered_set<std::string>& taken) {
    const std::string suffix = "." + std::to_string(id);
    // The new names wait here until both attributes are done. With ID 40, Name and NameU
    // "Process.21" both become "Process.40"; entering the first in `taken` at once would turn the
    // second into "Process.40.40".
    std::string named[2];
    int i = 0;
    for (const char* attr : {"Name", "NameU"}) {
        pugi::xml_attribute a = shape.attribute(attr);
        if (!a) {
            continue;
        }
        const std::string_view name = a.value();
        const std::string_view base = BaseName(name);
        std::string next;
        // The base is a prefix of the name, so differing lengths mean that a number was cut off.
        if (base.size() != name.size()) {
            next = std::string(base) + suffix;
        } else if (taken.count(std::string(name))) {
            next = std::string(name) + suffix;
        } else {
            next = std::string(name);
        }
        while (taken.count(next)) {
            next += suffix;  // a shape of the page is already named so
        }
        // `name` and `base` point into this attribute's text, so `next` has to be complete before
        // it is overwritten.
        a.set_value(next.c_str());
        named[i++] = std::move(next);
    }
    for (std::string& n : named) {
        if (!n.empty()) {
            taken.insert(std::move(n));
        }
    }
}

std::string FormatNumber(double v) {
    std::ostringstream s;
    // Seventeen significant digits are enough to read the same double back.
    s.precision(17);
    s << v;
    return s.str();
}

// A shape's place and size, rounded, for finding shapes exactly on top of each other.
using Footprint = std::tuple<long long, long long, long long, long long>;
Footprint FootprintOf(double pinX, double pinY, double width, double height) {
    // Rounding to millionths hides the noise of adding offsets: 1.0000001 and 1.0 both become
    // 1000000.
    auto r = [](double v) { return std::llround(v * 1e6); };
    return {r(pinX), r(pinY), r(width), r(height)};
}

double CellNumber(pugi::xml_node shape, const char* name) {
    // A missing V reads as 0, the same value FreePasteOffset takes for a cell not found on the
    // page, so both sides compare alike.
    return ChildCell(shape, name).attribute("V").as_double();
}

}  // namespace

ShapeClipboard::ShapeClipboard(UndoJournal& journal, ShapeIndex& shapes, DrawingObserver& observers)
    : m_journal(journal), m_shapes(shapes), m_observers(observers) {}

std::string ShapeClipboard::CopyShapes(const std::vector<ShapeNode*>& shapes) {
    pugi::xml_document clip;
    pugi::xml_node root = clip.append_child(kClipRoot);
    for (ShapeNode* s : shapes) {
        // Null, deleted and pageless entries are skipped. If none remain, the bare root is still
        // accepted by PasteShapes, which then adds no shape.
        if (s && !s->IsDeleted() && s->OwnerPage()) {
            root.append_copy(s->Xml());
        }
    }
    std::ostringstream out;
    clip.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

std::vector<ShapeNode*> ShapeClipboard::PasteShapes(Page& page, const std::string& copied,
                                                    double dx, double dy) {
    pugi::xml_document clip;
    // The default options drop text that is only white space; parse_ws_pcdata keeps it, so that
    // such text in a shape survives the paste.
    if (!clip.load_buffer(copied.data(), copied.size(),
                          pugi::parse_default | pugi::parse_ws_pcdata) ||
        !Is(clip.document_element().name(), kClipRoot)) {
        // Thrown before the journal or the page is touched, so a rejected text leaves both as they
        // were.
        throw RuntimeError(HostError::BadArgument, "The clipboard holds no shapes of a drawing.");
    }
    std::int32_t nextId = page.MaxShapeId();
    m_journal.CloseImplicitStep();
    JournalStep step(m_journal, "Paste");
    pugi::xml_node contents = page.Contents();
    pugi::xml_node shapesEl = contents.child("Shapes");
    if (!shapesEl) {
        // A page without a shape list gets one, and its insertion is journalled separately from
        // the shapes put into it.
        shapesEl = contents.prepend_child("Shapes");
        m_journal.Inserted(page, shapesEl);
    }
    std::vector<pugi::xml_node> added;
    // Filled before anything is added, then extended by NameCopy, so shapes within one paste are
    // also kept from taking each other's names.
    std::unordered_set<std::string> taken;
    for (ShapeNode* n : page.AllShapes()) {
        taken.insert(n->Name());
        taken.insert(n->NameU());
    }
    for (pugi::xml_node s = clip.document_element().child("Shape"); s;
         s = s.next_sibling("Shape")) {
        pugi::xml_node copy = shapesEl.append_copy(s);
        // Visits the copy and the shapes nested in it at any depth. With 21 as the highest ID, a
        // group of two gets 22, its second member 23 and its first 24, because the last one pushed
        // is taken first.
        std::vector<pugi::xml_node> stack{copy};
        while (!stack.empty()) {
            pugi::xml_node n = stack.back();
            stack.pop_back();
            n.attribute("ID").set_value(++nextId);
            // Removed so that the copy does not carry the same value as its source.
            n.remove_attribute("UniqueID");
            NameCopy(n, nextId, taken);
            for (pugi::xml_node c = n.child("Shapes").child("Shape"); c;
                 c = c.next_sibling("Shape")) {
                stack.push_back(c);
            }
        }
        // Applied to the top shape of each copy only; nested shapes keep their own pins. A zero
        // delta returns early, which leaves the cell's text exactly as it was copied.
        auto shift = [&](const char* cellName, double delta) {
            if (delta == 0) {
                return;
            }
            pugi::xml_node c = ChildCell(copy, cellName);
            if (c) {
                c.attribute("V").set_value(
                    FormatNumber(c.attribute("V").as_double() + delta).c_str());
            }
        };
        shift("PinX", dx);
        shift("PinY", dy);
        // Recorded once the copy has its final IDs, names and place.
        m_journal.Inserted(page, copy);
        added.push_back(copy);
    }
    m_shapes.IndexPage(page);
    step.Commit();
    m_observers.PageShapesChanged(page);
    std::vector<ShapeNode*> out;
    out.reserve(added.size());
    for (pugi::xml_node x : added) {
        out.push_back(m_shapes.NodeOf(x));
    }
    return out;
}

std::pair<double, double> ShapeClipboard::FreePasteOffset(const Page& page,
                                                          const std::string& copied, double stepX,
                                                          double stepY) {
    pugi::xml_document clip;
    if (!clip.load_buffer(copied.data(), copied.size()) ||
        !Is(clip.document_element().name(), kClipRoot)) {
        // Unreadable text is no error here; PasteShapes is the one that reports it.
        return {0, 0};
    }
    std::set<Footprint> onPage;
    for (const ShapeNode* s : page.Shapes()) {
        auto number = [s](const char* name) {
            const std::optional<CellData> c = s->FindCell(name);
            return c ? std::atof(std::string(c->v).c_str()) : 0.0;
        };
        onPage.insert(
            FootprintOf(number("PinX"), number("PinY"), number("Width"), number("Height")));
    }
    constexpr int kTries = 100;
    // Starts with no offset and goes on one step at a time until no copied shape would exactly
    // cover one on the page. With steps of 0.25 and the source still in place, the first paste
    // gets 0.25; a second, with that copy there, gets 0.5.
    for (int k = 0; k < kTries; ++k) {
        const double dx = stepX * k;
        const double dy = stepY * k;
        bool covers = false;
        // One covered shape is enough to reject an offset, so the loop stops at the first.
        for (pugi::xml_node s = clip.document_element().child("Shape"); s && !covers;
             s = s.next_sibling("Shape")) {
            covers =
                onPage.count(FootprintOf(CellNumber(s, "PinX") + dx, CellNumber(s, "PinY") + dy,
                                         CellNumber(s, "Width"), CellNumber(s, "Height")));
        }
        if (!covers) {
            return {dx, dy};
        }
    }
    // With all 100 offsets taken, the result is the next one along, which has not been compared
    // with the page.
    return {stepX * kTries, stepY * kTries};
}

}  // namespace host

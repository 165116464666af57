/*
 * Turns relationship data into part names by plain string work, without looking whether a part
 * exists. Both lookups walk the same Relationship elements, pass over external ones and send the
 * Target through ResolveRelationshipTarget, so their results are normalised names without a
 * leading slash.
 */
#include "host/core/Relationships.h"

#include <cstring>
#include <vector>

namespace host {

namespace {

bool IsExternal(pugi::xml_node relationship) {
    // A missing TargetMode reads as an empty string, so such a relationship counts as internal.
    return std::strcmp(relationship.attribute("TargetMode").value(), "External") == 0;
}

}  // namespace

std::string RelationshipsPartOf(const std::string& part) {
    if (part.empty()) {
        return "_rels/.rels";
    }
    const std::size_t slash = part.rfind('/');
    if (slash == std::string::npos) {
        return "_rels/" + part + ".rels";
    }
    return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

std::string ResolveRelationshipTarget(const std::string& fromPart, const std::string& target) {
    std::vector<std::string> segs;
    auto push = [&](std::string_view s) {
        std::size_t p = 0;
        // Runs once more at p == s.size(), giving an empty segment that is dropped; p then passes
        // the end and the loop stops.
        while (p <= s.size()) {
            std::size_t q = s.find('/', p);
            if (q == std::string_view::npos) {
                q = s.size();
            }
            std::string_view seg = s.substr(p, q - p);
            if (seg == "..") {
                // A ".." with nothing left to remove is ignored, so a path cannot climb above the
                // package root.
                if (!segs.empty()) {
                    segs.pop_back();
                }
            } else if (!seg.empty() && seg != ".") {
                segs.emplace_back(seg);
            }
            p = q + 1;
        }
    };
    if (!target.empty() && target[0] == '/') {
        // The leading slash gives an empty first segment, which is dropped; fromPart plays no
        // role.
        push(target);
    } else {
        const std::size_t slash = fromPart.rfind('/');
        if (slash != std::string::npos) {
            // Only the folder counts. From "visio/pages/page1.xml" the segments are visio and
            // pages; "../masters/master1.xml" removes pages and adds two, giving
            // "visio/masters/master1.xml".
            push(std::string_view(fromPart).substr(0, slash));
        }
        push(target);
    }
    std::string out;
    for (const auto& s : segs) {
        if (!out.empty()) {
            out += '/';
        }
        out += s;
    }
    return out;
}

std::unordered_map<std::string, std::string> RelationshipTargets(const pugi::xml_document& rels,
                                                                 const std::string& part) {
    std::unordered_map<std::string, std::string> out;
    for (pugi::xml_node r : rels.document_element().children("Relationship")) {
        if (IsExternal(r)) {
            continue;
        }
        // When an Id occurs twice the later relationship wins, whereas RelatedTarget stops at its
        // first match.
        out[r.attribute("Id").value()] =
            ResolveRelationshipTarget(part, r.attribute("Target").value());
    }
    return out;
}

std::string RelatedTarget(const pugi::xml_document& rels, const std::string& part,
                          std::string_view typeSuffix) {
    for (pugi::xml_node r : rels.document_element().children("Relationship")) {
        const std::string_view type = r.attribute("Type").value();
        // The length is checked first because the unsigned subtraction below would wrap for a
        // shorter type.
        if (!IsExternal(r) && type.size() >= typeSuffix.size() &&
            type.substr(type.size() - typeSuffix.size()) == typeSuffix) {
            return ResolveRelationshipTarget(part, r.attribute("Target").value());
        }
    }
    return {};
}

}  // namespace host

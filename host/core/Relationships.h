#pragma once

// The relationships of a package's parts (Open Packaging Conventions): where
// a part's relationships part is, how a relationship's target names a part,
// and what a parsed relationships part says.

#include <string>
#include <string_view>
#include <unordered_map>

#include <pugixml.hpp>

namespace host {

// The relationships part of a part: "visio/_rels/document.xml.rels" for
// "visio/document.xml"; "_rels/.rels" for "".
std::string RelationshipsPartOf(const std::string& part);

// Resolves a relationship target ("../masters/master1.xml") against the part
// that holds the relationship ("visio/pages/page1.xml"); an absolute target
// ("/visio/x.xml") is taken from the package root.
std::string ResolveRelationshipTarget(const std::string& fromPart, const std::string& target);

// Id -> resolved target part name of the internal relationships in `rels`,
// the relationships part of `part`.
std::unordered_map<std::string, std::string> RelationshipTargets(const pugi::xml_document& rels,
                                                                 const std::string& part);

// The resolved target of the first internal relationship in `rels` (the
// relationships part of `part`) whose Type ends with `typeSuffix`; empty
// when there is none.
std::string RelatedTarget(const pugi::xml_document& rels, const std::string& part,
                          std::string_view typeSuffix);

}  // namespace host

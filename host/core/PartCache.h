#pragma once

// The parts of a package as a Package holds them: each entry of its ZIP
// archive with what was made of it (the DOM parsed from it, bytes that
// replace it, whether it is to be written again), within the bounds on what
// the parts may take together (PackageLimits): the bytes inflated and the
// memory of the parsed XML, each part's parser given what is left of it.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "host/core/Package.h"
#include "host/core/ShapeContent.h"
#include "host/core/ZipArchive.h"

namespace host {

struct Part {
    ZipEntry stored;  // the archive's entry; of an added part, only its name and time
    bool inArchive = true;
    bool changed = false;  // to be written from its DOM
    std::unique_ptr<pugi::xml_document> dom;
    std::string parseError;
    bool hasBytes = false;
    std::string bytes;  // replacement bytes set by SetBytes
    bool cut = false;   // parsed with only the cache's ShapeContent of its shapes

    const std::string& Name() const { return stored.name; }
    // Written afresh at a save (from its DOM or its bytes), not copied.
    bool Fresh() const { return (changed && dom) || hasBytes; }
};

class PartCache {
  public:
    explicit PartCache(PackageLimits limits) : m_limits(limits) {}
    PartCache(const PartCache&) = delete;
    PartCache& operator=(const PartCache&) = delete;

    // Takes the entries of `archive` as the parts, in its order. The DOM (or
    // parse error) of a part of the same name is kept: after a save, the new
    // archive holds what the DOMs hold. Changes and replacement bytes go.
    void Adopt(std::unique_ptr<ZipArchive> archive);

    const ZipArchive& Archive() const { return *m_archive; }
    // In the archive's order, then the added parts.
    const std::vector<std::unique_ptr<Part>>& Parts() const { return m_parts; }
    const std::vector<std::string>& Names() const { return m_names; }
    Part* Find(const std::string& name) const;

    // As Package::ReadPart, Xml, PreloadXml, KeepOfShapes, MarkChanged and
    // SetPartBytes.
    std::string Read(const std::string& name) const;
    pugi::xml_document& Xml(const std::string& name);
    void Preload(const std::vector<std::string>& names);
    void KeepOfShapes(const std::vector<std::string>& pageParts, const ShapeContent& content);
    // True when parts may be parsed with only some of their shapes' content.
    bool Cuts() const { return !m_content.IsWhole(); }
    void MarkChanged(const std::string& name);
    bool AnyChanged() const;
    void SetBytes(const std::string& name, std::string bytes);

  private:
    [[noreturn]] void Fail(const std::string& problem) const;
    [[noreturn]] void TooLarge(Part& part, std::uint64_t used);
    void CheckBounds(const Part& part) const;
    // Inflates the part's entry into `out` and counts it.
    void Inflate(const Part& part, char* out) const;
    // Fills a buffer from the parser's allocator with the part's text, cut
    // to m_content when the part asks for it; the buffer may move. Returns
    // the size to parse.
    std::size_t FillParseBuffer(const Part& part, char*& buffer);
    // Cuts a part's inflated text in `buffer` (of `size` bytes) down to
    // m_content when the part asks for it; the buffer may move. `again`
    // fills the buffer with the whole text again when it could not be cut.
    // Returns the size to parse; 0 when `again` failed.
    template <typename Again>
    std::size_t CutToContent(const Part& part, char*& buffer, std::size_t size,
                             const Again& again) const;

    PackageLimits m_limits;
    std::unique_ptr<ZipArchive> m_archive;
    std::vector<std::unique_ptr<Part>> m_parts;
    std::vector<std::string> m_names;
    std::unordered_map<std::string, Part*> m_byName;
    mutable std::uint64_t m_inflated = 0;  // bytes inflated so far
    std::uint64_t m_xmlBytes = 0;          // taken by the parts parsed so far
    ShapeContent m_content;                // what the parts marked to be cut keep
};

}  // namespace host

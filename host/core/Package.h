#pragma once

// A .vsdx package kept as its ZIP entries. XML parts are parsed on demand
// (pugixml, in place) and kept; saving writes the parts that were marked
// changed from their DOM and copies every other entry's compressed bytes
// unchanged, in the original entry order.
//
// The Package reads and replaces the file; its pieces do the rest: the
// archive read (ZipArchive.h), the parts kept within their bounds
// (PartCache.h), the new archive written (ZipWriter.h, or LibzipWriter.h
// for what only the ZIP library writes) and the relationships between the
// parts (Relationships.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "host/core/FileIdentity.h"
#include "host/core/ShapeContent.h"

namespace host {

class PartCache;

// Reports progress of long work: done out of total (units are the caller's).
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

// Bounds on what a package may inflate to; exceeding one is an error, not an
// allocation.
//
// The parsed XML parts of a drawing together may take 1 GB (their text and
// the parser's nodes, counted as the parser allocates). The largest real
// drawing we have (0.9 MB, 3.6 MB of XML) takes 7 MB; the generated
// 20,000-shape drawing of the benchmarks (27 MB, 154 MB of XML with 2 KB
// notes) 277 MB. A small file of highly compressible XML that would take
// more is refused when the parser reaches the bound, before the memory is
// gone.
// The memory the parsed XML of one drawing may take by default: the
// JOTLET_MEMORY_LIMIT setting, else three quarters of the memory available
// on the machine now (at least 256 MB). Throws base::RuntimeError for a
// setting that is not a byte count.
std::uint64_t MachineXmlBudget();

struct PackageLimits {
    std::uint64_t maxEntryBytes = 1ull << 30;        // one entry, inflated
    std::uint64_t maxTotalBytes = 4ull << 30;        // all entries read, inflated, together
    std::uint64_t maxXmlBytes = MachineXmlBudget();  // memory of the parsed XML parts together
    // The file itself, which is held in memory whole: never more than the
    // machine's physical memory either.
    std::uint64_t maxFileBytes = 4ull << 30;
};

class Package {
  public:
    // Opens the file and reads its entry list. Throws base::RuntimeError
    // naming the file and the problem: missing or unreadable file, a binary
    // .vsd or XML .vdx drawing (recognised by content), not a ZIP, a damaged ZIP.
    // The file's bytes are read once and kept: a later rewrite of the file by
    // another program changes nothing of what this package reads or saves.
    // Opening changes nothing on disk.
    // Only a regular file (or a link to one) is read: a folder, a pipe or a
    // device is refused at once, without waiting for a writer, and a file
    // whose first bytes are not a package's, or whose last hold no ZIP
    // directory, is refused before the rest is read, as is one larger than
    // the limits allow.
    static std::unique_ptr<Package> Open(const std::string& path, PackageLimits limits = {});
    // Refuses, as Open would, what is no drawing by what the file is and by
    // its first and last bytes, reading no more than those: for a caller
    // that does something first (takes a lock) that should not happen for
    // such a file.
    static void CheckFile(const std::string& path, PackageLimits limits = {});
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    const std::string& Path() const { return m_path; }
    // Entry names in ZIP order.
    const std::vector<std::string>& PartNames() const;
    bool HasPart(const std::string& name) const;
    // The inflated bytes of a part; throws when missing, damaged or over the
    // bounds. For a part already parsed and changed, the bytes are the
    // original entry's, not the DOM's.
    std::string ReadPart(const std::string& name) const;
    // The parsed DOM of an XML part, parsed on first use and kept. Throws
    // naming the part when it is missing or malformed.
    pugi::xml_document& Xml(const std::string& name);
    // Null when the part has not been parsed yet (never parses).
    pugi::xml_document* ParsedXml(const std::string& name);
    // The parsed DOM of a part, or nullptr when missing or malformed (never throws).
    pugi::xml_document* TryXml(const std::string& name);
    // Inflates and parses, on several threads, those of the named XML parts
    // that are not parsed yet; each is then what Xml gives, inflated straight
    // into the parser's buffer. A part that is missing, replaced, over the
    // limits or damaged is left for Xml to read and report as it does.
    void PreloadXml(const std::vector<std::string>& names);
    // The named page parts, when parsed, keep only `content` of their shapes
    // (see ShapeContent). Parts parsed already stay as they are. A package
    // with such parts refuses to save.
    void KeepOfShapes(const std::vector<std::string>& pageParts, const ShapeContent& content);

    // The part will be written from its DOM at the next save.
    void MarkChanged(const std::string& name);
    bool IsChanged(const std::string& name) const;
    bool AnyChanged() const;
    // Replaces (or adds, at the end) a part with raw bytes.
    void SetPartBytes(const std::string& name, std::string bytes);

    // Writes the package atomically to `path` (the own path for a save): a
    // temporary file beside it, flushed to disk, given the replaced file's
    // owner, mode and extended attributes (see FileAttributes.h), then
    // renamed over it (over the file a symbolic link names, for a link). A
    // file this user may not write is refused. On any failure the target is
    // left as it was and base::RuntimeError is thrown. After a save to
    // `path` the package reads what it wrote. A save also removes what dead
    // writers of `path` left beside it: their temporary files, and a lock
    // file of ours that nobody holds (see TempFile.h, DrawingLock.h).
    void Save(const std::string& path, const Progress& progress = {});

    // The file as it was read (at Open) or written (at the last Save).
    const FileIdentity& Identity() const { return m_identity; }

    // The element beside a part's document element that keeps nodes removed
    // from it (for undo); Save and Serialize leave it out.
    static constexpr const char* kRemovedNodes = "jotlet.removed";

    // How the parts are parsed: declarations, white space between elements,
    // comments, instructions and document types kept, so that a part
    // written back holds what it held.
    static constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                              pugi::parse_ws_pcdata | pugi::parse_comments |
                                              pugi::parse_pi | pugi::parse_doctype;

    // Serialises one DOM the way Save writes it (single quotes, &#xA; for
    // newlines in attributes); exposed for benchmarks and tests.
    static std::string Serialize(const pugi::xml_document& doc);

    // Resolves a relationship target ("../masters/master1.xml") against the
    // part that holds the relationship ("visio/pages/page1.xml"); an absolute
    // target ("/visio/x.xml") is taken from the package root.
    static std::string ResolveTarget(const std::string& fromPart, const std::string& target);
    // The relationships part of a part: "visio/_rels/document.xml.rels" for
    // "visio/document.xml"; "_rels/.rels" for "".
    static std::string RelsPartOf(const std::string& part);
    // Id -> resolved target part name of a part's relationships; empty when
    // the part has none.
    std::unordered_map<std::string, std::string> Relationships(const std::string& part);
    // The resolved target of the first relationship of `part` whose Type ends
    // with `typeSuffix` ("/theme"); empty when there is none. Throws like
    // Xml when the relationships part is malformed.
    std::string RelatedPart(const std::string& part, std::string_view typeSuffix);

  private:
    Package() = default;

    std::string m_path;
    FileIdentity m_identity;
    std::unique_ptr<PartCache> m_parts;
};

}  // namespace host

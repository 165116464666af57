/*
 * Holds each part as archive entry, replacement bytes, DOM or remembered parse error, and makes
 * the DOM on demand. Adopt has to run before anything that reaches the archive. Xml parses one
 * part and Preload several at once; both inflate into a buffer that the parser takes over, cut
 * first for parts that KeepOfShapes marked. Both draw on two running totals, m_inflated and
 * m_xmlBytes, held against m_limits. Replacement bytes from SetBytes take precedence over the
 * archive's entry in Read and Xml.
 */
#include "host/core/PartCache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "base/RuntimeError.h"
#include "host/core/ParseBudget.h"
#include "hostapi/HostError.h"

namespace host {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

void PartCache::Fail(const std::string& problem) const {
    throw RuntimeError(HostError::BadArgument, m_archive->File() + ": " + problem);
}

// Builds the new lists beside the old ones, because Find still has to look up the old parts while
// their DOMs are moved over. The members are replaced only at the end, which destroys the old
// parts, so a Part pointer from before the call must not be used after it.
void PartCache::Adopt(std::unique_ptr<ZipArchive> archive) {
    std::vector<std::unique_ptr<Part>> parts;
    std::vector<std::string> names;
    std::unordered_map<std::string, Part*> byName;
    parts.reserve(archive->Entries().size());
    names.reserve(archive->Entries().size());
    for (const ZipEntry& entry : archive->Entries()) {
        auto part = std::make_unique<Part>();
        part->stored = entry;
        if (Part* old = Find(entry.name)) {
            part->dom = std::move(old->dom);
            part->parseError = std::move(old->parseError);
        }
        byName.emplace(entry.name, part.get());
        names.push_back(entry.name);
        parts.push_back(std::move(part));
    }
    m_archive = std::move(archive);
    m_parts = std::move(parts);
    m_names = std::move(names);
    m_byName = std::move(byName);
}

Part* PartCache::Find(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

// Has to come before the buffer is allocated, as the size is the one the entry states. The total
// counts every inflation, so reading the same part twice uses up its size twice.
void PartCache::CheckBounds(const Part& part) const {
    const std::uint64_t size = part.stored.size;
    if (size > m_limits.maxEntryBytes || m_inflated + size > m_limits.maxTotalBytes) {
        Fail("the part '" + part.Name() + "' inflates to " + std::to_string(size) +
             " bytes, more than this program accepts");
    }
}

void PartCache::Inflate(const Part& part, char* out) const {
    m_archive->Inflate(part.stored, out);
    m_inflated += part.stored.size;
}

// Returns replacement bytes without touching the bounds; only an inflation is checked and counted.
std::string PartCache::Read(const std::string& name) const {
    Part* part = Find(name);
    if (!part) {
        Fail("the part '" + name + "' is missing");
    }
    if (part->hasBytes) {
        return part->bytes;
    }
    CheckBounds(*part);
    std::string out;
    out.resize(static_cast<std::size_t>(part->stored.size));
    Inflate(*part, out.data());
    return out;
}

template <typename Again>
std::size_t PartCache::CutToContent(const Part& part, char*& buffer, std::size_t size,
                                    const Again& again) const {
    if (!part.cut || size == 0) {
        return size;
    }
    const std::size_t kept = host::KeepOfShapes(buffer, size, m_content);
    if (kept == 0) {
        // Not markup the cutting follows: the whole text goes to the parser,
        // which says what is wrong with it.
        return again(buffer) ? size : 0;
    }
    if (kept < size) {
        // Both sizes include the one extra byte the buffer was allocated with, so the budget is
        // credited with exactly size - kept bytes.
        buffer = ShrinkParseBuffer(buffer, size + 1, kept + 1);
    }
    return kept;
}

// Replacement bytes are copied whole and never cut. `buffer` is a reference because cutting may
// move it, and the caller must free or hand over the current address.
std::size_t PartCache::FillParseBuffer(const Part& part, char*& buffer) {
    if (part.hasBytes) {
        std::memcpy(buffer, part.bytes.data(), part.bytes.size());
        return part.bytes.size();
    }
    Inflate(part, buffer);
    return CutToContent(part, buffer, static_cast<std::size_t>(part.stored.size), [&](char* again) {
        Inflate(part, again);
        return true;
    });
}

pugi::xml_document& PartCache::Xml(const std::string& name) {
    Part* part = Find(name);
    if (!part) {
        Fail("the part '" + name + "' is missing");
    }
    if (part->dom) {
        return *part->dom;
    }
    // A part that failed once fails again with the same message, without another parse, until
    // SetBytes clears the error.
    if (!part->parseError.empty()) {
        Fail(part->parseError);
    }
    InstallParseBudget();
    ParseBudget budget;
    // The min keeps the unsigned subtraction from wrapping: with a limit of 1000 and 300 taken,
    // 700 are left; with 1000 or more taken, 0.
    budget.limit = m_limits.maxXmlBytes - std::min(m_xmlBytes, m_limits.maxXmlBytes);
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result r;
    {
        const BudgetScope scope(budget);
        // Inflated straight into the buffer the parser takes over.
        if (!part->hasBytes) {
            CheckBounds(*part);
        }
        // The extra byte makes even an empty part ask for one byte, so null can only mean that the
        // budget or the memory is short.
        char* buffer = AllocateParseBuffer(
            (part->hasBytes ? part->bytes.size() : static_cast<std::size_t>(part->stored.size)) +
            1);
        if (!buffer) {
            TooLarge(*part, budget.used);
        }
        std::size_t size = 0;
        try {
            size = FillParseBuffer(*part, buffer);
        } catch (...) {
            FreeParseBuffer(buffer);
            throw;
        }
        // From here the document owns the buffer, even when the parse fails, so none of the error
        // paths below free it.
        r = doc->load_buffer_inplace_own(buffer, size, Package::kParseOptions);
    }
    if (!r && (budget.exceeded || r.status == pugi::status_out_of_memory)) {
        // Frees the partial tree before the message is built.
        doc.reset();
        TooLarge(*part, budget.used);
    }
    if (!r) {
        part->parseError = "the part '" + name + "' is not well-formed XML (" + r.description() +
                           " at byte " + std::to_string(r.offset) + ")";
        Fail(part->parseError);
    }
    if (!doc->document_element()) {
        part->parseError = "the part '" + name + "' holds no XML element";
        Fail(part->parseError);
    }
    // Only a DOM that is kept is charged; a failed parse leaves the total as it was.
    m_xmlBytes += budget.used;
    part->dom = std::move(doc);
    return *part->dom;
}

void PartCache::TooLarge(Part& part, std::uint64_t used) {
    // Rounds up to whole megabytes, so a single byte shows as 1 MB and never as 0.
    auto mb = [](std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); };
    const std::uint64_t text = part.hasBytes ? part.bytes.size() : part.stored.size;
    const std::uint64_t left = m_limits.maxXmlBytes - std::min(m_xmlBytes, m_limits.maxXmlBytes);
    part.parseError =
        "the XML parts of the drawing need more memory than this program gives "
        "them on this machine (" +
        mb(m_limits.maxXmlBytes) + " MB; JOTLET_MEMORY_LIMIT sets it): the part '" + part.Name() +
        "' (" + mb(text) + " MB of XML) had " + mb(left) +
        " MB left after the parts before it took " + mb(m_xmlBytes) + " MB, and had taken " +
        mb(std::max(used, text)) + " MB when it was stopped";
    Fail(part.parseError);
}

// Leaves out whatever Xml must report itself, and names given twice, which would have two threads
// parse one part. `total` adds up the sizes chosen so far, so the batch as a whole stays within
// maxTotalBytes.
void PartCache::Preload(const std::vector<std::string>& names) {
    std::vector<Part*> todo;
    std::uint64_t total = m_inflated;
    for (const std::string& name : names) {
        Part* part = Find(name);
        if (part == nullptr || !part->inArchive || part->hasBytes || part->dom ||
            !part->parseError.empty() || part->stored.size > m_limits.maxEntryBytes ||
            total + part->stored.size > m_limits.maxTotalBytes ||
            std::find(todo.begin(), todo.end(), part) != todo.end()) {
            continue;
        }
        total += part->stored.size;
        todo.push_back(part);
    }
    if (todo.size() < 2 || m_archive->Bytes().empty()) {
        return;
    }
    std::vector<std::unique_ptr<pugi::xml_document>> parsed(todo.size());
    std::vector<std::uint64_t> used(todo.size(), 0);
    // Each part may take its share of what the XML budget has left; a part
    // that needs more is parsed again by Xml with the whole rest.
    InstallParseBudget();
    // An even split: with 900 MB left and three parts, each may take 300 MB.
    const std::uint64_t share =
        (m_limits.maxXmlBytes - std::min(m_xmlBytes, m_limits.maxXmlBytes)) / todo.size();
    // The jobs write only to their own slots in `parsed` and `used`; the cache's totals and parts
    // are updated after the loop, so they need no lock.
    m_archive->ForEachInParallel(todo.size(), [&](const ZipArchive::Reader& reader, std::size_t i) {
        const Part& part = *todo[i];
        const std::size_t size = static_cast<std::size_t>(part.stored.size);
        ParseBudget budget;
        budget.limit = share;
        const BudgetScope scope(budget);
        char* buffer = AllocateParseBuffer(size + 1);
        const bool whole = buffer != nullptr && reader.InflateWhole(part.stored, buffer);
        std::size_t parsedSize = size;
        if (whole) {
            parsedSize = CutToContent(part, buffer, size, [&](char* again) {
                return reader.InflateWhole(part.stored, again);
            });
        }
        // A size of 0 for a part that has text means that the second inflation, after a failed
        // cut, failed too.
        if (!whole || (parsedSize == 0 && size != 0)) {
            if (buffer != nullptr) {
                FreeParseBuffer(buffer);
            }
            return;  // Xml reads it again and says what is wrong
        }
        std::unique_ptr<pugi::xml_document> doc(new (std::nothrow) pugi::xml_document());
        if (doc == nullptr) {
            FreeParseBuffer(buffer);
            return;
        }
        if (doc->load_buffer_inplace_own(buffer, parsedSize, Package::kParseOptions) &&
            doc->document_element() && !budget.exceeded) {
            parsed[i] = std::move(doc);
            used[i] = budget.used;
        }
    });
    // A part whose slot stayed empty adds nothing to the totals and gets no parse error, so Xml
    // starts on it afresh.
    for (std::size_t i = 0; i < todo.size(); ++i) {
        if (parsed[i]) {
            m_inflated += todo[i]->stored.size;
            m_xmlBytes += used[i];
            todo[i]->dom = std::move(parsed[i]);
        }
    }
}

void PartCache::KeepOfShapes(const std::vector<std::string>& pageParts,
                             const ShapeContent& content) {
    if (content.IsWhole()) {
        return;
    }
    // There is one content for the whole cache: a later call also changes what parts marked
    // earlier, but not parsed yet, will keep.
    m_content = content;
    for (const std::string& name : pageParts) {
        if (Part* part = Find(name); part != nullptr && part->dom == nullptr && !part->hasBytes) {
            part->cut = true;
        }
    }
}

void PartCache::MarkChanged(const std::string& name) {
    Part* part = Find(name);
    // A DOM is required because the save writes a changed part from it.
    if (!part || !part->dom) {
        throw RuntimeError(HostError::InvalidOperation,
                           m_archive->File() + ": the part '" + name + "' is not loaded");
    }
    part->changed = true;
}

bool PartCache::AnyChanged() const {
    return std::any_of(m_parts.begin(), m_parts.end(),
                       [](const auto& part) { return part->changed || part->hasBytes; });
}

void PartCache::SetBytes(const std::string& name, std::string bytes) {
    Part* part = Find(name);
    if (!part) {
        auto added = std::make_unique<Part>();
        added->stored.name = name;
        // An added part has no time of its own and borrows that of the first part, or 0 when there
        // is none.
        added->stored.mtime = m_parts.empty() ? 0 : m_parts.front()->stored.mtime;
        added->inArchive = false;
        part = added.get();
        m_byName.emplace(name, part);
        m_names.push_back(name);
        m_parts.push_back(std::move(added));
    }
    // Drops what was made of the old text, so that the next Xml parses the new bytes.
    part->dom.reset();
    part->parseError.clear();
    part->changed = false;
    part->hasBytes = true;
    part->bytes = std::move(bytes);
}

}  // namespace host

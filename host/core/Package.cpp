#include "host/core/Package.h"

#include "host/core/DrawingLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/RuntimeError.h"
#include "host/core/FileAttributes.h"
#include "base/ParallelFor.h"
#include "host/core/TempFile.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

constexpr unsigned kFormat =
    pugi::format_raw | pugi::format_attribute_single_quote | pugi::format_no_declaration;

class StringWriter final : public pugi::xml_writer {
  public:
    explicit StringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, size_t size) override {
        m_out.append(static_cast<const char*>(data), size);
    }

  private:
    std::string& m_out;
};

// pugixml writes control characters in attributes as decimal references;
// the host writes them in hex (&#xA;), so a changed part reads as its own.
std::string HexCharRefs(std::string text) {
    if (text.find("&#") == std::string::npos) {
        return text;
    }
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t pos = 0;
    while (true) {
        const std::size_t amp = text.find("&#", pos);
        if (amp == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, amp - pos);
        static constexpr std::pair<std::string_view, std::string_view> kRefs[] = {
            {"&#10;", "&#xA;"}, {"&#13;", "&#xD;"}, {"&#9;", "&#x9;"}};
        bool replaced = false;
        for (const auto& [dec, hex] : kRefs) {
            if (text.compare(amp, dec.size(), dec) == 0) {
                out.append(hex);
                pos = amp + dec.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out.append("&#");
            pos = amp + 2;
        }
    }
    return out;
}

std::string ZipErrorText(zip_error_t* error) {
    const char* s = zip_error_strerror(error);
    return s ? s : "unknown error";
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

// Inflates a stored or deflated entry of `za` in one pass: its compressed
// bytes are read whole and inflated straight into `out`, which must come to
// exactly `size` bytes with the entry's CRC. False when the entry is of
// another kind or does not inflate so; the caller then reads it through
// libzip's stream, which says what is wrong.
bool InflateWhole(zip_t* za, zip_uint64_t index, std::int32_t method, std::uint32_t crc,
                  zip_uint64_t compSize, zip_uint64_t size, char* out) {
    if (method != ZIP_CM_STORE && method != ZIP_CM_DEFLATE) {
        return false;
    }
    if (method == ZIP_CM_STORE && compSize != size) {
        return false;
    }
    zip_file_t* zf = zip_fopen_index(za, index, ZIP_FL_COMPRESSED);
    if (zf == nullptr) {
        return false;
    }
    // Stored data is read straight into place; deflated data into a buffer of its own.
    std::unique_ptr<char[]> packed;
    char* into = out;
    if (method == ZIP_CM_DEFLATE) {
        packed.reset(new (std::nothrow) char[compSize + 1]);
        into = packed.get();
    }
    zip_uint64_t got = 0;
    while (into != nullptr && got < compSize) {
        const zip_int64_t r = zip_fread(zf, into + got, compSize - got);
        if (r <= 0) {
            break;
        }
        got += static_cast<zip_uint64_t>(r);
    }
    zip_fclose(zf);
    if (into == nullptr || got != compSize) {
        return false;
    }
    if (method == ZIP_CM_DEFLATE) {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        if (d == nullptr) {
            return false;
        }
        std::size_t produced = 0;
        std::size_t consumed = 0;
        const libdeflate_result r = libdeflate_deflate_decompress_ex(
            d, into, static_cast<std::size_t>(compSize), out, static_cast<std::size_t>(size),
            &consumed, &produced);
        libdeflate_free_decompressor(d);
        if (r != LIBDEFLATE_SUCCESS || produced != size) {
            return false;
        }
    }
    return static_cast<std::uint32_t>(libdeflate_crc32(0, out, static_cast<std::size_t>(size))) ==
           crc;
}

}  // namespace

// What the XML parser of this thread may still allocate for the part it is
// parsing (null outside a parse); every allocation of the XML library goes
// through BudgetAllocate.
struct Package::ParseBudget {
    std::uint64_t limit = 0;
    std::uint64_t used = 0;
    bool exceeded = false;
};

namespace {

thread_local Package::ParseBudget* t_budget = nullptr;

void* BudgetAllocate(std::size_t size) {
    if (Package::ParseBudget* b = t_budget) {
        if (b->used + size > b->limit) {
            b->exceeded = true;
            return nullptr;
        }
        b->used += size;
    }
    return std::malloc(size);
}

void BudgetDeallocate(void* p) {
    std::free(p);
}

// The library's own functions are malloc and free too, so memory it took
// before this is installed is freed the same way.
void InstallParseBudget() {
    static std::once_flag once;
    std::call_once(once,
                   [] { pugi::set_memory_management_functions(BudgetAllocate, BudgetDeallocate); });
}

// Gives back the tail of a buffer from BudgetAllocate, which takes it from
// malloc; the buffer may move. The budget of the thread is credited.
char* ShrinkParseBuffer(char* buffer, std::size_t from, std::size_t to) {
    void* smaller = std::realloc(buffer, to);
    if (smaller == nullptr) {
        return buffer;
    }
    if (Package::ParseBudget* b = t_budget) {
        b->used -= std::min<std::uint64_t>(b->used, from - to);
    }
    return static_cast<char*>(smaller);
}

struct BudgetScope {
    explicit BudgetScope(Package::ParseBudget& budget) { t_budget = &budget; }
    ~BudgetScope() { t_budget = nullptr; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;
};

}  // namespace

struct Package::Entry {
    std::string name;
    zip_uint64_t index = 0;
    zip_uint64_t size = 0;
    zip_uint64_t compSize = 0;
    std::int32_t method = ZIP_CM_DEFLATE;
    std::uint32_t crc = 0;
    bool crcKnown = false;
    bool encrypted = false;
    std::uint8_t opsys = 0;        // the system the entry's attributes are of
    std::uint32_t attributes = 0;  // its external attributes
    time_t mtime = 0;
    bool inArchive = true;
    bool changed = false;
    std::unique_ptr<pugi::xml_document> dom;
    std::string parseError;
    bool hasBytes = false;
    std::string bytes;  // replacement bytes set by SetPartBytes
    bool cut = false;   // parsed with only the package's ShapeContent of its shapes
};

Package::~Package() {
    if (m_zip) {
        zip_discard(m_zip);
    }
}

void Package::Fail(const std::string& problem) const {
    throw RuntimeError(HostError::BadArgument, m_path + ": " + problem);
}

std::unique_ptr<Package> Package::Open(const std::string& path, PackageLimits limits) {
    std::unique_ptr<Package> pkg(new Package());
    pkg->m_path = path;
    pkg->m_limits = limits;

    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        pkg->Fail(std::string("cannot open the file: ") + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        pkg->Fail(std::string("cannot open the file: ") + std::strerror(e));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        pkg->Fail("is a folder, not a drawing");
    }
    std::vector<char> bytes;
    if (S_ISREG(st.st_mode)) {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            pkg->Fail(std::string("cannot read the file: ") + std::strerror(e));
        }
        if (n == 0) {
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    // The identity of what was read: a change during the read shows as a
    // change on disk afterwards.
    if (::fstat(fd, &st) == 0) {
        pkg->m_identity = FileIdentity::FromStat(st);
    }
    ::close(fd);
    const std::string head(bytes.data(), std::min<std::size_t>(bytes.size(), 4096));
    if (head.empty()) {
        pkg->Fail("the file is empty, not a .vsdx drawing");
    }
    if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        pkg->Fail("a binary .vsd drawing; this format is not supported yet (save it as .vsdx)");
    }
    {
        std::size_t i = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
        while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) {
            ++i;
        }
        if (i < head.size() && head[i] == '<') {
            if (head.find("VisioDocument") != std::string::npos) {
                pkg->Fail(
                    "an XML .vdx drawing; this format is not supported yet (save it as .vsdx)");
            }
            pkg->Fail("an XML file, not a .vsdx drawing (a .vsdx drawing is a ZIP package)");
        }
    }
    if (!StartsWith(head, "PK")) {
        pkg->Fail("not a .vsdx drawing (not a ZIP package)");
    }
    pkg->Reopen(std::move(bytes));
    RemoveLeftoverTemps(SaveTargetOf(path));
    DrawingLock::RemoveStale(path);
    return pkg;
}

void Package::Reopen(std::vector<char> bytes) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
    if (!za) {
        const int err = zip_error_code_zip(&ze);
        const std::string text = ZipErrorText(&ze);
        zip_error_fini(&ze);
        if (src) {
            zip_source_free(src);
        }
        if (err == ZIP_ER_NOZIP) {
            // It starts like a ZIP package, so its directory is what is missing.
            Fail("damaged ZIP package (no central directory: the file may be truncated)");
        }
        Fail("damaged ZIP package (" + text + ")");
    }
    zip_error_fini(&ze);
    const zip_int64_t n = zip_get_num_entries(za, 0);
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<std::string> names;
    std::unordered_map<std::string, Entry*> byName;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t zs;
        zip_stat_init(&zs);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &zs) != 0 || !zs.name) {
            zip_discard(za);
            Fail("damaged ZIP package (unreadable entry " + std::to_string(i) + ")");
        }
        auto e = std::make_unique<Entry>();
        e->name = zs.name;
        e->index = static_cast<zip_uint64_t>(i);
        e->size = (zs.valid & ZIP_STAT_SIZE) ? zs.size : 0;
        e->compSize = (zs.valid & ZIP_STAT_COMP_SIZE) ? zs.comp_size : 0;
        e->method = (zs.valid & ZIP_STAT_COMP_METHOD) ? zs.comp_method : ZIP_CM_DEFLATE;
        e->mtime = (zs.valid & ZIP_STAT_MTIME) ? zs.mtime : 0;
        e->crcKnown = (zs.valid & ZIP_STAT_CRC) != 0;
        e->crc = e->crcKnown ? zs.crc : 0;
        e->encrypted =
            !(zs.valid & ZIP_STAT_ENCRYPTION_METHOD) || zs.encryption_method != ZIP_EM_NONE;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, e->index, 0, &opsys, &attributes) == 0) {
            e->opsys = opsys;
            e->attributes = attributes;
        }
        if (byName.count(e->name)) {
            zip_discard(za);
            Fail("damaged ZIP package (entry '" + e->name + "' appears twice)");
        }
        byName.emplace(e->name, e.get());
        names.push_back(e->name);
        entries.push_back(std::move(e));
    }
    if (m_zip) {
        // A save: the new archive has the same entries in the same order;
        // keep the parsed DOMs, which are what the new file holds.
        for (auto& e : entries) {
            if (Entry* old = Find(e->name)) {
                e->dom = std::move(old->dom);
                e->parseError = std::move(old->parseError);
            }
        }
        zip_discard(m_zip);
    }
    m_zip = za;
    m_bytes = std::move(bytes);
    m_entries = std::move(entries);
    m_names = std::move(names);
    m_byName = std::move(byName);
}

Package::Entry* Package::Find(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

bool Package::HasPart(const std::string& name) const {
    return Find(name) != nullptr;
}

std::string Package::ReadPart(const std::string& name) const {
    Entry* e = Find(name);
    if (!e) {
        Fail("the part '" + name + "' is missing");
    }
    if (e->hasBytes) {
        return e->bytes;
    }
    CheckBounds(*e);
    std::string out;
    out.resize(static_cast<std::size_t>(e->size));
    Inflate(*e, out.data());
    return out;
}

void Package::CheckBounds(const Entry& e) const {
    if (e.size > m_limits.maxEntryBytes || m_inflated + e.size > m_limits.maxTotalBytes) {
        Fail("the part '" + e.name + "' inflates to " + std::to_string(e.size) +
             " bytes, more than this program accepts");
    }
}

void Package::Inflate(const Entry& e, char* out) const {
    const std::string& name = e.name;
    if (e.crcKnown && !e.encrypted &&
        InflateWhole(m_zip, e.index, e.method, e.crc, e.compSize, e.size, out)) {
        m_inflated += e.size;
        return;
    }
    zip_file_t* zf = zip_fopen_index(m_zip, e.index, 0);
    if (!zf) {
        Fail("damaged ZIP package (cannot read '" + name +
             "': " + ZipErrorText(zip_get_error(m_zip)) + ")");
    }
    zip_uint64_t got = 0;
    while (got < e.size) {
        const zip_int64_t r = zip_fread(zf, out + got, e.size - got);
        if (r < 0) {
            const std::string text = ZipErrorText(zip_file_get_error(zf));
            zip_fclose(zf);
            Fail("damaged ZIP package (cannot inflate '" + name + "': " + text + ")");
        }
        if (r == 0) {
            break;
        }
        got += static_cast<zip_uint64_t>(r);
    }
    // An entry that inflates past its declared size is damaged (or hostile).
    char extra = 0;
    const zip_int64_t more = zip_fread(zf, &extra, 1);
    const int closed = zip_fclose(zf);
    if (got != e.size || more != 0 || closed != 0) {
        Fail("damaged ZIP package ('" + name + "' does not inflate to its recorded size)");
    }
    m_inflated += e.size;
}

pugi::xml_document* Package::ParsedXml(const std::string& name) {
    Entry* e = Find(name);
    return e ? e->dom.get() : nullptr;
}

pugi::xml_document& Package::Xml(const std::string& name) {
    Entry* e = Find(name);
    if (!e) {
        Fail("the part '" + name + "' is missing");
    }
    if (e->dom) {
        return *e->dom;
    }
    if (!e->parseError.empty()) {
        Fail(e->parseError);
    }
    InstallParseBudget();
    ParseBudget budget;
    budget.limit = m_limits.maxXmlBytes - std::min(m_xmlBytes, m_limits.maxXmlBytes);
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result r;
    {
        const BudgetScope scope(budget);
        // Inflated straight into the buffer the parser takes over.
        std::size_t size = e->hasBytes ? e->bytes.size() : static_cast<std::size_t>(e->size);
        if (!e->hasBytes) {
            CheckBounds(*e);
        }
        void* buffer = pugi::get_memory_allocation_function()(size + 1);
        if (!buffer) {
            TooLarge(e, budget);
        }
        try {
            if (e->hasBytes) {
                std::memcpy(buffer, e->bytes.data(), size);
            } else {
                Inflate(*e, static_cast<char*>(buffer));
                char* text = static_cast<char*>(buffer);
                size = CutToContent(*e, text, size, [&](char* again) {
                    Inflate(*e, again);
                    return true;
                });
                buffer = text;
            }
        } catch (...) {
            pugi::get_memory_deallocation_function()(buffer);
            throw;
        }
        r = doc->load_buffer_inplace_own(buffer, size, kParseOptions);
    }
    if (!r && (budget.exceeded || r.status == pugi::status_out_of_memory)) {
        doc.reset();
        TooLarge(e, budget);
    }
    if (!r) {
        e->parseError = "the part '" + name + "' is not well-formed XML (" + r.description() +
                        " at byte " + std::to_string(r.offset) + ")";
        Fail(e->parseError);
    }
    if (!doc->document_element()) {
        e->parseError = "the part '" + name + "' holds no XML element";
        Fail(e->parseError);
    }
    m_xmlBytes += budget.used;
    e->dom = std::move(doc);
    return *e->dom;
}

void Package::TooLarge(Entry* e, const ParseBudget& budget) {
    e->parseError = "the XML parts of the drawing need more memory than this program gives them (" +
                    std::to_string(m_limits.maxXmlBytes >> 20) + " MB); the part '" + e->name +
                    "' alone took " + std::to_string(budget.used >> 20) + " MB before it was stopped";
    Fail(e->parseError);
}

void Package::PreloadXml(const std::vector<std::string>& names) {
    std::vector<Entry*> todo;
    std::uint64_t total = m_inflated;
    for (const std::string& name : names) {
        Entry* e = Find(name);
        if (e == nullptr || !e->inArchive || e->hasBytes || e->dom || !e->parseError.empty() ||
            e->size > m_limits.maxEntryBytes || total + e->size > m_limits.maxTotalBytes ||
            std::find(todo.begin(), todo.end(), e) != todo.end()) {
            continue;
        }
        total += e->size;
        todo.push_back(e);
    }
    if (todo.size() < 2 || m_bytes.empty()) {
        return;
    }
    std::vector<std::unique_ptr<pugi::xml_document>> parsed(todo.size());
    std::vector<std::uint64_t> used(todo.size(), 0);
    // Each part may take its share of what the XML budget has left; a part
    // that needs more is parsed again by Xml with the whole rest.
    InstallParseBudget();
    const std::uint64_t share =
        (m_limits.maxXmlBytes - std::min(m_xmlBytes, m_limits.maxXmlBytes)) / todo.size();
    std::atomic<std::size_t> next{0};
    // Each thread reads the file's bytes through a ZIP handle of its own.
    auto work = [&] {
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* src = zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, &ze);
        zip_t* za = src != nullptr ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr;
        if (za == nullptr) {
            if (src != nullptr) {
                zip_source_free(src);
            }
            zip_error_fini(&ze);
            return;
        }
        for (std::size_t i = next++; i < todo.size(); i = next++) {
            const Entry& e = *todo[i];
            const std::size_t size = static_cast<std::size_t>(e.size);
            ParseBudget budget;
            budget.limit = share;
            const BudgetScope scope(budget);
            char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size + 1));
            const bool whole = buffer != nullptr && e.crcKnown && !e.encrypted &&
                               InflateWhole(za, e.index, e.method, e.crc, e.compSize, e.size,
                                            buffer);
            std::size_t parsedSize = size;
            if (whole) {
                parsedSize = CutToContent(e, buffer, size, [&](char* again) {
                    return InflateWhole(za, e.index, e.method, e.crc, e.compSize, e.size, again);
                });
            }
            if (!whole || (parsedSize == 0 && size != 0)) {
                if (buffer != nullptr) {
                    pugi::get_memory_deallocation_function()(buffer);
                }
                continue;  // Xml reads it again and says what is wrong
            }
            auto doc = std::make_unique<pugi::xml_document>();
            if (doc->load_buffer_inplace_own(buffer, parsedSize, kParseOptions) &&
                doc->document_element() && !budget.exceeded) {
                parsed[i] = std::move(doc);
                used[i] = budget.used;
            }
        }
        zip_discard(za);
        zip_error_fini(&ze);
    };
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < base::WorkerCount(todo.size()); ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads there take the rest
        }
    }
    work();
    for (std::thread& t : workers) {
        t.join();
    }
    for (std::size_t i = 0; i < todo.size(); ++i) {
        if (parsed[i]) {
            m_inflated += todo[i]->size;
            m_xmlBytes += used[i];
            todo[i]->dom = std::move(parsed[i]);
        }
    }
}

void Package::KeepOfShapes(const std::vector<std::string>& pageParts,
                           const ShapeContent& content) {
    if (content.IsWhole()) {
        return;
    }
    m_content = content;
    for (const std::string& name : pageParts) {
        if (Entry* e = Find(name); e != nullptr && e->dom == nullptr && !e->hasBytes) {
            e->cut = true;
        }
    }
}

std::size_t Package::CutToContent(const Entry& e, char*& buffer, std::size_t size,
                                  const std::function<bool(char*)>& again) const {
    if (!e.cut || size == 0) {
        return size;
    }
    const std::size_t kept = host::KeepOfShapes(buffer, size, m_content);
    if (kept == 0) {
        // Not markup the cutting follows: the whole text goes to the parser,
        // which says what is wrong with it.
        return again(buffer) ? size : 0;
    }
    if (kept < size) {
        buffer = ShrinkParseBuffer(buffer, size + 1, kept + 1);
    }
    return kept;
}

pugi::xml_document* Package::TryXml(const std::string& name) {
    try {
        return &Xml(name);
    } catch (const RuntimeError&) {
        return nullptr;
    }
}

void Package::MarkChanged(const std::string& name) {
    Entry* e = Find(name);
    if (!e || !e->dom) {
        throw RuntimeError(HostError::InvalidOperation,
                           m_path + ": the part '" + name + "' is not loaded");
    }
    e->changed = true;
}

bool Package::IsChanged(const std::string& name) const {
    Entry* e = Find(name);
    return e && (e->changed || e->hasBytes);
}

bool Package::AnyChanged() const {
    for (const auto& e : m_entries) {
        if (e->changed || e->hasBytes) {
            return true;
        }
    }
    return false;
}

void Package::SetPartBytes(const std::string& name, std::string bytes) {
    Entry* e = Find(name);
    if (!e) {
        auto ne = std::make_unique<Entry>();
        ne->name = name;
        ne->inArchive = false;
        ne->mtime = m_entries.empty() ? 0 : m_entries.front()->mtime;
        e = ne.get();
        m_byName.emplace(name, e);
        m_names.push_back(name);
        m_entries.push_back(std::move(ne));
    }
    e->dom.reset();
    e->parseError.clear();
    e->changed = false;
    e->hasBytes = true;
    e->bytes = std::move(bytes);
}

namespace {

// Cuts serialised text into pieces of about a megabyte as the writer gives
// it, never inside a character reference, and hands each piece on.
class PieceWriter final : public pugi::xml_writer {
  public:
    static constexpr std::size_t kPiece = 1 << 20;

    explicit PieceWriter(std::function<void(std::string)> emit) : m_emit(std::move(emit)) {
        m_text.reserve(kPiece + (64 << 10));
    }
    void write(const void* data, size_t size) override {
        m_text.append(static_cast<const char*>(data), size);
        if (m_text.size() >= kPiece) {
            Cut();
        }
    }
    // Hands on what is left.
    void Finish() {
        if (!m_text.empty()) {
            m_emit(std::move(m_text));
            m_text.clear();
        }
    }

  private:
    void Cut() {
        // A reference ("&#10;") is at most ten characters: one that has not
        // ended yet goes with the next piece.
        std::size_t cut = m_text.size();
        const std::size_t from = cut > 16 ? cut - 16 : 0;
        const std::size_t amp = m_text.rfind('&');
        if (amp != std::string::npos && amp >= from && m_text.find(';', amp) == std::string::npos) {
            cut = amp;
        }
        std::string rest(m_text, cut);
        m_text.resize(cut);
        m_emit(std::move(m_text));
        m_text = std::move(rest);
        m_text.reserve(kPiece + (64 << 10));
    }

    std::function<void(std::string)> m_emit;
    std::string m_text;
};

// Writes a DOM the way the host stores a part, through `writer`.
void WriteDocument(const pugi::xml_document& doc, pugi::xml_writer& writer) {
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            std::strcmp(child.name(), Package::kRemovedNodes) == 0) {
            continue;
        }
        if (child.type() == pugi::node_declaration) {
            // The host's own declaration form.
            std::string decl = "<?xml";
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                decl.append(" ").append(a.name()).append("='").append(a.value()).append("'");
            }
            decl.append(" ?>\r\n");
            writer.write(decl.data(), decl.size());
            continue;
        }
        child.print(writer, "", kFormat, pugi::encoding_utf8);
    }
}

// Deflates a part piece by piece while it is being written: the pieces are
// compressed on other threads as they come (each ended on a byte boundary,
// so that they join into one deflate stream), and the CRC of the whole is
// combined from theirs.
class PartDeflater {
  public:
    // `refs`: the pieces are serialised XML whose control-character
    // references are to be written in hex.
    explicit PartDeflater(bool refs) : m_refs(refs) {}
    ~PartDeflater() { Stop(); }
    PartDeflater(const PartDeflater&) = delete;
    PartDeflater& operator=(const PartDeflater&) = delete;

    void Add(std::string text) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_pieces.emplace_back().text = std::move(text);
        }
        m_ready.notify_one();
        // A second piece is the sign of a large part: start the helpers.
        if (m_pieces.size() == 2 && m_workers.empty()) {
            for (std::size_t t = 1; t < base::WorkerCount(8); ++t) {
                try {
                    m_workers.emplace_back([this] { Work(); });
                } catch (const std::system_error&) {
                    break;  // Finish compresses what the helpers there do not
                }
            }
        }
    }

    // Waits for every piece and appends the compressed part to `out`; its
    // CRC and size in `crc` and `size`. Throws std::runtime_error when the
    // compressor failed.
    void Finish(std::vector<char>& out, std::uint32_t& crc, std::uint64_t& size) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_ready.notify_all();
        Work();
        Stop();
        crc = 0;
        size = 0;
        for (const Piece& p : m_pieces) {
            if (p.failed) {
                throw std::runtime_error("compression failed");
            }
            out.insert(out.end(), p.data.begin(), p.data.end());
            crc = size == 0 ? p.crc
                            : static_cast<std::uint32_t>(
                                  crc32_combine(crc, p.crc, static_cast<z_off_t>(p.size)));
            size += p.size;
        }
        // An empty final block ends the stream.
        out.push_back('\x03');
        out.push_back('\x00');
    }

  private:
    struct Piece {
        std::string text;
        std::string data;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        bool failed = false;
    };

    void Work() {
        while (true) {
            Piece* p = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [&] { return m_next < m_pieces.size() || m_closing; });
                if (m_next == m_pieces.size()) {
                    return;
                }
                p = &m_pieces[m_next++];  // a deque keeps its elements in place
            }
            Compress(*p);
        }
    }

    void Compress(Piece& p) const {
        const std::string text = m_refs ? HexCharRefs(std::move(p.text)) : std::move(p.text);
        p.text = std::string();
        p.size = text.size();
        p.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, text.data(), text.size()));
        // Level 1: a rewritten page is about a tenth larger than at level 6
        // and deflates three times faster; saves stay quick.
        z_stream zs{};
        if (deflateInit2(&zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            p.failed = true;
            return;
        }
        p.data.resize(deflateBound(&zs, static_cast<uLong>(text.size())) + 16);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        zs.avail_in = static_cast<uInt>(text.size());
        zs.next_out = reinterpret_cast<Bytef*>(p.data.data());
        zs.avail_out = static_cast<uInt>(p.data.size());
        if (deflate(&zs, Z_SYNC_FLUSH) != Z_OK || zs.avail_in != 0) {
            p.failed = true;
        }
        p.data.resize(p.data.size() - zs.avail_out);
        deflateEnd(&zs);
    }

    void Stop() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_ready.notify_all();
        for (std::thread& t : m_workers) {
            t.join();
        }
        m_workers.clear();
    }

    const bool m_refs;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Piece> m_pieces;
    std::size_t m_next = 0;
    bool m_closing = false;
    std::vector<std::thread> m_workers;
};

// Deflates a part: the DOM serialised, or raw bytes.
void DeflatePart(const pugi::xml_document* doc, const std::string* bytes, std::vector<char>& out,
                 std::uint32_t& crc, std::uint64_t& size) {
    PartDeflater deflater(doc != nullptr);
    if (doc != nullptr) {
        PieceWriter writer([&](std::string piece) { deflater.Add(std::move(piece)); });
        WriteDocument(*doc, writer);
        writer.Finish();
    } else {
        for (std::size_t at = 0; at < bytes->size(); at += PieceWriter::kPiece) {
            deflater.Add(bytes->substr(at, PieceWriter::kPiece));
        }
    }
    deflater.Finish(out, crc, size);
}

// Bytes past the eighth of a wider field are zero.
void PutLe(std::vector<char>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(i < 8 ? static_cast<char>((value >> (8 * i)) & 0xFF) : '\0');
    }
}

void SetLe(std::vector<char>& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<std::size_t>(i)] =
            i < 8 ? static_cast<char>((value >> (8 * i)) & 0xFF) : '\0';
    }
}

// The MS-DOS date and time of a ZIP entry, in local time as ZIP tools keep it.
std::pair<std::uint16_t, std::uint16_t> DosDateTime(time_t t) {
    struct tm tm {};
    if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        return {0x21, 0};  // 1980-01-01 00:00
    }
    const auto date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) |
                                                 ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    const auto time =
        static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec >> 1));
    return {date, time};
}

bool IsAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

constexpr std::uint64_t kZip32Max = 0xFFFFFFFEull;
constexpr std::uint16_t kVersionNeeded = 20;  // 2.0: deflate
constexpr std::uint16_t kVersionMadeBy = 63;  // 6.3
constexpr std::uint8_t kUnix = 3;
constexpr std::uint32_t kNewFileAttributes = 0100666u << 16;

}  // namespace

std::string Package::Serialize(const pugi::xml_document& doc) {
    std::string out;
    PieceWriter writer([&](std::string piece) { out += HexCharRefs(std::move(piece)); });
    WriteDocument(doc, writer);
    writer.Finish();
    return out;
}

bool Package::AssembleDirect(std::vector<char>& out, const Progress& progress) {
    struct Written {
        std::uint64_t offset = 0;
        std::uint32_t crc = 0;
        std::uint64_t compSize = 0;
        std::uint64_t size = 0;
        std::int32_t method = ZIP_CM_DEFLATE;
    };
    std::uint64_t total = 0;
    for (const auto& e : m_entries) {
        const bool fresh = (e->changed && e->dom) || e->hasBytes;
        if (!fresh && (!e->inArchive || e->encrypted || !e->crcKnown ||
                       (e->method != ZIP_CM_STORE && e->method != ZIP_CM_DEFLATE))) {
            return false;  // kept as it is only by the ZIP library
        }
        total += e->compSize + 30 + e->name.size();
    }
    if (m_entries.size() >= 0xFFFF || total > kZip32Max) {
        return false;
    }
    out.reserve(static_cast<std::size_t>(total + total / 8 + (1 << 20)));
    std::vector<Written> written(m_entries.size());
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = *m_entries[i];
        Written& w = written[i];
        const bool fresh = (e.changed && e.dom) || e.hasBytes;
        w.offset = out.size();
        const auto [date, time] = DosDateTime(e.mtime);
        PutLe(out, 0x04034b50, 4);
        PutLe(out, kVersionNeeded, 2);
        PutLe(out, IsAscii(e.name) ? 0 : 0x0800, 2);
        PutLe(out, fresh ? ZIP_CM_DEFLATE : static_cast<std::uint16_t>(e.method), 2);
        PutLe(out, time, 2);
        PutLe(out, date, 2);
        const std::size_t sizes = out.size();
        out.insert(out.end(), 12, '\0');  // CRC, compressed and inflated size: below
        PutLe(out, e.name.size(), 2);
        PutLe(out, 0, 2);
        out.insert(out.end(), e.name.begin(), e.name.end());
        const std::size_t data = out.size();
        if (fresh) {
            DeflatePart(e.hasBytes ? nullptr : e.dom.get(), e.hasBytes ? &e.bytes : nullptr, out,
                        w.crc, w.size);
            w.method = ZIP_CM_DEFLATE;
        } else {
            out.resize(data + static_cast<std::size_t>(e.compSize));
            zip_file_t* zf = zip_fopen_index(m_zip, e.index, ZIP_FL_COMPRESSED);
            zip_uint64_t got = 0;
            while (zf != nullptr && got < e.compSize) {
                const zip_int64_t r = zip_fread(zf, out.data() + data + got, e.compSize - got);
                if (r <= 0) {
                    break;
                }
                got += static_cast<zip_uint64_t>(r);
            }
            if (zf != nullptr) {
                zip_fclose(zf);
            }
            if (got != e.compSize) {
                throw std::runtime_error("cannot read the part '" + e.name + "' of the drawing");
            }
            w.crc = e.crc;
            w.size = e.size;
            w.method = e.method;
        }
        w.compSize = out.size() - data;
        if (w.compSize > kZip32Max || w.size > kZip32Max || out.size() > kZip32Max) {
            return false;
        }
        SetLe(out, sizes, w.crc, 4);
        SetLe(out, sizes + 4, w.compSize, 4);
        SetLe(out, sizes + 8, w.size, 4);
        done += e.compSize + 30 + e.name.size();
        if (progress) {
            progress(static_cast<std::int64_t>(std::min<std::uint64_t>(999, done * 1000 / total)),
                     1000);
        }
    }
    const std::uint64_t directory = out.size();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = *m_entries[i];
        const Written& w = written[i];
        const auto [date, time] = DosDateTime(e.mtime);
        PutLe(out, 0x02014b50, 4);
        PutLe(out, (std::uint16_t{e.inArchive ? e.opsys : kUnix} << 8) | kVersionMadeBy, 2);
        PutLe(out, kVersionNeeded, 2);
        PutLe(out, IsAscii(e.name) ? 0 : 0x0800, 2);
        PutLe(out, static_cast<std::uint16_t>(w.method), 2);
        PutLe(out, time, 2);
        PutLe(out, date, 2);
        PutLe(out, w.crc, 4);
        PutLe(out, w.compSize, 4);
        PutLe(out, w.size, 4);
        PutLe(out, e.name.size(), 2);
        PutLe(out, 0, 2);  // extra fields
        PutLe(out, 0, 2);  // comment
        PutLe(out, 0, 2);  // disk
        PutLe(out, 0, 2);  // internal attributes
        PutLe(out, e.inArchive ? e.attributes : kNewFileAttributes, 4);
        PutLe(out, w.offset, 4);
        out.insert(out.end(), e.name.begin(), e.name.end());
    }
    const std::uint64_t directorySize = out.size() - directory;
    if (out.size() > kZip32Max) {
        return false;
    }
    PutLe(out, 0x06054b50, 4);
    PutLe(out, 0, 4);  // disks
    PutLe(out, m_entries.size(), 2);
    PutLe(out, m_entries.size(), 2);
    PutLe(out, directorySize, 4);
    PutLe(out, directory, 4);
    PutLe(out, 0, 2);  // comment
    return true;
}

namespace {

struct ProgressState {
    const Progress* progress;
};

void OnZipProgress(zip_t*, double fraction, void* ud) {
    auto* state = static_cast<ProgressState*>(ud);
    if (state->progress && *state->progress) {
        (*state->progress)(static_cast<std::int64_t>(fraction * 1000.0), 1000);
    }
}

std::string DirOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rewritten part, deflated here (in parallel, for a large part) and handed
// to libzip as compressed data, which it then copies like an unchanged entry.
struct DeflatedPart {
    std::string data;
    zip_uint64_t size = 0;
    std::uint32_t crc = 0;
    zip_uint64_t pos = 0;
    zip_error_t error{};
};

zip_int64_t DeflatedSource(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* d = static_cast<DeflatedPart*>(ud);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            d->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t n = std::min<zip_uint64_t>(len, d->data.size() - d->pos);
            std::memcpy(data, d->data.data() + d->pos, n);
            d->pos += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                        ZIP_STAT_ENCRYPTION_METHOD;
            st->size = d->size;
            st->comp_size = d->data.size();
            st->comp_method = ZIP_CM_DEFLATE;
            st->crc = d->crc;
            st->encryption_method = ZIP_EM_NONE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&d->error, data, len);
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_OPEN) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_READ) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_CLOSE) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_STAT) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ERROR) |
                   ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_FREE);
        default:
            zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

// Builds the package through the ZIP library: for entries the direct
// writer does not take (encrypted, other compression methods, ZIP64 sizes).
void Package::AssembleWithLibzip(std::vector<char>& written, const Progress& progress) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!sink) {
        const std::string text = ZipErrorText(&ze);
        zip_error_fini(&ze);
        throw std::runtime_error(text);
    }
    zip_source_keep(sink);
    zip_t* out = zip_open_from_source(sink, ZIP_TRUNCATE, &ze);
    if (!out) {
        const std::string text = ZipErrorText(&ze);
        zip_error_fini(&ze);
        zip_source_free(sink);
        throw std::runtime_error(text);
    }
    zip_error_fini(&ze);
    // Rewritten parts must outlive zip_close, which reads them.
    std::vector<std::unique_ptr<DeflatedPart>> keep;
    auto finish = [&] {
        for (auto& part : keep) {
            zip_error_fini(&part->error);
        }
        keep.clear();
    };
    try {
        for (const auto& e : m_entries) {
            zip_source_t* src = nullptr;
            bool fresh = false;
            if ((e->changed && e->dom) || e->hasBytes) {
                auto part = std::make_unique<DeflatedPart>();
                zip_error_init(&part->error);
                std::vector<char> deflated;
                std::uint32_t crc = 0;
                std::uint64_t size = 0;
                DeflatePart(e->hasBytes ? nullptr : e->dom.get(),
                            e->hasBytes ? &e->bytes : nullptr, deflated, crc, size);
                part->data.assign(deflated.begin(), deflated.end());
                part->crc = crc;
                part->size = size;
                keep.push_back(std::move(part));
                fresh = true;
                src = zip_source_function(out, DeflatedSource, keep.back().get());
            } else {
                src = zip_source_zip(out, m_zip, e->index, ZIP_FL_COMPRESSED, 0, -1);
            }
            if (!src) {
                throw std::runtime_error(ZipErrorText(zip_get_error(out)));
            }
            const zip_int64_t idx = zip_file_add(out, e->name.c_str(), src, ZIP_FL_ENC_UTF_8);
            if (idx < 0) {
                zip_source_free(src);
                throw std::runtime_error(ZipErrorText(zip_get_error(out)));
            }
            const auto i = static_cast<zip_uint64_t>(idx);
            // Every entry is handed over compressed with its method, so
            // libzip copies its bytes instead of compressing again.
            zip_set_file_compression(out, i, fresh ? ZIP_CM_DEFLATE : e->method, 0);
            zip_file_set_mtime(out, i, e->mtime, 0);
        }
    } catch (const std::exception&) {
        zip_discard(out);
        finish();
        zip_source_free(sink);
        throw;
    }
    ProgressState state{&progress};
    if (progress) {
        zip_register_progress_callback_with_state(out, 0.01, OnZipProgress, nullptr, &state);
    }
    if (zip_close(out) != 0) {
        const std::string text = ZipErrorText(zip_get_error(out));
        zip_discard(out);
        finish();
        zip_source_free(sink);
        throw std::runtime_error(text);
    }
    finish();
    zip_stat_t zs;
    zip_stat_init(&zs);
    bool read = zip_source_stat(sink, &zs) == 0 && (zs.valid & ZIP_STAT_SIZE) &&
                zip_source_open(sink) == 0;
    if (read) {
        written.resize(static_cast<std::size_t>(zs.size));
        read = zip_source_read(sink, written.data(), zs.size) ==
               static_cast<zip_int64_t>(zs.size);
        zip_source_close(sink);
    }
    zip_source_free(sink);
    if (!read) {
        throw std::runtime_error("cannot assemble the package");
    }
}

void Package::Save(const std::string& path, const Progress& progress) {
    const std::string target = SaveTargetOf(path);
    auto refuse = [&](const std::string& why) {
        throw RuntimeError(HostError::InvalidOperation, path + ": cannot save (" + why + ")");
    };
    if (!m_content.IsWhole()) {
        refuse("it was opened to read some of its cells only");
    }
    if (std::optional<std::string> problem = WriteProblem(target)) {
        refuse(*problem);
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;

    // The new package is built in memory, then written to a temporary file
    // whose name does not grow with the drawing's.
    std::vector<char> written;
    try {
        if (!AssembleDirect(written, progress)) {
            written.clear();
            AssembleWithLibzip(written, progress);
        }
    } catch (const std::exception& ex) {
        refuse(ex.what());
    }

    TempFile tmp;
    try {
        tmp = CreateTempBeside(target, replacing);
    } catch (const RuntimeError& e) {
        refuse(e.Description());
    }
    auto fail = [&](const std::string& why) {
        ::unlink(tmp.path.c_str());
        ::close(tmp.fd);
        refuse(why);
    };
    for (std::size_t done = 0; done < written.size();) {
        const ssize_t n = ::write(tmp.fd, written.data() + done, written.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(std::string("cannot write the new file: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    if (replacing) {
        try {
            KeepAttributes(target, old, tmp.fd);
        } catch (const RuntimeError& e) {
            fail(e.Description());
        }
    }
    if (::fsync(tmp.fd) != 0) {
        fail(std::string("cannot flush the new file: ") + std::strerror(errno));
    }
    if (::rename(tmp.path.c_str(), target.c_str()) != 0) {
        fail(std::string("cannot replace the file: ") + std::strerror(errno));
    }
    {
        const int dfd = ::open(DirOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    if (std::optional<FileIdentity> id = FileIdentity::OfDescriptor(tmp.fd)) {
        m_identity = *id;
    }
    ::close(tmp.fd);
    Reopen(std::move(written));
    m_path = path;
    for (auto& e : m_entries) {
        e->changed = false;
        e->hasBytes = false;
        e->bytes.clear();
    }
    RemoveLeftoverTemps(target);
    if (progress) {
        progress(1000, 1000);
    }
}

std::string Package::RelsPartOf(const std::string& part) {
    if (part.empty()) {
        return "_rels/.rels";
    }
    const std::size_t slash = part.rfind('/');
    if (slash == std::string::npos) {
        return "_rels/" + part + ".rels";
    }
    return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

std::string Package::ResolveTarget(const std::string& fromPart, const std::string& target) {
    std::vector<std::string> segs;
    auto push = [&](std::string_view s) {
        std::size_t p = 0;
        while (p <= s.size()) {
            std::size_t q = s.find('/', p);
            if (q == std::string_view::npos) {
                q = s.size();
            }
            std::string_view seg = s.substr(p, q - p);
            if (seg == "..") {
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
        push(target);
    } else {
        const std::size_t slash = fromPart.rfind('/');
        if (slash != std::string::npos) {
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

std::unordered_map<std::string, std::string> Package::Relationships(const std::string& part) {
    std::unordered_map<std::string, std::string> out;
    const std::string rels = RelsPartOf(part);
    if (!HasPart(rels)) {
        return out;
    }
    pugi::xml_document& doc = Xml(rels);
    for (pugi::xml_node r : doc.document_element().children("Relationship")) {
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) {
            continue;
        }
        out[r.attribute("Id").value()] = ResolveTarget(part, r.attribute("Target").value());
    }
    return out;
}

std::string Package::RelatedPart(const std::string& part, std::string_view typeSuffix) {
    const std::string rels = RelsPartOf(part);
    if (!HasPart(rels)) {
        return {};
    }
    for (pugi::xml_node r : Xml(rels).document_element().children("Relationship")) {
        const std::string_view type = r.attribute("Type").value();
        if (std::strcmp(r.attribute("TargetMode").value(), "External") != 0 &&
            type.size() >= typeSuffix.size() &&
            type.substr(type.size() - typeSuffix.size()) == typeSuffix) {
            return ResolveTarget(part, r.attribute("Target").value());
        }
    }
    return {};
}

}  // namespace host

/*
 * Holds a drawing's ZIP package in memory, gives out its parts as bytes or as parsed XML, and
 * writes the package back to disk. Open reads and checks the file, then hands its bytes to Reopen,
 * which builds the entry table that later lookups use. Xml inflates and parses a part on first use
 * and keeps the DOM in its entry; PreloadXml fills the same cache from several threads. Two
 * running totals, m_inflated and m_xmlBytes, hold this work to the limits given to Open. Save
 * deflates edited or replaced parts anew, copies the other entries still compressed, and ends in
 * Reopen, so the object then stands on the bytes just written.
 */
#include "host/Package.h"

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
#include <mutex>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

#include "base/RuntimeError.h"
#include "host/FileAttributes.h"
#include "host/ParallelFor.h"
#include "host/TempFile.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

using base::RuntimeError;
namespace HostError = hostapi::HostError;

// Whitespace-only text, comments, processing instructions and the doctype are kept in the DOM
// because Serialize writes a changed part from the DOM alone; whatever the parser dropped would be
// lost on the next save.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                   pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi |
                                   pugi::parse_doctype;
// Raw output adds no indentation or line breaks, which would otherwise become new text in the
// part. The declaration is left out here because Serialize writes it by hand.
constexpr unsigned kFormat =
    pugi::format_raw | pugi::format_attribute_single_quote | pugi::format_no_declaration;

// Appends to a string that the caller owns and that must outlive the writer, since only a
// reference is held.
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
    // Most text has no character reference at all, so it is returned without a second copy.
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
        // Copies the run before the reference, then either the hex form or, for a reference not in
        // the table, just its first two characters, with the rest following in the next run. So
        // "a&#10;b" becomes "a&#xA;b", while "&#38;" passes through unchanged.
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
    // For stored data the read loop writes compSize bytes straight into `out`, which has room for
    // `size`; unequal sizes could overrun it.
    if (method == ZIP_CM_STORE && compSize != size) {
        return false;
    }
    // ZIP_FL_COMPRESSED makes libzip hand over the raw bytes without inflating them or checking
    // their CRC, so this function has to do both itself.
    zip_file_t* zf = zip_fopen_index(za, index, ZIP_FL_COMPRESSED);
    if (zf == nullptr) {
        return false;
    }
    // Stored data is read straight into place; deflated data into a buffer of its own.
    std::unique_ptr<char[]> packed;
    char* into = out;
    if (method == ZIP_CM_DEFLATE) {
        // The added byte keeps the allocation above zero for an empty entry. A failed allocation
        // gives null instead of throwing, which skips the read loop and ends in false after the
        // entry is closed.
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
        // With a place given for the output length, libdeflate also reports success when the data
        // comes out shorter than `size`, so the length is compared separately.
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
    // `used` only grows: freeing memory does not lower it, so it counts what was requested during
    // the parse and not what is live at one moment. A refused request sets `exceeded` and is not
    // added to `used`.
    std::uint64_t limit = 0;
    std::uint64_t used = 0;
    bool exceeded = false;
};

namespace {

// One pointer per thread, so parses running side by side in PreloadXml are charged to separate
// budgets without locking.
thread_local Package::ParseBudget* t_budget = nullptr;

// With no budget set on this thread the request goes straight to malloc, so edits to a DOM after
// its parse are not limited. Null is how the XML library learns that a request was refused; it
// then ends the parse with an out-of-memory status.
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
    // The memory functions are global to the XML library, so they are set once per process,
    // whichever package or thread gets here first. It has to run before the buffer for a parse is
    // allocated, or that buffer would escape the budget.
    static std::once_flag once;
    std::call_once(once,
                   [] { pugi::set_memory_management_functions(BudgetAllocate, BudgetDeallocate); });
}

// Puts a budget in force on this thread until the end of the block, also when an exception leaves
// it. The destructor sets null and not the former value, so two scopes must not be nested on one
// thread.
struct BudgetScope {
    explicit BudgetScope(Package::ParseBudget& budget) { t_budget = &budget; }
    ~BudgetScope() { t_budget = nullptr; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;
};

}  // namespace

// State of one part. `index` refers to the archive in m_zip and has meaning only while inArchive
// is true. `changed` speaks of the DOM, hasBytes of the replacement bytes. A non-empty parseError
// is a remembered failure: Xml repeats it without trying again, until SetPartBytes replaces the
// content.
struct Package::Entry {
    std::string name;
    zip_uint64_t index = 0;
    zip_uint64_t size = 0;
    zip_uint64_t compSize = 0;
    std::int32_t method = ZIP_CM_DEFLATE;
    std::uint32_t crc = 0;
    bool crcKnown = false;
    bool encrypted = false;
    time_t mtime = 0;
    bool inArchive = true;
    bool changed = false;
    std::unique_ptr<pugi::xml_document> dom;
    std::string parseError;
    bool hasBytes = false;
    std::string bytes;  // replacement bytes set by SetPartBytes
};

// The handle was opened for reading, so it is discarded and not closed. This runs before the
// members are destroyed, which matters because the handle reads from the buffer in m_bytes.
Package::~Package() {
    if (m_zip) {
        zip_discard(m_zip);
    }
}

// Throws in every case; callers go on after it as if the condition they tested were false, and
// many would use a null pointer if it returned.
void Package::Fail(const std::string& problem) const {
    throw RuntimeError(HostError::BadArgument, m_path + ": " + problem);
}

// Reads the whole file first and works from memory afterwards, so later reads of parts do not
// touch the disk. The path is stored before anything can go wrong because Fail puts it in front of
// each message.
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
        // errno is copied first because close may overwrite it before the message is built.
        const int e = errno;
        ::close(fd);
        pkg->Fail(std::string("cannot open the file: ") + std::strerror(e));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        pkg->Fail("is a folder, not a drawing");
    }
    std::vector<char> bytes;
    // Only a regular file has a size worth reserving for. It is merely a hint: the loop reads
    // until the end of the file, however long it turns out to be.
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
    // The checks on the first 4096 bytes come before the ZIP library sees the data, so that a file
    // of another kind gets a message saying what it is instead of a general ZIP error.
    const std::string head(bytes.data(), std::min<std::size_t>(bytes.size(), 4096));
    if (head.empty()) {
        pkg->Fail("the file is empty, not a .vsdx drawing");
    }
    if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        pkg->Fail("a binary .vsd drawing; this format is not supported yet (save it as .vsdx)");
    }
    {
        // Skips an optional three-byte prefix and white space, so an XML file is recognised also
        // when its first '<' is not at the very start.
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
    // Reached only when Reopen accepted the bytes, since each earlier problem throws.
    RemoveLeftoverTemps(SaveTargetOf(path));
    return pkg;
}

// Opens `bytes` as an archive and replaces the package's state with it. Everything is built in
// locals and moved into the members at the end, so a damaged archive throws with the former
// archive and entries still in place. Save relies on the same function to carry its DOMs over.
void Package::Reopen(std::vector<char> bytes) {
    zip_error_t ze;
    zip_error_init(&ze);
    // The zero tells libzip to neither copy nor free the buffer, so the archive reads from this
    // vector's memory. Moving the vector into m_bytes below keeps that memory at the same address;
    // copying it would leave the handle pointing at freed memory.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
    if (!za) {
        const int err = zip_error_code_zip(&ze);
        // The text belongs to `ze`, so it is copied before zip_error_fini releases it.
        const std::string text = ZipErrorText(&ze);
        zip_error_fini(&ze);
        // The archive takes over the source only when opening succeeds; after a failure it still
        // has to be freed here.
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
        // A field counts only when libzip flags it as valid; the others get a neutral value. A
        // missing CRC is remembered in crcKnown, and an unknown encryption state counts as
        // encrypted; either one keeps the entry off the fast path in Inflate.
        e->size = (zs.valid & ZIP_STAT_SIZE) ? zs.size : 0;
        e->compSize = (zs.valid & ZIP_STAT_COMP_SIZE) ? zs.comp_size : 0;
        e->method = (zs.valid & ZIP_STAT_COMP_METHOD) ? zs.comp_method : ZIP_CM_DEFLATE;
        e->mtime = (zs.valid & ZIP_STAT_MTIME) ? zs.mtime : 0;
        e->crcKnown = (zs.valid & ZIP_STAT_CRC) != 0;
        e->crc = e->crcKnown ? zs.crc : 0;
        e->encrypted =
            !(zs.valid & ZIP_STAT_ENCRYPTION_METHOD) || zs.encryption_method != ZIP_EM_NONE;
        // Parts are looked up by name, so two entries of one name would make it uncertain which of
        // them is read and written; the package is refused.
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
            // Find still searches the old table here, because the new one is moved in only at the
            // end. The documents change owner but not address, so XML node handles held elsewhere
            // stay valid across a save.
            if (Entry* old = Find(e->name)) {
                e->dom = std::move(old->dom);
                e->parseError = std::move(old->parseError);
            }
        }
        // The old handle must go before m_bytes is overwritten, as it reads from that buffer.
        zip_discard(m_zip);
    }
    m_zip = za;
    m_bytes = std::move(bytes);
    m_entries = std::move(entries);
    m_names = std::move(names);
    m_byName = std::move(byName);
}

// The entry pointer stays valid when parts are added, because the table holds entries through
// unique_ptr. Reopen replaces all entries, so a pointer must not be kept across a save.
Package::Entry* Package::Find(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

bool Package::HasPart(const std::string& name) const {
    return Find(name) != nullptr;
}

// Gives the replacement bytes if there are any, else inflates the entry from the archive. The DOM
// is not consulted, so edits made there show up here only after a save. Nothing is cached: each
// call inflates again and adds to m_inflated.
std::string Package::ReadPart(const std::string& name) const {
    Entry* e = Find(name);
    if (!e) {
        Fail("the part '" + name + "' is missing");
    }
    if (e->hasBytes) {
        return e->bytes;
    }
    // Comes before the resize because the size is taken from the file and could ask for far more
    // memory than the limits allow.
    CheckBounds(*e);
    std::string out;
    out.resize(static_cast<std::size_t>(e->size));
    Inflate(*e, out.data());
    return out;
}

// Tests the single part and the running total. With a total limit of 100 and 70 already inflated,
// a part of 40 is refused even if the limit for one entry is 50. Reading a part twice counts it
// twice.
void Package::CheckBounds(const Entry& e) const {
    if (e.size > m_limits.maxEntryBytes || m_inflated + e.size > m_limits.maxTotalBytes) {
        Fail("the part '" + e.name + "' inflates to " + std::to_string(e.size) +
             " bytes, more than this program accepts");
    }
}

// Fills `out`, which must have room for e.size bytes. InflateWhole is tried first; whatever it
// turns down is read again from the start through libzip's stream, which overwrites anything left
// in `out` and supplies the error text. m_inflated grows only on success, and since this const
// method changes it, threads must not share a call to it.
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
    // Asking for one byte more also brings libzip to the end of the entry, where it compares the
    // CRC; a mismatch comes back as a negative value. So both surplus data and a wrong checksum
    // show as `more` not being zero.
    const zip_int64_t more = zip_fread(zf, &extra, 1);
    const int closed = zip_fclose(zf);
    if (got != e.size || more != 0 || closed != 0) {
        Fail("damaged ZIP package ('" + name + "' does not inflate to its recorded size)");
    }
    m_inflated += e.size;
}

// Only looks in the cache and never parses; null means either an unknown part or one that has not
// been parsed yet.
pugi::xml_document* Package::ParsedXml(const std::string& name) {
    Entry* e = Find(name);
    return e ? e->dom.get() : nullptr;
}

// Returns the cached DOM or makes it: budget, buffer, inflate, parse, store. The reference stays
// valid until SetPartBytes replaces the part or the package is destroyed. Malformed XML and an
// exceeded budget are remembered in parseError, while a size limit or a failed inflate is tried
// afresh on the next call.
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
    // The inner min keeps the unsigned subtraction from wrapping: with a limit of 100 and 120
    // used, the rest is 0 and not a huge number.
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
        // The document will own this buffer and free it with the XML library's own function, so it
        // must come from the matching allocator; that also charges it to the budget. The extra
        // byte avoids a request for zero bytes, for which malloc may return null and look like an
        // exhausted budget.
        void* buffer = pugi::get_memory_allocation_function()(size + 1);
        if (!buffer) {
            TooLarge(e, budget);
        }
        try {
            if (e->hasBytes) {
                std::memcpy(buffer, e->bytes.data(), size);
            } else {
                Inflate(*e, static_cast<char*>(buffer));
            }
        } catch (...) {
            // Inflate may throw while the buffer still belongs to this function. From
            // load_buffer_inplace_own on, the document owns it, also when the parse fails, so
            // there is no release after that call.
            pugi::get_memory_deallocation_function()(buffer);
            throw;
        }
        r = doc->load_buffer_inplace_own(buffer, size, kParseOptions);
    }
    // Tested before the general parse error, because running out of budget also ends the parse
    // with an error and would otherwise be reported as malformed XML.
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
    // Counts the text buffer as well as the nodes, and only for a DOM that is kept; a failed parse
    // has given its memory back.
    m_xmlBytes += budget.used;
    e->dom = std::move(doc);
    return *e->dom;
}

// Stores and throws the message, so like Fail it does not return. The shift by 20 turns bytes into
// MB: 268435456 becomes 256.
void Package::TooLarge(Entry* e, const ParseBudget& budget) {
    e->parseError = "the XML parts of the drawing need more memory than this program gives them (" +
                    std::to_string(m_limits.maxXmlBytes >> 20) + " MB); the part '" + e->name +
                    "' alone took " + std::to_string(budget.used >> 20) + " MB before it was stopped";
    Fail(e->parseError);
}

// Parses several parts ahead of their first use. It reports no errors: a part that is skipped or
// does not work out is simply left unparsed, and Xml deals with it when it is asked for. The
// worker threads only read the entries; the package's own state is changed after they have been
// joined.
void Package::PreloadXml(const std::vector<std::string>& names) {
    std::vector<Entry*> todo;
    // Starts from what is already inflated and adds each accepted part, so the whole batch fits
    // the total limit before a thread starts. The workers therefore need no size check of their
    // own.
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
    // A single part gains nothing from threads and is left to Xml.
    if (todo.size() < 2 || m_bytes.empty()) {
        return;
    }
    // One slot per part. A part's index is handed to exactly one thread, so the slots are written
    // without a lock.
    std::vector<std::unique_ptr<pugi::xml_document>> parsed(todo.size());
    std::vector<std::uint64_t> used(todo.size(), 0);
    // Each part may take its share of what the XML budget has left; a part
    // that needs more is parsed again by Xml with the whole rest.
    InstallParseBudget();
    // Fixed shares keep the sum within what is left whatever the threads do: with 600 MB left and
    // three parts, each may take 200 MB.
    const std::uint64_t share =
        (m_limits.maxXmlBytes - std::min(m_xmlBytes, m_limits.maxXmlBytes)) / todo.size();
    std::atomic<std::size_t> next{0};
    // Each thread reads the file's bytes through a ZIP handle of its own.
    auto work = [&] {
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* src = zip_source_buffer_create(m_bytes.data(), m_bytes.size(), 0, &ze);
        zip_t* za = src != nullptr ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr;
        // A thread that cannot open the archive just leaves. The shared counter still holds the
        // remaining parts, so the other threads take them; if none can open it, nothing is
        // preloaded.
        if (za == nullptr) {
            if (src != nullptr) {
                zip_source_free(src);
            }
            zip_error_fini(&ze);
            return;
        }
        // The atomic increment hands out each index once, and a thread that finishes early takes
        // the next part, so one large page does not hold up the others.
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
            if (!whole) {
                if (buffer != nullptr) {
                    pugi::get_memory_deallocation_function()(buffer);
                }
                continue;  // Xml reads it again and says what is wrong
            }
            auto doc = std::make_unique<pugi::xml_document>();
            if (doc->load_buffer_inplace_own(buffer, size, kParseOptions) &&
                doc->document_element() && !budget.exceeded) {
                parsed[i] = std::move(doc);
                used[i] = budget.used;
            }
        }
        zip_discard(za);
        zip_error_fini(&ze);
    };
    // hardware_concurrency may return 0 when the number is unknown, hence the max with 1. The
    // calling thread works too, so the loop starts at 1: twenty parts on four cores give three
    // extra threads.
    const std::size_t threads =
        std::min<std::size_t>({todo.size(), 8, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> workers;
    for (std::size_t t = 1; t < threads; ++t) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& t : workers) {
        t.join();
    }
    // After the joins only this thread is left, so the totals and entries can be updated plainly.
    // Parts without a result add nothing to the totals.
    for (std::size_t i = 0; i < todo.size(); ++i) {
        if (parsed[i]) {
            m_inflated += todo[i]->size;
            m_xmlBytes += used[i];
            todo[i]->dom = std::move(parsed[i]);
        }
    }
}

// For parts the caller can do without: a missing, damaged or oversized part gives null instead of
// an exception. Exceptions of other types still pass through.
pugi::xml_document* Package::TryXml(const std::string& name) {
    try {
        return &Xml(name);
    } catch (const RuntimeError&) {
        return nullptr;
    }
}

// To be called after editing the DOM that Xml returned; without it, Save copies the old compressed
// entry and the edit does not reach the file. A part with no DOM has nothing to write, so that is
// an error of the caller.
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

// Replaces a part's content or adds a new part, which is then written after the existing ones. A
// new entry must go into the map, the name list and the entry list together. It takes the first
// entry's modification time, or 0 in an empty package.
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
    // Drops the DOM, since it no longer matches the content; node handles into it become invalid
    // here. The next call to Xml parses the new bytes, which is also why an old parse error is
    // cleared.
    e->dom.reset();
    e->parseError.clear();
    e->changed = false;
    e->hasBytes = true;
    e->bytes = std::move(bytes);
}

// Prints the top-level nodes one by one instead of the whole document, so that the declaration can
// be written in its own form and the element named by kRemovedNodes left out. That element stays
// in the DOM; it is only kept from the output.
std::string Package::Serialize(const pugi::xml_document& doc) {
    std::string out;
    StringWriter writer(out);
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(child.name(), kRemovedNodes) == 0) {
            continue;
        }
        if (child.type() == pugi::node_declaration) {
            // The host's own declaration form.
            out.append("<?xml");
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                out.append(" ").append(a.name()).append("='").append(a.value()).append("'");
            }
            out.append(" ?>\r\n");
            continue;
        }
        child.print(writer, "", kFormat, pugi::encoding_utf8);
    }
    return HexCharRefs(std::move(out));
}

namespace {

// Carries the callback through libzip's untyped pointer. It only points at the caller's function,
// so both must live until the archive is closed.
struct ProgressState {
    const Progress* progress;
};

// Turns libzip's fraction into steps out of 1000: 0.25 is reported as 250. An empty callback is
// skipped.
void OnZipProgress(zip_t*, double fraction, void* ud) {
    auto* state = static_cast<ProgressState*>(ud);
    if (state->progress && *state->progress) {
        (*state->progress)(static_cast<std::int64_t>(fraction * 1000.0), 1000);
    }
}

// "/a/b.vsdx" gives "/a", "/b.vsdx" gives "/", and a bare name gives "." so that the result can be
// opened as a folder.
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
    // `size` and `crc` describe the uncompressed part, `data` the deflated bytes; `pos` is how far
    // libzip has read. Save sets up and releases `error`.
    std::string data;
    zip_uint64_t size = 0;
    std::uint32_t crc = 0;
    zip_uint64_t pos = 0;
    zip_error_t error{};
};

// Raw deflate of `bytes` in independent 1 MB pieces, each ended on a byte
// boundary (sync flush) and the last one final, so the pieces concatenate
// into one valid deflate stream.
void DeflateInPieces(const std::string& bytes, int level, DeflatedPart& out) {
    constexpr std::size_t kPiece = 1 << 20;
    // Rounds up: 1048577 bytes make two pieces, the second of one byte. An empty part still makes
    // one piece, because even no data needs a final deflate block.
    const std::size_t pieces = std::max<std::size_t>(1, (bytes.size() + kPiece - 1) / kPiece);
    std::vector<std::string> outs(pieces);
    std::vector<std::uint32_t> crcs(pieces);
    // Threads write neighbouring elements at the same time. That works for ints, but vector<bool>
    // would pack several flags into one byte and make them race.
    std::vector<int> failed(pieces, 0);
    ParallelFor(pieces, [&](std::size_t i) {
            const std::size_t begin = i * kPiece;
            const std::size_t len = std::min(kPiece, bytes.size() - std::min(bytes.size(), begin));
            const auto* in = reinterpret_cast<const Bytef*>(bytes.data() + begin);
            crcs[i] = static_cast<std::uint32_t>(crc32(0L, in, static_cast<uInt>(len)));
            z_stream zs{};
            // Negative window bits select raw deflate without zlib's header and checksum, which is
            // the form a ZIP entry holds.
            if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                failed[i] = 1;
                return;
            }
            std::string& o = outs[i];
            // The bound is meant for a stream finished in one call, so the extra 16 bytes leave
            // room for the marker a sync flush appends. The surplus is cut off after deflate.
            o.resize(deflateBound(&zs, static_cast<uLong>(len)) + 16);
            zs.next_in = const_cast<Bytef*>(in);
            zs.avail_in = static_cast<uInt>(len);
            zs.next_out = reinterpret_cast<Bytef*>(o.data());
            zs.avail_out = static_cast<uInt>(o.size());
            const int flush = i + 1 == pieces ? Z_FINISH : Z_SYNC_FLUSH;
            const int r = deflate(&zs, flush);
            // A final piece must reach the end of its stream, while a flushed one reports plain
            // success. Input left over would mean a hole in the part, so it counts as a failure
            // too.
            if ((flush == Z_FINISH && r != Z_STREAM_END) || (flush != Z_FINISH && r != Z_OK) ||
                zs.avail_in != 0) {
                failed[i] = 1;
            }
            o.resize(o.size() - zs.avail_out);
            deflateEnd(&zs);
    });
    // Failures are collected by the threads and thrown here, once all pieces are done; Save
    // catches the exception and turns it into its own message.
    if (std::any_of(failed.begin(), failed.end(), [](int f) { return f != 0; })) {
        throw std::runtime_error("compression failed");
    }
    std::size_t total = 0;
    for (const auto& o : outs) {
        total += o.size();
    }
    out.data.reserve(total);
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        out.data += outs[i];
        const std::size_t begin = i * kPiece;
        const std::size_t len = std::min(kPiece, bytes.size() - std::min(bytes.size(), begin));
        // Joins the checksums of the pieces without reading the data again. The length must be
        // that of the piece being appended, which is shorter for the last one.
        crc = i == 0 ? crcs[0]
                     : static_cast<std::uint32_t>(
                           crc32_combine(crc, crcs[i], static_cast<z_off_t>(len)));
    }
    out.crc = crc;
    out.size = bytes.size();
}

// libzip calls this while it closes the new archive. Opening rewinds, so the data can be read
// again; a read returns what is left, and 0 at the end.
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
            // Nothing is freed here: Save owns the DeflatedPart and releases it after libzip is
            // done with it.
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // Declares the data as already deflated, with its sizes and CRC. This is what lets
            // libzip copy the bytes; without it they would be taken for plain content and deflated
            // a second time.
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
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&d->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

// Builds the archive in memory, writes it to a temporary file, and renames that over the target.
// Until the rename, a failure leaves the old file untouched and the package's DOMs and change
// marks as they were, so saving can be tried again.
void Package::Save(const std::string& path, const Progress& progress) {
    const std::string target = SaveTargetOf(path);
    auto refuse = [&](const std::string& why) {
        throw RuntimeError(HostError::InvalidOperation, path + ": cannot save (" + why + ")");
    };
    // Asked first, so that a target that cannot be written is refused before the parts are
    // compressed.
    if (std::optional<std::string> problem = WriteProblem(target)) {
        refuse(*problem);
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;

    // The new package is built in memory, then written to a temporary file
    // whose name does not grow with the drawing's.
    std::vector<char> written;
    {
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &ze);
        if (!sink) {
            const std::string text = ZipErrorText(&ze);
            zip_error_fini(&ze);
            refuse(text);
        }
        // Takes a second reference. Closing or discarding the archive gives up one, and the
        // finished bytes are read from the sink through the other.
        zip_source_keep(sink);
        zip_t* out = zip_open_from_source(sink, ZIP_TRUNCATE, &ze);
        if (!out) {
            const std::string text = ZipErrorText(&ze);
            zip_error_fini(&ze);
            zip_source_free(sink);
            refuse(text);
        }
        zip_error_fini(&ze);
        // Rewritten parts must outlive zip_close, which reads them.
        std::vector<std::unique_ptr<DeflatedPart>> keep;
        // Must run only after zip_close or zip_discard, since until then libzip may still call
        // DeflatedSource with pointers to these parts.
        auto finish = [&] {
            for (auto& part : keep) {
                zip_error_fini(&part->error);
            }
            keep.clear();
        };
        try {
            // Entries are added in the order of m_entries, which keeps the order of the parts the
            // same from one save to the next.
            for (const auto& e : m_entries) {
                zip_source_t* src = nullptr;
                bool fresh = false;
                if ((e->changed && e->dom) || e->hasBytes) {
                    // Level 1: a rewritten page is about a tenth larger than at
                    // level 6 and deflates three times faster; saves stay quick.
                    auto part = std::make_unique<DeflatedPart>();
                    zip_error_init(&part->error);
                    DeflateInPieces(e->hasBytes ? e->bytes : Serialize(*e->dom), 1, *part);
                    keep.push_back(std::move(part));
                    fresh = true;
                    src = zip_source_function(out, DeflatedSource, keep.back().get());
                } else {
                    // Only refers to the entry in m_zip; its bytes are copied during zip_close.
                    // The old archive must therefore stay open until then.
                    src = zip_source_zip(out, m_zip, e->index, ZIP_FL_COMPRESSED, 0, -1);
                }
                if (!src) {
                    throw std::runtime_error(ZipErrorText(zip_get_error(out)));
                }
                const zip_int64_t idx = zip_file_add(out, e->name.c_str(), src, ZIP_FL_ENC_UTF_8);
                if (idx < 0) {
                    // zip_file_add takes the source over only when it succeeds.
                    zip_source_free(src);
                    throw std::runtime_error(ZipErrorText(zip_get_error(out)));
                }
                const auto i = static_cast<zip_uint64_t>(idx);
                // Every entry is handed over compressed with its method, so
                // libzip copies its bytes instead of compressing again.
                zip_set_file_compression(out, i, fresh ? ZIP_CM_DEFLATE : e->method, 0);
                zip_file_set_mtime(out, i, e->mtime, 0);
            }
        } catch (const std::exception& ex) {
            zip_discard(out);
            finish();
            zip_source_free(sink);
            refuse(ex.what());
        }
        ProgressState state{&progress};
        if (progress) {
            zip_register_progress_callback_with_state(out, 0.01, OnZipProgress, nullptr, &state);
        }
        // The real work happens here: sources are read and progress is reported. After a failure
        // the archive is still open and has to be discarded.
        if (zip_close(out) != 0) {
            const std::string text = ZipErrorText(zip_get_error(out));
            zip_discard(out);
            finish();
            zip_source_free(sink);
            refuse(text);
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
            refuse("cannot assemble the package");
        }
    }

    TempFile tmp;
    try {
        // rename works only within one file system, so the temporary file has to be on the
        // target's.
        tmp = CreateTempBeside(target, replacing);
    } catch (const RuntimeError& e) {
        refuse(e.Description());
    }
    // Cleans up and then throws through `refuse`. The callers build the text from errno before the
    // call, so unlink and close cannot change it.
    auto fail = [&](const std::string& why) {
        ::unlink(tmp.path.c_str());
        ::close(tmp.fd);
        refuse(why);
    };
    for (std::size_t done = 0; done < written.size();) {
        // write may take fewer bytes than offered, so the loop goes on from where it stopped; an
        // interruption by a signal is retried.
        const ssize_t n = ::write(tmp.fd, written.data() + done, written.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            fail(std::string("cannot write the new file: ") + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    // Happens before the rename, so a problem here still leaves the old file in place.
    if (replacing) {
        try {
            KeepAttributes(target, old, tmp.fd);
        } catch (const RuntimeError& e) {
            fail(e.Description());
        }
    }
    // The data must be on disk before the name points to it; otherwise a crash could leave the
    // drawing's name on an incomplete file.
    if (::fsync(tmp.fd) != 0) {
        fail(std::string("cannot flush the new file: ") + std::strerror(errno));
    }
    if (::rename(tmp.path.c_str(), target.c_str()) != 0) {
        fail(std::string("cannot replace the file: ") + std::strerror(errno));
    }
    {
        // Flushes the folder entry so that the rename itself outlasts a crash. By now the file is
        // replaced, so a failure here is not reported.
        const int dfd = ::open(DirOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    // Taken from the open descriptor and not from the path, where another program may already have
    // put a different file.
    if (std::optional<FileIdentity> id = FileIdentity::OfDescriptor(tmp.fd)) {
        m_identity = *id;
    }
    ::close(tmp.fd);
    // From here on the package reads from the bytes just written; the indexes, sizes and CRCs of
    // the old archive no longer hold.
    Reopen(std::move(written));
    m_path = path;
    for (auto& e : m_entries) {
        e->changed = false;
        e->hasBytes = false;
        e->bytes.clear();
    }
    RemoveLeftoverTemps(target);
    // The last report comes after the file is in place, not merely after the archive is assembled.
    if (progress) {
        progress(1000, 1000);
    }
}

// "visio/pages/page1.xml" gives "visio/pages/_rels/page1.xml.rels"; an empty name stands for the
// package itself.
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

// Makes a relationship target into a part name without a leading slash, as entries are named. From
// "visio/pages/pages.xml" the target "../media/a.png" gives "visio/media/a.png". A target starting
// with '/' counts from the root of the package and ignores the source part.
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
            // A ".." at the root is dropped, so the result cannot climb out of the package.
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

// Maps relationship IDs to part names. No relationships part means an empty map, while one that
// cannot be parsed throws through Xml. If an ID occurs twice, the later target wins. The target
// parts are not checked for existence.
std::unordered_map<std::string, std::string> Package::Relationships(const std::string& part) {
    std::unordered_map<std::string, std::string> out;
    const std::string rels = RelsPartOf(part);
    if (!HasPart(rels)) {
        return out;
    }
    pugi::xml_document& doc = Xml(rels);
    for (pugi::xml_node r : doc.document_element().children("Relationship")) {
        // An external target lies outside the package, so resolving it to a part name would be
        // meaningless.
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) {
            continue;
        }
        out[r.attribute("Id").value()] = ResolveTarget(part, r.attribute("Target").value());
    }
    return out;
}

// Returns the first internal relationship whose type ends in `typeSuffix`, in document order, or
// an empty string. With "/masters", a type ending in "/masters" matches and one ending in
// "/master" does not.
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

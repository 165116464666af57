/*
 * Lists the entries of a ZIP archive held in memory and inflates them, trying a one-pass
 * libdeflate route before libzip's stream. Open moves the bytes into the object before it takes
 * the library handle, since the handle reads them in place; it then fills the entry list, and
 * LocateRecords matches that list against the raw directory. Inflate uses the archive's own
 * handle, while a Reader opens another on the same bytes for its thread. The one-pass route
 * reports failure as false; Open and Inflate throw an error that names the file.
 */
#include "host/core/ZipArchive.h"

#include <libdeflate.h>
#include <zip.h>

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

#include "base/RuntimeError.h"
#include "hostapi/HostError.h"

namespace host {

namespace {

// Returns a copy, because libzip's text belongs to the error object and is gone after
// zip_error_fini.
std::string ZipErrorText(zip_error_t* error) {
    const char* s = zip_error_strerror(error);
    return s ? s : "unknown error";
}

// Opens the library's handle on `bytes`, which must outlive it; null with
// `ze` set when it cannot.
zip_t* OpenHandle(const std::vector<char>& bytes, int flags, zip_error_t* ze, int* code) {
    // The 0 tells libzip not to free the buffer; it reads the caller's memory without copying it.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, ze);
    zip_t* za = src != nullptr ? zip_open_from_source(src, flags, ze) : nullptr;
    if (za == nullptr) {
        if (code != nullptr) {
            *code = zip_error_code_zip(ze);
        }
        // A successful open takes over the source; after a failed one it still belongs to this
        // function.
        if (src != nullptr) {
            zip_source_free(src);
        }
    }
    return za;
}

// Reads the compSize stored bytes of entry `index` into `into`.
bool ReadStored(zip_t* za, std::uint64_t index, std::uint64_t compSize, char* into) {
    // ZIP_FL_COMPRESSED yields the bytes as they lie in the archive, without inflating them.
    zip_file_t* zf = zip_fopen_index(za, index, ZIP_FL_COMPRESSED);
    if (zf == nullptr) {
        return false;
    }
    zip_uint64_t got = 0;
    // One zip_fread may deliver less than asked, so it is repeated until the count is reached, the
    // data ends or an error comes.
    while (got < compSize) {
        const zip_int64_t r = zip_fread(zf, into + got, compSize - got);
        if (r <= 0) {
            break;
        }
        got += static_cast<zip_uint64_t>(r);
    }
    zip_fclose(zf);
    return got == compSize;
}

// Inflates a stored or deflated entry of `za` in one pass: its stored bytes
// are read whole and inflated straight into `out`, which must come to
// exactly the entry's size with its CRC. False when the entry is of another
// kind or does not inflate so; the caller then reads it through libzip's
// stream, which says what is wrong.
bool InflateWhole(zip_t* za, const ZipEntry& e, char* out) {
    // Without a known CRC the result could not be checked at the end, and an encrypted entry's
    // stored bytes are not its content.
    if (!e.crcKnown || e.encrypted || (e.method != ZIP_CM_STORE && e.method != ZIP_CM_DEFLATE)) {
        return false;
    }
    // Stored bytes go straight into out, which has room for size bytes; a larger compSize would
    // write past it.
    if (e.method == ZIP_CM_STORE && e.compSize != e.size) {
        return false;
    }
    // Stored data is read straight into place; deflated data into a buffer of its own.
    std::unique_ptr<char[]> packed;
    char* into = out;
    if (e.method == ZIP_CM_DEFLATE) {
        // compSize comes from the archive and may be huge, so a failed allocation gives null here
        // and false below instead of an exception.
        packed.reset(new (std::nothrow) char[e.compSize + 1]);
        into = packed.get();
    }
    if (into == nullptr || !ReadStored(za, e.index, e.compSize, into)) {
        return false;
    }
    if (e.method == ZIP_CM_DEFLATE) {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        if (d == nullptr) {
            return false;
        }
        std::size_t produced = 0;
        std::size_t consumed = 0;
        const libdeflate_result r = libdeflate_deflate_decompress_ex(
            d, into, static_cast<std::size_t>(e.compSize), out, static_cast<std::size_t>(e.size),
            &consumed, &produced);
        libdeflate_free_decompressor(d);
        // Given a place for the produced count, libdeflate also succeeds when the output is
        // shorter than the buffer, so the size is compared separately.
        if (r != LIBDEFLATE_SUCCESS || produced != e.size) {
            return false;
        }
    }
    return static_cast<std::uint32_t>(libdeflate_crc32(0, out, static_cast<std::size_t>(e.size))) ==
           e.crc;
}

// Signatures as Le returns them: the file bytes 50 4b 03 04 read as 0x04034b50.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::uint32_t kDescriptor = 0x08074b50;
// Sizes of the fixed parts of the records; names, extra fields and comments follow them.
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;

// A little-endian number of `bytes` bytes at `at` (which the caller has
// bounded).
std::uint32_t Le(const std::vector<char>& b, std::size_t at, int bytes) {
    // Starts at the highest byte: 16 00 (hex) gives 0, then 0x16, that is 22. The unsigned cast
    // keeps bytes from 0x80 up from being sign-extended.
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// The length of the data descriptor after an entry's data at `at`: 16 with
// its signature, 12 without; 0 when what is there does not describe the
// entry.
std::size_t DescriptorLength(const std::vector<char>& b, std::size_t at, std::size_t end,
                             const ZipEntry& e) {
    auto describes = [&](std::size_t p) {
        return p + 12 <= end && Le(b, p, 4) == e.crc && Le(b, p + 4, 4) == e.compSize &&
               Le(b, p + 8, 4) == e.size;
    };
    // The signature is optional, and a CRC may happen to equal it, so the fields behind it must
    // match too before 16 is chosen.
    if (at + 4 <= end && Le(b, at, 4) == kDescriptor && describes(at + 4)) {
        return 16;
    }
    return describes(at) ? 12 : 0;
}

}  // namespace

// Needs m_entries filled in directory order. A directory that cannot be walked ends the search,
// while an entry whose records disagree is skipped; either way the lengths not yet set stay 0.
void ZipArchive::LocateRecords() {
    const std::vector<char>& b = m_bytes;
    if (b.size() < kEndSize) {
        return;
    }
    // The end record: the last one whose comment reaches no further than the file.
    std::size_t end = b.size() - kEndSize;
    // The comment's length has 16 bits, which bounds the search: in a file of 100000 bytes it runs
    // from 99978 down to 34443.
    const std::size_t lowest = b.size() > kEndSize + 0xFFFF ? b.size() - kEndSize - 0xFFFF : 0;
    while (Le(b, end, 4) != kEndRecord || end + kEndSize + Le(b, end + 20, 2) > b.size()) {
        if (end == lowest) {
            return;
        }
        --end;
    }
    // Set before the checks below, so the comment is kept even when no records are located.
    m_comment.assign(b.data() + end + kEndSize, Le(b, end + 20, 2));
    // Held in 64 bits so that the sum of dirAt and dirSize cannot wrap.
    const std::uint64_t count = Le(b, end + 10, 2);
    const std::uint64_t dirSize = Le(b, end + 12, 4);
    const std::uint64_t dirAt = Le(b, end + 16, 4);
    const bool zip64 = end >= 20 && Le(b, end - 20, 4) == kZip64Locator;
    // Offsets count from the file's start: an archive behind other data, or
    // one in ZIP64 form, is written afresh.
    if (zip64 || count != m_entries.size() || dirAt + dirSize != end) {
        return;
    }
    // The directory is now known to end exactly at the end record, so dirAt lies within the bytes.
    std::size_t at = static_cast<std::size_t>(dirAt);
    for (ZipEntry& e : m_entries) {
        if (at + kCentralSize > end || Le(b, at, 4) != kCentralHeader) {
            return;
        }
        const std::size_t nameLength = Le(b, at + 28, 2);
        const std::size_t length =
            kCentralSize + nameLength + Le(b, at + 30, 2) + Le(b, at + 32, 2);
        if (at + length > end) {
            return;
        }
        // The walk moves on before the entry is checked, so a continue below already stands at the
        // next record.
        const std::size_t centralAt = at;
        at += length;
        const std::string name(b.data() + centralAt + kCentralSize, nameLength);
        const std::uint32_t flags = Le(b, centralAt + 8, 2);
        const std::uint64_t localAt = Le(b, centralAt + 42, 4);
        // The record must say what libzip reported, or a byte copy would carry something other
        // than the listed entry. A field of 0xFFFFFFFF means that the real value is in a ZIP64
        // extra field.
        if (name != e.name || Le(b, centralAt + 10, 2) != static_cast<std::uint32_t>(e.method) ||
            Le(b, centralAt + 16, 4) != e.crc || Le(b, centralAt + 20, 4) != e.compSize ||
            Le(b, centralAt + 24, 4) != e.size || e.compSize >= 0xFFFFFFFFu ||
            e.size >= 0xFFFFFFFFu || localAt >= 0xFFFFFFFFu || localAt + kLocalSize > dirAt) {
            continue;
        }
        const std::size_t local = static_cast<std::size_t>(localAt);
        // The local header has its own name and extra lengths, which may differ from the
        // directory's. At local 100 with a name of 8 and no extra field, the data starts at 138.
        const std::size_t data = local + kLocalSize + Le(b, local + 26, 2) + Le(b, local + 28, 2);
        // The bound on the data comes before the name is built, so the name is read from within
        // the bytes.
        if (Le(b, local, 4) != kLocalHeader || Le(b, local + 6, 2) != flags ||
            Le(b, local + 8, 2) != Le(b, centralAt + 10, 2) || data + e.compSize > dirAt ||
            std::string(b.data() + local + kLocalSize, Le(b, local + 26, 2)) != name) {
            continue;
        }
        std::size_t tail = 0;
        if (flags & 0x0008) {  // sizes in a data descriptor after the data
            tail = DescriptorLength(b, static_cast<std::size_t>(data + e.compSize),
                                    static_cast<std::size_t>(dirAt), e);
            if (tail == 0) {
                continue;
            }
        } else if (Le(b, local + 14, 4) != e.crc || Le(b, local + 18, 4) != e.compSize ||
                   Le(b, local + 22, 4) != e.size) {
            continue;
        }
        // Reached after every check has passed. With local 100, data 138, compSize 50 and a tail
        // of 16, localLength is 104.
        e.localAt = localAt;
        e.localLength = data + e.compSize + tail - local;
        e.centralAt = centralAt;
        e.centralLength = length;
    }
}

void ZipArchive::Fail(const std::string& problem) const {
    throw base::RuntimeError(hostapi::HostError::BadArgument, m_file + ": " + problem);
}

std::unique_ptr<ZipArchive> ZipArchive::Open(std::vector<char> bytes, const std::string& file) {
    std::unique_ptr<ZipArchive> a(new ZipArchive());
    a->m_file = file;
    a->m_bytes = std::move(bytes);
    zip_error_t ze;
    zip_error_init(&ze);
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the directory with the local headers and refuse an
    // archive where they disagree.
    a->m_zip = OpenHandle(a->m_bytes, ZIP_RDONLY | ZIP_CHECKCONS, &ze, &code);
    if (a->m_zip == nullptr) {
        // The text is taken before zip_error_fini, and that runs before Fail, which throws.
        const std::string text = ZipErrorText(&ze);
        zip_error_fini(&ze);
        if (code == ZIP_ER_NOZIP) {
            // It starts like a ZIP package, so its directory is what is missing.
            a->Fail("damaged ZIP package (no central directory: the file may be truncated)");
        }
        a->Fail("damaged ZIP package (" + text + ")");
    }
    zip_error_fini(&ze);
    const zip_int64_t n = zip_get_num_entries(a->m_zip, 0);
    std::unordered_set<std::string> names;
    a->m_entries.reserve(static_cast<std::size_t>(std::max<zip_int64_t>(n, 0)));
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t zs;
        zip_stat_init(&zs);
        // Throwing from here on leaks nothing: the unique_ptr destroys the archive, and its
        // destructor discards the handle.
        if (zip_stat_index(a->m_zip, static_cast<zip_uint64_t>(i), 0, &zs) != 0 || !zs.name) {
            a->Fail("damaged ZIP package (unreadable entry " + std::to_string(i) + ")");
        }
        ZipEntry& e = a->m_entries.emplace_back();
        e.name = zs.name;
        e.index = static_cast<zip_uint64_t>(i);
        e.size = (zs.valid & ZIP_STAT_SIZE) ? zs.size : 0;
        e.compSize = (zs.valid & ZIP_STAT_COMP_SIZE) ? zs.comp_size : 0;
        e.method = (zs.valid & ZIP_STAT_COMP_METHOD) ? zs.comp_method : ZIP_CM_DEFLATE;
        e.mtime = (zs.valid & ZIP_STAT_MTIME) ? zs.mtime : 0;
        e.crcKnown = (zs.valid & ZIP_STAT_CRC) != 0;
        e.crc = e.crcKnown ? zs.crc : 0;
        // An unknown encryption method counts as encrypted, which keeps the entry off the one-pass
        // route.
        e.encrypted =
            !(zs.valid & ZIP_STAT_ENCRYPTION_METHOD) || zs.encryption_method != ZIP_EM_NONE;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(a->m_zip, e.index, 0, &opsys, &attributes) == 0) {
            e.opsys = opsys;
            e.attributes = attributes;
        }
        if (!names.insert(e.name).second) {
            a->Fail("damaged ZIP package (entry '" + e.name + "' appears twice)");
        }
    }
    // Comes after the loop because it compares the directory with the complete list.
    a->LocateRecords();
    return a;
}

ZipArchive::~ZipArchive() {
    // Runs before the members are destroyed, so the handle is gone before the bytes it reads.
    if (m_zip != nullptr) {
        zip_discard(m_zip);
    }
}

void ZipArchive::Inflate(const ZipEntry& e, char* out) const {
    if (host::InflateWhole(m_zip, e, out)) {
        return;
    }
    // Starts the entry again from its beginning, overwriting whatever the one-pass attempt left in
    // out.
    zip_file_t* zf = zip_fopen_index(m_zip, e.index, 0);
    if (!zf) {
        Fail("damaged ZIP package (cannot read '" + e.name +
             "': " + ZipErrorText(zip_get_error(m_zip)) + ")");
    }
    zip_uint64_t got = 0;
    while (got < e.size) {
        const zip_int64_t r = zip_fread(zf, out + got, e.size - got);
        if (r < 0) {
            const std::string text = ZipErrorText(zip_file_get_error(zf));
            zip_fclose(zf);
            Fail("damaged ZIP package (cannot inflate '" + e.name + "': " + text + ")");
        }
        if (r == 0) {
            break;
        }
        got += static_cast<zip_uint64_t>(r);
    }
    // An entry that inflates past its declared size is damaged (or hostile).
    char extra = 0;
    // Asking for one byte more shows whether data is left, and brings libzip to the entry's end,
    // where it checks the CRC.
    const zip_int64_t more = zip_fread(zf, &extra, 1);
    const int closed = zip_fclose(zf);
    if (got != e.size || more != 0 || closed != 0) {
        Fail("damaged ZIP package ('" + e.name + "' does not inflate to its recorded size)");
    }
}

bool ZipArchive::CopyStored(const ZipEntry& e, char* out) const {
    return e.compSize == 0 || ReadStored(m_zip, e.index, e.compSize, out);
}

ZipArchive::Reader::Reader(const ZipArchive& archive) {
    // The bytes are shared, not copied, so the archive must outlive the reader. The error is
    // dropped: a failed open shows as a null handle.
    zip_error_t ze;
    zip_error_init(&ze);
    m_zip = OpenHandle(archive.m_bytes, ZIP_RDONLY, &ze, nullptr);
    zip_error_fini(&ze);
}

ZipArchive::Reader::~Reader() {
    if (m_zip != nullptr) {
        zip_discard(m_zip);
    }
}

// Leaves the other reader without a handle, so that the handle is discarded once.
ZipArchive::Reader::Reader(Reader&& other) noexcept : m_zip(std::exchange(other.m_zip, nullptr)) {}

bool ZipArchive::Reader::InflateWhole(const ZipEntry& e, char* out) const {
    // The qualified name is needed: unqualified, it would find this method instead of the free
    // function.
    return m_zip != nullptr && host::InflateWhole(m_zip, e, out);
}

}  // namespace host

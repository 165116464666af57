/*
 * Builds a ZIP archive in memory in two passes over a cache's parts. WriteZip first turns down
 * packages it cannot write, then has WriteEntry append each part's header and data and note
 * offset, CRC and sizes in a Written record. WriteDirectoryEntry turns those records into the
 * central directory, and the end record closes the archive. Offsets are positions in the output
 * buffer, so it has to be empty at the start. CopiedWhole chooses between copying and building in
 * both passes, so the parts must not change between them.
 */
#include "host/core/ZipWriter.h"

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace host {

namespace {

// A 32-bit size or offset of 0xFFFFFFFF refers readers to a ZIP64 record, so the largest value
// that stands for itself is one less.
constexpr std::uint64_t kZip32Max = 0xFFFFFFFEull;
constexpr std::uint16_t kVersionNeeded = 20;  // 2.0: deflate
constexpr std::uint16_t kVersionMadeBy = 63;  // 6.3
constexpr std::uint8_t kUnix = 3;
// The upper 16 bits hold a Unix mode: a regular file that everyone may read and write.
constexpr std::uint32_t kNewFileAttributes = 0100666u << 16;

// What was written of one entry, for the central directory.
struct Written {
    // For an entry copied whole only the offset is filled in, as the copied directory record
    // already holds the rest.
    std::uint64_t offset = 0;
    std::uint32_t crc = 0;
    std::uint64_t compSize = 0;
    std::uint64_t size = 0;
    std::int32_t method = ZIP_CM_DEFLATE;
};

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
    // The year field counts from 1980 and tm_year from 1900, so earlier years cannot be stored.
    if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
        return {0x21, 0};  // 1980-01-01 00:00
    }
    // 2024-03-05 gives 44 << 9 | 3 << 5 | 5 = 0x5865. Seconds are halved to fit five bits, so
    // 14:30:10 gives 0x73C5 and an odd second is rounded down.
    const auto date =
        static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    const auto time =
        static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec >> 1));
    return {date, time};
}

bool IsAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

// The bytes a part takes in the archive it was read from, with its local
// header: what progress is counted in.
std::uint64_t StoredBytes(const Part& part) {
    return part.stored.compSize + 30 + part.Name().size();
}

// An untouched entry whose records are copied as the archive holds them.
bool CopiedWhole(const Part& part) {
    // Both records must be there to copy, because a copied header beside a rebuilt directory
    // record could contradict it.
    return !part.Fresh() && part.inArchive && part.stored.localLength != 0 &&
           part.stored.centralLength != 0;
}

const char* At(const ZipArchive& archive, std::uint64_t offset) {
    return archive.Bytes().data() + offset;
}

// Writes one entry's local header and data; false when its sizes need ZIP64.
bool WriteEntry(const ZipArchive& archive, const Part& part, std::vector<char>& out, Written& w) {
    const ZipEntry& e = part.stored;
    const bool fresh = part.Fresh();
    w.offset = out.size();
    if (CopiedWhole(part)) {
        const char* from = At(archive, e.localAt);
        out.insert(out.end(), from, from + e.localLength);
        return out.size() <= kZip32Max;
    }
    const auto [date, time] = DosDateTime(e.mtime);
    PutLe(out, 0x04034b50, 4);
    PutLe(out, kVersionNeeded, 2);
    PutLe(out, IsAscii(e.name) ? 0 : 0x0800, 2);
    PutLe(out, fresh ? ZIP_CM_DEFLATE : static_cast<std::uint16_t>(e.method), 2);
    PutLe(out, time, 2);
    PutLe(out, date, 2);
    // Kept as an index, not a pointer, because appending the name and data may move the buffer.
    const std::size_t sizes = out.size();
    out.insert(out.end(), 12, '\0');  // CRC, compressed and inflated size: below
    PutLe(out, e.name.size(), 2);
    PutLe(out, 0, 2);
    out.insert(out.end(), e.name.begin(), e.name.end());
    const std::size_t data = out.size();
    if (fresh) {
        const DeflatedSums sums = DeflateFresh(part, out);
        w.crc = sums.crc;
        w.size = sums.size;
        w.method = ZIP_CM_DEFLATE;
    } else {
        // The data is taken over still compressed, so the stored CRC, inflated size and method go
        // on describing it.
        out.resize(data + static_cast<std::size_t>(e.compSize));
        if (!archive.CopyStored(e, out.data() + data)) {
            throw std::runtime_error("cannot read the part '" + e.name + "' of the drawing");
        }
        w.crc = e.crc;
        w.size = e.size;
        w.method = e.method;
    }
    w.compSize = out.size() - data;
    // Checked before patching, as a larger value would lose its upper bytes in the 4-byte fields.
    if (w.compSize > kZip32Max || w.size > kZip32Max || out.size() > kZip32Max) {
        return false;
    }
    SetLe(out, sizes, w.crc, 4);
    SetLe(out, sizes + 4, w.compSize, 4);
    SetLe(out, sizes + 8, w.size, 4);
    return true;
}

void WriteDirectoryEntry(const ZipArchive& archive, const Part& part, const Written& w,
                         std::vector<char>& out) {
    const ZipEntry& e = part.stored;
    if (CopiedWhole(part)) {
        const std::size_t at = out.size();
        const char* from = At(archive, e.centralAt);
        out.insert(out.end(), from, from + e.centralLength);
        SetLe(out, at + 34, 0, 2);  // disk
        SetLe(out, at + 42, w.offset, 4);
        return;
    }
    const auto [date, time] = DosDateTime(e.mtime);
    PutLe(out, 0x02014b50, 4);
    // The high byte names the system that gives the attributes their meaning, so a kept entry's
    // opsys goes together with its own attributes below.
    PutLe(out, (std::uint16_t{part.inArchive ? e.opsys : kUnix} << 8) | kVersionMadeBy, 2);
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
    PutLe(out, part.inArchive ? e.attributes : kNewFileAttributes, 4);
    PutLe(out, w.offset, 4);
    out.insert(out.end(), e.name.begin(), e.name.end());
}

}  // namespace

DeflatedSums DeflateFresh(const Part& part, std::vector<char>& out) {
    // Bytes win over the DOM; a part without them must have a DOM, as it is dereferenced
    // unchecked.
    return part.hasBytes ? DeflateBytes(part.bytes, out) : DeflateXml(*part.dom, out);
}

bool WriteZip(const PartCache& cache, std::vector<char>& out, const Progress& progress) {
    const std::vector<std::unique_ptr<Part>>& parts = cache.Parts();
    std::uint64_t total = 0;
    for (const auto& part : parts) {
        const ZipEntry& e = part->stored;
        // A fresh part passes whatever its stored entry says, since that data is not used.
        if (!part->Fresh() && (!part->inArchive || e.encrypted || !e.crcKnown ||
                               (e.method != ZIP_CM_STORE && e.method != ZIP_CM_DEFLATE))) {
            return false;  // kept as it is only by the ZIP library
        }
        total += StoredBytes(*part);
    }
    // 0xFFFF in the 2-byte count is a ZIP64 marker, so 65534 parts are the most. The total rests
    // on the stored sizes and is a first estimate; WriteEntry checks the real ones.
    if (parts.size() >= 0xFFFF || total > kZip32Max) {
        return false;
    }
    out.reserve(static_cast<std::size_t>(total + total / 8 + (1 << 20)));
    std::vector<Written> written(parts.size());
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!WriteEntry(cache.Archive(), *parts[i], out, written[i])) {
            return false;
        }
        done += StoredBytes(*parts[i]);
        if (progress) {
            // After the last part the quotient would be 1000, hence the cap. Each part adds at
            // least 30 to the total, so the division never meets a zero.
            progress(static_cast<std::int64_t>(std::min<std::uint64_t>(999, done * 1000 / total)),
                     1000);
        }
    }
    const std::uint64_t directory = out.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        WriteDirectoryEntry(cache.Archive(), *parts[i], written[i], out);
    }
    const std::uint64_t directorySize = out.size() - directory;
    // The directory's offset and size are both at most out.size(), so this one test covers both
    // 4-byte fields below.
    if (out.size() > kZip32Max) {
        return false;
    }
    PutLe(out, 0x06054b50, 4);
    PutLe(out, 0, 4);  // disks
    PutLe(out, parts.size(), 2);
    PutLe(out, parts.size(), 2);
    PutLe(out, directorySize, 4);
    PutLe(out, directory, 4);
    const std::string& comment = cache.Archive().Comment();
    PutLe(out, comment.size(), 2);
    out.insert(out.end(), comment.begin(), comment.end());
    return true;
}

}  // namespace host

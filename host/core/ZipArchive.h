#pragma once

// A ZIP archive read from bytes in memory: its entries as the central
// directory lists them, each entry inflated (or its stored bytes copied as
// they are), and readers of their own for workers that inflate entries on
// several threads at once.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/ParallelFor.h"

struct zip;

namespace host {

// One entry as the archive's directory records it.
struct ZipEntry {
    std::string name;
    std::uint64_t index = 0;
    std::uint64_t size = 0;      // inflated
    std::uint64_t compSize = 0;  // as stored
    std::int32_t method = 8;     // the compression method (8: deflate)
    std::uint32_t crc = 0;
    bool crcKnown = false;
    bool encrypted = false;
    std::uint8_t opsys = 0;        // the system the entry's attributes are of
    std::uint32_t attributes = 0;  // its external attributes
    time_t mtime = 0;
    // Where the entry's records lie in the archive's bytes, for a writer that
    // copies an untouched entry byte for byte: its local header, data and
    // data descriptor (if any) at localAt, and its central directory record
    // at centralAt. The lengths are 0 when the records are not to be copied
    // so: ZIP64 records, a name the library reads otherwise, headers that
    // disagree with the directory.
    std::uint64_t localAt = 0;
    std::uint64_t localLength = 0;
    std::uint64_t centralAt = 0;
    std::uint64_t centralLength = 0;
};

class ZipArchive {
  public:
    // Opens the archive `bytes` hold and lists its entries; `file` names it
    // in errors. Throws base::RuntimeError ("FILE: damaged ZIP package (...)")
    // when it is not a ZIP archive, is damaged or names an entry twice.
    static std::unique_ptr<ZipArchive> Open(std::vector<char> bytes, const std::string& file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::string& File() const { return m_file; }
    const std::vector<char>& Bytes() const { return m_bytes; }
    // In the archive's order.
    const std::vector<ZipEntry>& Entries() const { return m_entries; }
    // The archive's own comment, as its end record holds it.
    const std::string& Comment() const { return m_comment; }

    // Inflates the entry into `out`, which takes its recorded size. Throws
    // base::RuntimeError naming the entry when it cannot be read or does
    // not inflate to its recorded size.
    void Inflate(const ZipEntry& e, char* out) const;
    // Copies the entry's stored bytes (compSize of them) to `out`; false when
    // they cannot be read.
    bool CopyStored(const ZipEntry& e, char* out) const;
    // The ZIP library's handle of the archive, for a writer that copies its
    // entries.
    zip* Handle() const { return m_zip; }

    // A handle of its own on the archive's bytes, for one thread.
    class Reader {
      public:
        explicit Reader(const ZipArchive& archive);
        ~Reader();
        Reader(Reader&& other) noexcept;
        Reader& operator=(Reader&&) = delete;
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // False when no handle could be opened.
        explicit operator bool() const { return m_zip != nullptr; }
        // Inflates a stored or deflated entry whose CRC is known into `out`
        // in one pass; false when the entry is of another kind or does not
        // inflate to its recorded size and CRC (then Inflate says what is
        // wrong).
        bool InflateWhole(const ZipEntry& e, char* out) const;

      private:
        zip* m_zip = nullptr;
    };

    // Calls body(reader, i) for every i in [0, count), spread over several
    // threads, each reading through a Reader of its own. Pieces that a
    // thread without a reader (none could be opened) takes are skipped.
    // body must not throw.
    template <typename Body>
    void ForEachInParallel(std::size_t count, const Body& body) const {
        base::ParallelFor(
            count, [this] { return Reader(*this); },
            [&](Reader& reader, std::size_t i) {
                if (reader) {
                    body(reader, i);
                }
            });
    }

  private:
    ZipArchive() = default;
    [[noreturn]] void Fail(const std::string& problem) const;
    // Finds each entry's records in the bytes (ZipEntry::localAt, ...) and
    // the archive's comment.
    void LocateRecords();

    std::string m_file;
    std::vector<char> m_bytes;  // what m_zip reads
    zip* m_zip = nullptr;
    std::vector<ZipEntry> m_entries;
    std::string m_comment;
};

}  // namespace host

/*
 * Builds a whole ZIP package in memory through libzip and returns its bytes. Each part of the
 * cache becomes a source: a fresh one is deflated first and served by a callback, another is taken
 * as stored from the cache's archive. Adding an entry only registers its source; zip_close pulls
 * the data and writes it to a memory buffer, which is read back last. Until that close, the
 * deflated parts and the cache's archive must therefore stay alive. Failures surface as exceptions
 * after the libzip handles are released.
 */
#include "host/core/LibzipWriter.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/core/ZipWriter.h"

namespace host {

namespace {

std::string ZipErrorText(zip_error_t* error) {
    const char* s = zip_error_strerror(error);
    return s ? s : "unknown error";
}

struct ProgressState {
    const Progress* progress;
};

// Scales libzip's fraction to thousandths, so 0.5 is reported as 500 of 1000.
void OnZipProgress(zip_t*, double fraction, void* ud) {
    auto* state = static_cast<ProgressState*>(ud);
    if (state->progress && *state->progress) {
        (*state->progress)(static_cast<std::int64_t>(fraction * 1000.0), 1000);
    }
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

// The callback through which libzip pulls one deflated part. Errors are kept in the part itself,
// and libzip collects them with ZIP_SOURCE_ERROR.
zip_int64_t DeflatedSource(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* d = static_cast<DeflatedPart*>(ud);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            d->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // With 10 bytes held and a buffer of 8, successive reads return 8, 2 and then 0, which
            // libzip takes as the end of the data.
            const zip_uint64_t n = std::min<zip_uint64_t>(len, d->data.size() - d->pos);
            std::memcpy(data, d->data.data() + d->pos, n);
            d->pos += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
        // Nothing is released here: the part belongs to DeflatedParts, not to libzip.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // Naming deflate as the method marks the data as already compressed. libzip cannot
            // work out the original size and checksum from such data without inflating it, so they
            // are supplied here.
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

// The rewritten parts handed to the library, which reads them at zip_close.
class DeflatedParts {
  public:
    DeflatedParts() = default;
    ~DeflatedParts() {
        for (auto& part : m_parts) {
            zip_error_fini(&part->error);
        }
    }
    DeflatedParts(const DeflatedParts&) = delete;
    DeflatedParts& operator=(const DeflatedParts&) = delete;

    // A source the library reads the part from, deflated; null when the
    // library refuses it.
    zip_source_t* Add(zip_t* out, const Part& part) {
        auto deflated = std::make_unique<DeflatedPart>();
        zip_error_init(&deflated->error);
        DeflatedPart* d = deflated.get();
        // Stored before deflating, so that the destructor finalises the error even if DeflateFresh
        // throws.
        m_parts.push_back(std::move(deflated));
        std::vector<char> bytes;
        const DeflatedSums sums = DeflateFresh(part, bytes);
        d->data.assign(bytes.begin(), bytes.end());
        d->crc = sums.crc;
        d->size = sums.size;
        return zip_source_function(out, DeflatedSource, d);
    }

  private:
    // Held by pointer because libzip keeps each part's address, which must not move when the
    // vector grows.
    std::vector<std::unique_ptr<DeflatedPart>> m_parts;
};

// Hands every part to the library: compressed with its method, so that it
// copies the bytes instead of compressing again.
void AddEntries(const PartCache& cache, zip_t* out, DeflatedParts& deflated) {
    for (const auto& part : cache.Parts()) {
        const ZipEntry& e = part->stored;
        const bool fresh = part->Fresh();
        // The stored entry is taken from its first byte to its end (length -1), in compressed
        // form.
        zip_source_t* src = fresh ? deflated.Add(out, *part)
                                  : zip_source_zip(out, cache.Archive().Handle(), e.index,
                                                   ZIP_FL_COMPRESSED, 0, -1);
        if (!src) {
            throw std::runtime_error(ZipErrorText(zip_get_error(out)));
        }
        const zip_int64_t idx = zip_file_add(out, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
        // zip_file_add takes over the source only when it succeeds; after a failure it is still
        // ours to free.
        if (idx < 0) {
            zip_source_free(src);
            throw std::runtime_error(ZipErrorText(zip_get_error(out)));
        }
        const auto i = static_cast<zip_uint64_t>(idx);
        // The method must match that of the source's data, or libzip would recompress it.
        zip_set_file_compression(out, i, fresh ? ZIP_CM_DEFLATE : e.method, 0);
        zip_file_set_mtime(out, i, e.mtime, 0);
    }
}

// The bytes the library wrote into `sink`; false when they cannot be read.
bool ReadSink(zip_source_t* sink, std::vector<char>& written) {
    zip_stat_t zs;
    zip_stat_init(&zs);
    // The source is opened last, once its size is known, so every successful open is paired with
    // the close below.
    bool read =
        zip_source_stat(sink, &zs) == 0 && (zs.valid & ZIP_STAT_SIZE) && zip_source_open(sink) == 0;
    if (read) {
        written.resize(static_cast<std::size_t>(zs.size));
        read = zip_source_read(sink, written.data(), zs.size) == static_cast<zip_int64_t>(zs.size);
        zip_source_close(sink);
    }
    return read;
}

}  // namespace

void WriteZipWithLibzip(const PartCache& cache, std::vector<char>& written,
                        const Progress& progress) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!sink) {
        const std::string text = ZipErrorText(&ze);
        zip_error_fini(&ze);
        throw std::runtime_error(text);
    }
    // The archive takes over one reference and drops it when closed or discarded; this extra one
    // keeps the buffer readable afterwards.
    zip_source_keep(sink);
    zip_t* out = zip_open_from_source(sink, ZIP_TRUNCATE, &ze);
    if (!out) {
        const std::string text = ZipErrorText(&ze);
        zip_error_fini(&ze);
        zip_source_free(sink);
        throw std::runtime_error(text);
    }
    zip_error_fini(&ze);
    {
        // Rewritten parts must outlive zip_close, which reads them.
        DeflatedParts deflated;
        try {
            AddEntries(cache, out, deflated);
        } catch (const std::exception&) {
            // Discarding frees the sources already added, which calls DeflatedSource, so it
            // happens while the deflated parts still exist.
            zip_discard(out);
            zip_source_free(sink);
            throw;
        }
        ProgressState state{&progress};
        if (progress) {
            // The precision of 0.01 limits reports to steps of about one percent. The state is
            // used during zip_close and so lives in the same block.
            zip_register_progress_callback_with_state(out, 0.01, OnZipProgress, nullptr, &state);
        }
        if (zip_close(out) != 0) {
            // A failed zip_close leaves the archive open; its error text is copied before the
            // discard destroys it.
            const std::string text = ZipErrorText(zip_get_error(out));
            zip_discard(out);
            zip_source_free(sink);
            throw std::runtime_error(text);
        }
    }
    const bool read = ReadSink(sink, written);
    zip_source_free(sink);
    if (!read) {
        throw std::runtime_error("cannot assemble the package");
    }
}

}  // namespace host

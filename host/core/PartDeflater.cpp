#include "host/core/PartDeflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "base/ParallelFor.h"
#include "host/core/PartSerializer.h"

namespace host {

namespace {

struct Piece {
    std::string text;  // until compressed
    std::string data;  // deflated, ended on a byte boundary
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool failed = false;
};

// Compresses a piece's text (its references turned to hex first when
// `refs`) into its data, and drops the text.
void Compress(Piece& p, bool refs) noexcept {
    try {
        const std::string text = refs ? HexCharRefs(std::move(p.text)) : std::move(p.text);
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
    } catch (const std::exception&) {
        p.failed = true;  // out of memory
    }
}

// The pieces of one part as they are written, taken by the threads that
// compress them.
class PieceQueue {
  public:
    explicit PieceQueue(bool refs) : m_refs(refs) {}

    void Add(std::string text) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_pieces.emplace_back().text = std::move(text);
        }
        m_ready.notify_one();
    }

    // No more pieces come.
    void Close() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
    }

    // Compresses pieces as they come until the queue is closed and every
    // piece is taken.
    void Work() {
        while (true) {
            Piece* p = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [&] { return m_next < m_pieces.size() || m_closed; });
                if (m_next == m_pieces.size()) {
                    return;
                }
                p = &m_pieces[m_next++];  // a deque keeps its elements in place
            }
            Compress(*p, m_refs);
        }
    }

    // Once every Work has returned.
    std::deque<Piece>& Pieces() { return m_pieces; }

  private:
    const bool m_refs;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Piece> m_pieces;
    std::size_t m_next = 0;
    bool m_closed = false;
};

// Joins the compressed pieces into one deflate stream appended to `out`.
DeflatedSums Join(const std::deque<Piece>& pieces, std::vector<char>& out) {
    DeflatedSums sums;
    for (const Piece& p : pieces) {
        if (p.failed) {
            throw std::runtime_error("compression failed");
        }
        out.insert(out.end(), p.data.begin(), p.data.end());
        sums.crc = sums.size == 0 ? p.crc
                                  : static_cast<std::uint32_t>(crc32_combine(
                                        sums.crc, p.crc, static_cast<z_off_t>(p.size)));
        sums.size += p.size;
    }
    // An empty final block ends the stream.
    out.push_back('\x03');
    out.push_back('\x00');
    return sums;
}

using Produce = std::function<void(const std::function<void(std::string)>& piece)>;

// Deflates the pieces `produce` hands on. With several threads, the one that
// takes job 0 produces and then compresses like the others, which compress
// pieces as they come; with one, each piece is compressed as it comes.
DeflatedSums Deflate(const Produce& produce, bool refs, std::size_t threads,
                     std::vector<char>& out) {
    if (threads < 2) {
        std::deque<Piece> pieces;
        produce([&](std::string text) {
            Piece& p = pieces.emplace_back();
            p.text = std::move(text);
            Compress(p, refs);
        });
        return Join(pieces, out);
    }
    PieceQueue queue(refs);
    std::exception_ptr failure;
    base::ParallelFor(threads, [&](std::size_t job) {
        if (job == 0) {
            try {
                produce([&](std::string text) { queue.Add(std::move(text)); });
            } catch (...) {
                failure = std::current_exception();
            }
            queue.Close();
        }
        queue.Work();
    });
    if (failure) {
        std::rethrow_exception(failure);
    }
    return Join(queue.Pieces(), out);
}

std::size_t ThreadsFor(std::uint64_t size) {
    return size > kPartPieceBytes ? base::WorkerCount(8) : 1;
}

}  // namespace

DeflatedSums DeflateXml(const pugi::xml_document& doc, std::uint64_t sizeHint,
                        std::vector<char>& out) {
    return Deflate([&](const auto& piece) { SerializeInPieces(doc, piece); }, true,
                   ThreadsFor(sizeHint), out);
}

DeflatedSums DeflateBytes(const std::string& bytes, std::vector<char>& out) {
    return Deflate(
        [&](const auto& piece) {
            for (std::size_t at = 0; at < bytes.size(); at += kPartPieceBytes) {
                piece(bytes.substr(at, kPartPieceBytes));
            }
        },
        false, ThreadsFor(bytes.size()), out);
}

}  // namespace host

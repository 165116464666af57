#include "host/core/PartDeflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "base/ParallelFor.h"
#include "host/core/Package.h"
#include "host/core/PartSerializer.h"

namespace host {

namespace {

// zlib's default level. Measured on pages of 5,000 shapes with three 2 KB
// notes each: level 9 comes out 0.4 % smaller and takes 1.5 to 2 times as
// long; level 5 is 15 % larger, level 1 40 %. A part read at level 6 or 9
// is written back within half a percent of its size.
constexpr int kLevel = 6;
// A deflate window: how much of the text before it a piece is primed with.
constexpr std::size_t kWindow = 32 << 10;
// Of the text before a piece, a little more than a window is kept. Its
// references, when they are still to be turned to hex, turn as they do in
// the whole text, but for one cut at its very start: the margin keeps that
// one out of the window.
constexpr std::size_t kKeptBefore = kWindow + 64;

struct Piece {
    std::string text;    // until compressed
    std::string before;  // the end of the text before it, until compressed
    std::string data;    // deflated, ended on a byte boundary
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool failed = false;
};

// Takes the text of each piece as it comes and the end of the one before.
class PieceChain {
  public:
    void Fill(Piece& p, std::string text) {
        p.before = std::move(m_tail);
        m_tail.assign(text, text.size() > kKeptBefore ? text.size() - kKeptBefore : 0);
        p.text = std::move(text);
    }

  private:
    std::string m_tail;
};

// Compresses a piece's text (its references turned to hex first when
// `refs`) into its data, and drops the text.
void Compress(Piece& p, bool refs) noexcept {
    try {
        const std::string text = refs ? HexCharRefs(std::move(p.text)) : std::move(p.text);
        std::string before = refs ? HexCharRefs(std::move(p.before)) : std::move(p.before);
        p.text = std::string();
        p.before = std::string();
        if (before.size() > kWindow) {
            before.erase(0, before.size() - kWindow);
        }
        p.size = text.size();
        p.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, text.data(), text.size()));
        z_stream zs{};
        if (deflateInit2(&zs, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            p.failed = true;
            return;
        }
        if (!before.empty() &&
            deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(before.data()),
                                 static_cast<uInt>(before.size())) != Z_OK) {
            p.failed = true;
            deflateEnd(&zs);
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
            m_chain.Fill(m_pieces.emplace_back(), std::move(text));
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
    PieceChain m_chain;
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
        PieceChain chain;
        produce([&](std::string text) {
            Piece& p = pieces.emplace_back();
            chain.Fill(p, std::move(text));
            Compress(p, refs);
        });
        return Join(pieces, out);
    }
    PieceQueue queue(refs);
    std::exception_ptr failure;
    base::ParallelFor(threads, base::ThreadLimit{threads}, [&](std::size_t job) {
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

// Every core: deflating at this level is all computation.
std::size_t ThreadsForPieces(std::uint64_t size) {
    return size > kPartPieceBytes ? base::UsableCores() : 1;
}

// Whether the text of `doc` comes to more than `bytes`: its names, values
// and text counted (markup and escapes, which only add, not), until they
// pass `bytes`. The element of removed nodes, which is not written, is left
// out.
bool TextExceeds(const pugi::xml_document& doc, std::size_t bytes) {
    std::size_t size = 0;
    pugi::xml_node node = doc.first_child();
    while (node) {
        const bool removed = node.parent() == doc && node.type() == pugi::node_element &&
                             std::strcmp(node.name(), Package::kRemovedNodes) == 0;
        if (!removed) {
            size += std::strlen(node.name()) + std::strlen(node.value());
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                size += std::strlen(a.name()) + std::strlen(a.value());
            }
            if (size > bytes) {
                return true;
            }
        }
        // The next node in document order, past the removed nodes' element.
        if (!removed && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != doc && !node.next_sibling()) {
            node = node.parent();
        }
        node = node == doc ? pugi::xml_node() : node.next_sibling();
    }
    return false;
}

}  // namespace

std::size_t DeflateThreads(const pugi::xml_document& doc) {
    return TextExceeds(doc, kPartPieceBytes) ? ThreadsForPieces(kPartPieceBytes + 1) : 1;
}

DeflatedSums DeflateXml(const pugi::xml_document& doc, std::vector<char>& out,
                        std::size_t threads) {
    return Deflate([&](const auto& piece) { SerializeInPieces(doc, piece); }, true,
                   threads == 0 ? DeflateThreads(doc) : threads, out);
}

DeflatedSums DeflateBytes(const std::string& bytes, std::vector<char>& out) {
    return Deflate(
        [&](const auto& piece) {
            for (std::size_t at = 0; at < bytes.size(); at += kPartPieceBytes) {
                piece(bytes.substr(at, kPartPieceBytes));
            }
        },
        false, ThreadsForPieces(bytes.size()), out);
}

}  // namespace host

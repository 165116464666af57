#pragma once

// The one way the project runs work on several threads: a parallel-for over
// independent pieces (the pages of a drawing, runs of shapes, bands of an
// image, the pieces of a part being compressed), on up to eight threads, the
// calling one among them. Each worker may keep state of its own (an open
// archive, a builder), made once by the worker that uses it.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace base {

// Threads worth using for `jobs` pieces: at most eight, at most the machine's.
inline std::size_t WorkerCount(std::size_t jobs) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<std::size_t>(1, std::min<std::size_t>({jobs, 8, cores}));
}

// Calls makeState() once in every worker that takes a piece, then
// body(state, i) for each i in [0, count) that worker takes; returns when all
// calls have returned. Pieces are taken in order, one at a time, so a worker
// that finishes early takes the next. Where no further thread can be started,
// the threads there (at least the calling one) do all the work. Neither
// makeState nor body may throw.
template <typename MakeState, typename Body>
void ParallelFor(std::size_t count, const MakeState& makeState, const Body& body) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        std::size_t i = next++;
        if (i >= count) {
            return;
        }
        auto state = makeState();
        for (; i < count; i = next++) {
            body(state, i);
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < WorkerCount(count); ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones there do the work
        }
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
}

// Calls body(i) once for every i in [0, count), spread over the threads;
// returns when all calls have returned. body must not throw.
template <typename Body>
void ParallelFor(std::size_t count, const Body& body) {
    struct NoState {};
    ParallelFor(
        count, [] { return NoState{}; }, [&](NoState&, std::size_t i) { body(i); });
}

}  // namespace base

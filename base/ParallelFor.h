#pragma once

// The one way the project runs work on several threads: a parallel-for over
// independent pieces (the pages of a drawing, runs of shapes, bands of an
// image, the pieces of a part being compressed), on up to eight threads, the
// calling one among them. Each worker may keep state of its own (an open
// archive, a builder), made once by the worker that uses it.

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace base {

// The processors this process may run on (its CPU affinity, which a
// container or `taskset` narrows), at least one; read once.
inline std::size_t UsableCores() {
    static const std::size_t cores = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
            return static_cast<std::size_t>(CPU_COUNT(&set));
        }
        return std::max<std::size_t>(1, std::thread::hardware_concurrency());
    }();
    return cores;
}

// The most threads a parallel-for may use. Eight by default: work that reads
// memory (parsing, building scenes) gains little beyond; painting bands of an
// image, which is all computation, may use every core.
struct ThreadLimit {
    std::size_t most = 8;
};

// Threads worth using for `jobs` pieces: at most `limit`, at most the cores
// this process may use.
inline std::size_t WorkerCount(std::size_t jobs, ThreadLimit limit = {}) {
    return std::max<std::size_t>(1, std::min<std::size_t>({jobs, limit.most, UsableCores()}));
}

// Calls makeState() once in every worker that takes a piece, then
// body(state, i) for each i in [0, count) that worker takes; returns when all
// calls have returned. Pieces are taken in order, one at a time, so a worker
// that finishes early takes the next. Where no further thread can be started,
// the threads there (at least the calling one) do all the work. Neither
// makeState nor body may throw.
template <typename MakeState, typename Body>
void ParallelFor(std::size_t count, ThreadLimit limit, const MakeState& makeState,
                 const Body& body) {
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
    for (std::size_t t = 1; t < WorkerCount(count, limit); ++t) {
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

// The same on at most eight threads.
template <typename MakeState, typename Body>
void ParallelFor(std::size_t count, const MakeState& makeState, const Body& body) {
    ParallelFor(count, ThreadLimit{}, makeState, body);
}

// Calls body(i) once for every i in [0, count), spread over at most
// `limit` threads; returns when all calls have returned. body must not throw.
template <typename Body>
void ParallelFor(std::size_t count, ThreadLimit limit, const Body& body) {
    struct NoState {};
    ParallelFor(
        count, limit, [] { return NoState{}; }, [&](NoState&, std::size_t i) { body(i); });
}

// The same on at most eight threads.
template <typename Body>
void ParallelFor(std::size_t count, const Body& body) {
    ParallelFor(count, ThreadLimit{}, body);
}

}  // namespace base
